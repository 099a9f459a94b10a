// System services: the message-box line, the virtual clock, fixed headless outputs, user folders,
// processes and memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/plat_test.h"
#include "tests/support/test_support.h"

namespace {

using vgtest::Utf8;

using vgtest::EngineForm;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // The old value is saved before the variable changes. Setting the same name twice saves two
    // entries.
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // Values are restored newest-first, so for a name set more than once the value it had
        // before the first Set is written last and wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class Headless : public ::testing::Test {
protected:
    // The whole options struct is copied so TearDown can undo any field a test changes. The reset
    // gives each test a fresh message-box record, clock and random sequence.
    void SetUp() override {
        saved_ = plat::Options;
        plat::Options.headless = true;
        plat::test::ResetSystemServices();
    }
    void TearDown() override {
        // The clock test's hook captures a local vector by reference, so it must be cleared before
        // that vector is gone.
        plat::SetClockAdvanceHook(nullptr);
        plat::Options = saved_;
        plat::test::ResetSystemServices();
    }

private:
    plat::PlatformOptions saved_;
};

TEST_F(Headless, MessageBoxesWriteOneStderrLineAndAnswerAsConfigured) {
    // 1022 bytes plus a two-byte character comes to 1024 bytes.
    std::string longText(1022, 'a');
    longText += "表";  // a double-byte character across the 1023-byte limit is dropped whole
    struct Case {
        std::string text, caption;
        plat::MsgButtons buttons;
        plat::MsgResult configured;
        std::string line;
        plat::MsgResult answer;
        std::string keptText;
    } cases[] = {
        {"%s 読み込みに失敗しました", "致命的エラー", plat::MsgButtons::Ok, plat::MsgResult::Yes,
         Utf8(u8"[msgbox] 致命的エラー: %s 読み込みに失敗しました\n"), plat::MsgResult::Ok,
         "%s 読み込みに失敗しました"},
        {"新しいバージョンがあります\r\n更新しますか？\nはい", "アップデート確認", plat::MsgButtons::YesNo,
         plat::MsgResult::Yes,
         Utf8(u8"[msgbox] アップデート確認: 新しいバージョンがあります\\n更新しますか？\\nはい\n"),
         plat::MsgResult::Yes, "新しいバージョンがあります\r\n更新しますか？\nはい"},
        {"question", "", plat::MsgButtons::YesNo, plat::MsgResult::No, "[msgbox] : question\n",
         plat::MsgResult::No, "question"},
        {longText, "long", plat::MsgButtons::Ok, plat::MsgResult::No,
         "[msgbox] long: " + std::string(1022, 'a') + "\n", plat::MsgResult::Ok, std::string(1022, 'a')},
    };
    // Only YesNo boxes return the configured answer; an Ok box answers Ok even when Yes or No is
    // configured. The text is printed as it is, not used as a format, so "%s" stays. Each line
    // break, CR LF or a bare LF, is printed as the two characters \n.
    for (const auto& c : cases) {
        plat::Options.msgboxAnswer = c.configured;
        testing::internal::CaptureStderr();
        plat::MsgResult got = plat::MessageBox(c.text, c.caption, c.buttons);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(got, c.answer) << c.caption;
    }
    // Every box shown since SetUp is recorded in order, with the text as stored after truncation
    // and the answer actually given.
    auto boxes = plat::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, cases[i].keptText);
        EXPECT_EQ(boxes[i].caption, cases[i].caption);
        EXPECT_EQ(boxes[i].answer, cases[i].answer);
    }
    plat::test::ClearMessageBoxes();
    EXPECT_TRUE(plat::test::MessageBoxes().empty());
}

TEST_F(Headless, VirtualClockAdvancesOnlyBySleepAndReportsEachAdvance) {
    std::vector<uint32_t> advances;
    // After the reset in SetUp the virtual clock starts at 1000.
    EXPECT_EQ(plat::Ticks(), 1000u);
    plat::SetClockAdvanceHook([&](uint32_t ms) { advances.push_back(ms); });
    plat::SleepMs(16);
    plat::SleepMs(17);
    plat::SleepMs(0);
    // 1000 + 16 + 17 + 0 = 1033. The hook list below has no 0, so a zero sleep moves nothing and
    // is not reported.
    EXPECT_EQ(plat::Ticks(), 1033u);
    plat::test::SetVirtualClock(0xFFFFFFF0u);  // a jump is not an advance
    // 0xFFFFFFF0 + 0x20 = 0x1'00000010, which is cut to 32 bits and gives 0x10.
    plat::SleepMs(0x20);
    EXPECT_EQ(plat::Ticks(), 0x10u);  // wraps like the Windows clock
    EXPECT_EQ(advances, (std::vector<uint32_t>{16, 17, 0x20}));
}

