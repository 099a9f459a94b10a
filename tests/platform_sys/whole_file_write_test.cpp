// Whole-file writes go through a temporary file: a failure at any step leaves the old file
// untouched and no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/plat_test.h"
#include "tests/support/test_support.h"

namespace {

using vgtest::EngineForm;

class ExistingSave : public ::testing::Test {
protected:
    void SetUp() override {
        vgtest::WriteBytes(dir / "Save/global.vgz", "old contents, longer than the new");
        target = EngineForm(dir.path()) + "\\save\\GLOBAL.VGZ";
        plat::InvalidatePathCache();
    }
    void ExpectOldFileIntact() {
        EXPECT_EQ(vgtest::ReadBytes(dir / "Save/global.vgz"), "old contents, longer than the new");
        EXPECT_FALSE(std::filesystem::exists(plat::TemporaryWritePath(dir / "Save/global.vgz")));
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir / "Save")) files += e.is_regular_file();
        EXPECT_EQ(files, 1u);
    }
    vgtest::TempDir dir;
    std::string target;
};

TEST_F(ExistingSave, SuccessReplacesTheWholeFileThroughItsExistingCase) {
    std::string bytes = "new";
    ASSERT_EQ(plat::WriteWholeFile(target, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(vgtest::ReadBytes(dir / "Save/global.vgz"), "new");
    EXPECT_FALSE(std::filesystem::exists(plat::TemporaryWritePath(dir / "Save/global.vgz")));
    EXPECT_FALSE(std::filesystem::exists(dir / "Save/GLOBAL.VGZ"));
    ASSERT_EQ(plat::WriteWholeFile(target, nullptr, 0), 0);
    EXPECT_EQ(plat::FileSize(target), 0);
}

TEST_F(ExistingSave, FailureAtAnyStepLeavesTheOldFile) {
    using plat::test::WriteFault;
    struct Case {
        WriteFault fault;
        size_t after;
        int code;
    } cases[] = {
        {WriteFault::Open, 0, 1}, {WriteFault::Write, 0, 2},  {WriteFault::Write, 5, 2},
        {WriteFault::Sync, 0, 3}, {WriteFault::Rename, 0, 3},
    };
    std::string bytes(4096, 'n');
    for (const auto& c : cases) {
        plat::test::InjectWriteFault(c.fault, c.after);
        EXPECT_EQ(plat::WriteWholeFile(target, bytes.data(), bytes.size()), c.code) << int(c.fault);
        ExpectOldFileIntact();
    }
}

TEST_F(ExistingSave, FileSizeLimitHitPartWayLeavesTheOldFile) {
    // A real part-way failure: the child may write only 1000 bytes per file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string bytes(64 * 1024, 'n');
        _exit(plat::WriteWholeFile(target, bytes.data(), bytes.size()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    ExpectOldFileIntact();
}

TEST_F(ExistingSave, MissingFolderOrEmptyPathFailsToOpen) {
    std::string bytes = "x";
    EXPECT_EQ(plat::WriteWholeFile(EngineForm(dir.path()) + "\\nowhere\\a.bin", bytes.data(), 1), 1);
    EXPECT_EQ(plat::WriteWholeFile("", bytes.data(), 1), 1);
    EXPECT_EQ(plat::WriteWholeFile(EngineForm(dir.path()) + "\\save\\", bytes.data(), 1), 1);
    ExpectOldFileIntact();
}

// A save cut short by a kill leaves its temporary file; the next start removes it, and only it:
// temporary files of a running process (this one, or another copy of the game saving now), files
// of other names, folders and links stay.
TEST_F(ExistingSave, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(long(ended));
    const std::filesystem::path save = dir / "Save";
    vgtest::WriteBytes(save / ("global.vgz." + dead + ".vgtmp"), "cut short");
    const std::string kept[] = {
        plat::TemporaryWritePath((save / "slot1.vss").string()),  // this process's
        (save / "slot2.vss.1.vgtmp").string(),                    // a process running (or not ours)
        (save / "notes.tmp").string(),
        (save / "notes.vgtmp").string(),
        (save / ("notes.1x" + dead + ".vgtmp")).string(),
    };
    for (const std::string& path : kept) vgtest::WriteBytes(path, "kept");
    std::filesystem::create_directories(save / ("folder." + dead + ".vgtmp"));
    std::filesystem::create_symlink(save / "global.vgz", save / ("link." + dead + ".vgtmp"));
    plat::InvalidatePathCache();

    EXPECT_EQ(plat::RemoveStaleWriteFiles(EngineForm(dir.path()) + "\\save"), 1);
    EXPECT_FALSE(std::filesystem::exists(save / ("global.vgz." + dead + ".vgtmp")));
    for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_directory(save / ("folder." + dead + ".vgtmp")));
    EXPECT_TRUE(std::filesystem::is_symlink(save / ("link." + dead + ".vgtmp")));
    EXPECT_EQ(vgtest::ReadBytes(save / "global.vgz"), "old contents, longer than the new");
}

}  // namespace

namespace {

// A rename that keeps a file aside: found through its existing case, never over a file that is
// there already (both then stay as they were).
TEST_F(ExistingSave, RenameMovesTheFileAndNeverReplacesAnother) {
    const std::string kept = EngineForm(dir.path()) + "\\save\\global.vgz.kept";
    ASSERT_TRUE(plat::RenameFile(target, kept));
    EXPECT_FALSE(std::filesystem::exists(dir / "Save/global.vgz"));
    EXPECT_EQ(vgtest::ReadBytes(dir / "Save/global.vgz.kept"), "old contents, longer than the new");

    vgtest::WriteBytes(dir / "Save/global.vgz", "newer");
    plat::InvalidatePathCache();
    EXPECT_FALSE(plat::RenameFile(target, kept));
    EXPECT_EQ(vgtest::ReadBytes(dir / "Save/global.vgz"), "newer");
    EXPECT_EQ(vgtest::ReadBytes(dir / "Save/global.vgz.kept"), "old contents, longer than the new");
    EXPECT_FALSE(plat::RenameFile(EngineForm(dir.path()) + "\\save\\missing", kept + "2"));
}

}  // namespace