TEST_F(Headless, LocalTimeAndKitRandomAreFixed) {
    plat::LocalTimeValue t = plat::LocalTime();
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({2000, 1, 1, 0, 0, 0}));
    std::vector<int> first, second;
    // KitRandom(n) gives values from 0 to n inclusive. ResetKitRandom restarts the same sequence,
    // so both runs of 200 draws match.
    for (int i = 0; i < 200; ++i) first.push_back(plat::KitRandom(10));
    plat::test::ResetKitRandom();
    for (int i = 0; i < 200; ++i) second.push_back(plat::KitRandom(10));
    EXPECT_EQ(first, second);
    std::vector<int> seen(11, 0);
    for (int v : first) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 10);
        ++seen[v];
    }
    for (int n : seen) EXPECT_GT(n, 0);  // both ends and everything between are reached
    // A zero or negative limit gives 0.
    EXPECT_EQ(plat::KitRandom(0), 0);
    EXPECT_EQ(plat::KitRandom(-5), 0);
}

TEST_F(Headless, ErrorLogOnlyWhileEnabledAndScreenLogKeepsTheLastLines) {
    bool wasEnabled = plat::IsLogEnabled();
    struct Case {
        bool enabled;
        std::string expected;
    } cases[] = {{true, Utf8(u8"[log] 開けません: a.bin (2)\n")}, {false, ""}};
    for (const auto& c : cases) {
        // ErrorLog formats printf-style and writes one "[log] " line only while logging is on;
        // when it is off, nothing reaches stderr.
        plat::SetLogEnabled(c.enabled);
        testing::internal::CaptureStderr();
        plat::ErrorLog("%s: %s (%d)", "開けません", "a.bin", 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
    plat::SetLogEnabled(wasEnabled);
    testing::internal::CaptureStderr();
    // Each screen line is also echoed to stderr with a "[screen] " prefix.
    for (int i = 0; i < 12; ++i) plat::ScreenLog("レコードバッファが溢れました " + std::to_string(i));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), Utf8(u8"[screen] レコードバッファが溢れました 0\n"));
    std::vector<plat::SjisString> lines = plat::ScreenLogLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.front(), "レコードバッファが溢れました 4");
    EXPECT_EQ(lines.back(), "レコードバッファが溢れました 11");
}

TEST(UserFolders, FollowXdgVariablesAndUserDirs) {
    vgtest::TempDir dir;
    std::string home = dir / "home";
    std::string config = dir / "cfg";
    vgtest::WriteBytes(config + "/user-dirs.dirs",
                       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/" +
                           Utf8(u8"ドキュメント") + "\"\n");
    vgtest::WriteBytes(dir / "abs/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
    struct Case {
        std::optional<std::string> home, dataHome, configHome;
        std::string appData, documents;
    } cases[] = {
        {home, std::nullopt, config, EngineForm(home) + "\\.local\\share",
         EngineForm(home) + "\\ドキュメント"},
        {home + "/", dir / "data/", std::nullopt, EngineForm(dir / "data"), EngineForm(home) + "\\Documents"},
        {home, "relative/ignored", dir / "abs", EngineForm(home) + "\\.local\\share", "\\srv\\docs"},
        {home, std::nullopt, dir / "none", EngineForm(home) + "\\.local\\share",
         EngineForm(home) + "\\Documents"},
    };
    for (const auto& c : cases) {
        // A ScopedEnv per case puts the variables back at the end of each case.
        ScopedEnv env;
        env.Set("HOME", c.home);
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("XDG_CONFIG_HOME", c.configHome);
        env.Set("XDG_DOCUMENTS_DIR", std::nullopt);
        EXPECT_EQ(plat::GetAppDataDir(), c.appData) << c.appData;
        EXPECT_EQ(plat::GetDocumentsDir(), c.documents) << c.documents;
    }
}

TEST(UserFolders, TempAndWorkingFolderEndWithASeparatorAndMapBack) {
    vgtest::TempDir dir;
    std::string jp = dir / Utf8(u8"作業ソ");
    ASSERT_TRUE(std::filesystem::create_directory(jp));
    {
        ScopedEnv env;
        env.Set("TMPDIR", jp + "/");
        // The temp folder keeps a trailing separator, and the Japanese folder name comes back
        // unchanged.
        EXPECT_EQ(plat::GetTempDir(), EngineForm(dir.path()) + "\\作業ソ\\");
        env.Set("TMPDIR", std::nullopt);
        EXPECT_EQ(plat::GetTempDir(), "\\tmp\\");
    }
    std::string old = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(jp.c_str()), 0);
    std::string cwd = plat::GetCurrentDir();
    // The test returns to the old folder before any check, so a failed check never leaves the
    // process in the temp folder.
    ASSERT_EQ(chdir(old.c_str()), 0);
    EXPECT_EQ(cwd, EngineForm(dir.path()) + "\\作業ソ\\");
    // ToDiskPath turns the engine form back into the disk path with forward slashes.
    EXPECT_EQ(plat::ToDiskPath(cwd + "file.txt"), jp + "/file.txt");
}

TEST(Processes, StartOnlyExecutableProgramsInTheirWorkingFolder) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "Bin/Run.sh", "#!/bin/sh\necho started > started.txt\n");
    vgtest::WriteBytes(dir / "Bin/update.exe", "MZ not for this system");
    ASSERT_EQ(chmod((dir / "Bin/Run.sh").c_str(), 0755), 0);
    std::filesystem::create_directory(dir / "Work");
    std::string root = EngineForm(dir.path());
    // The file exists but was never made executable, so it is not started.
    EXPECT_FALSE(plat::StartProcess(root + "\\bin\\update.exe", root + "\\work\\"));  // not executable
    EXPECT_FALSE(plat::StartProcess(root + "\\bin\\missing", root + "\\work\\"));
    EXPECT_FALSE(plat::StartProcess(root + "\\bin\\run.sh", root + "\\no-such-folder\\"));
    // The files are Bin/Run.sh and Work, but the path is written in a different case, so names are
    // matched regardless of case.
    ASSERT_TRUE(plat::StartProcess(root + "\\BIN\\RUN.SH", root + "\\work\\"));
    int status = 0;
    // Waiting here also lets the script finish. It writes started.txt into its current folder, so
    // the file showing up in Work shows the working folder was applied.
    wait(&status);  // the only child this test started
    EXPECT_EQ(vgtest::ReadBytes(dir / "Work/started.txt"), "started\n");
}

// The children of this process from /proc: pid and whether it has ended (a zombie).
std::vector<std::pair<pid_t, bool>> Children() {
    std::vector<std::pair<pid_t, bool>> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        // Only numeric entries under /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = vgtest::ReadBytes(e.path() / "stat");
        // The state and the parent pid follow the last ')' in the stat line.
        const size_t close = stat.rfind(')');  // the command name may hold spaces and brackets
        // There must be room for a space, the state letter, a space and at least the first digit
        // of the parent pid.
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
        if (ppid == getpid()) out.emplace_back(pid_t(std::stol(name)), state == 'Z');
    }
    return out;
}

// The desktop's opener is started without waiting; once it has ended it is waited for, so no
// zombie stays behind for the rest of the game.
TEST(Processes, EndedWebOpenersAreReaped) {
    vgtest::TempDir dir;
    // The fake opener appends its first argument to opened.txt next to the script. It is placed
    // first on PATH below, so it is found before any real one.
    vgtest::WriteBytes(dir / "xdg-open", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    ASSERT_EQ(chmod((dir / "xdg-open").c_str(), 0755), 0);
    ScopedEnv env;
    const char* path = std::getenv("PATH");
    env.Set("PATH", dir.path() + ":" + (path ? path : "/usr/bin:/bin"));
    const plat::PlatformOptions saved = plat::Options;
    plat::Options.headless = false;
    // The test starts with no children, so every child seen later is one of the openers.
    ASSERT_TRUE(Children().empty());
    ASSERT_TRUE(plat::OpenWebAddress("https://example.org/a"));
    ASSERT_TRUE(plat::OpenWebAddress("http://example.org/b"));
    plat::Options = saved;
    // Wait until both openers have run and ended (ended ones may already have been reaped).
    const std::string opened = "https://example.org/a\nhttp://example.org/b\n";
    // 3000 rounds of 10 ms is 30 s. The loop stops once no child is still running (each is a
    // zombie or already reaped) and the file holds both lines.
    for (int i = 0; i < 3000; ++i) {  // 30 s at most: a hang guard, not a time bound
        bool running = false;
        for (const auto& c : Children()) running = running || !c.second;
        if (!running && vgtest::ReadBytes(dir / "opened.txt").size() == opened.size()) break;
        usleep(10000);
    }
    const std::string got = vgtest::ReadBytes(dir / "opened.txt");  // the two ran in either order
    EXPECT_EQ(got.size(), opened.size());
    EXPECT_NE(got.find("https://example.org/a\n"), std::string::npos);
    EXPECT_NE(got.find("http://example.org/b\n"), std::string::npos);
    plat::ReapChildProcesses();
    // ReapChildProcesses must collect every ended opener, so no zombie child remains.
    EXPECT_TRUE(Children().empty()) << "an ended opener is left as a zombie";
}

TEST(Memory, ReservedBlocksAreWritableAndOnTheGranularity) {
    EXPECT_EQ(plat::AllocGranularity(), 64u * 1024u);
    size_t page = plat::PageSize();
    // A power of two has no bits in common with itself minus one.
    EXPECT_EQ(page & (page - 1), 0u);
    for (size_t size : {size_t(1), size_t(65536), size_t(1) << 20, size_t(3 * 65536 + 5)}) {
        // The sizes include 1 byte and sizes that are not a multiple of 64 KiB.
        auto* p = static_cast<unsigned char*>(plat::ReserveCommit(size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % plat::AllocGranularity(), 0u) << size;
        // New memory reads as zero, and writing the last byte shows the whole length is usable.
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[size - 1], 0);
        p[0] = 1;
        p[size - 1] = 2;
        plat::Release(p, size);
    }
    // A size of zero gives null.
    EXPECT_EQ(plat::ReserveCommit(0), nullptr);
}

}  // namespace
