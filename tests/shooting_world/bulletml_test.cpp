// BulletML documents read from memory by our parser, and the runner base every shooting runner
// derives from: firing times, the world's random values, vanish marks, library errors and a
// runner released while it runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_packer.h"
#include "core/archive/archive_reader.h"
#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/bullet_runner_base.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"
#include "core/base/folders.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"

namespace {

std::unique_ptr<CBulletDocument> ParseText(const std::string& text, std::string* error = nullptr) {
    return CBulletDocument::Parse(text.data(), text.size(), "test.xml", error);
}

std::string Document(const std::string& body, const std::string& rootAttributes = "") {
    return "<?xml version=\"1.0\" ?>\n<bulletml" + rootAttributes + ">" + body + "</bulletml>";
}

const std::string kEveryTenFrames = Document(
    "<action label=\"top\"><repeat><times>3</times><action>"
    "<fire><direction type=\"aim\">0</direction><speed>1</speed><bullet/></fire>"
    "<wait>10</wait></action></repeat></action>");

// A runner with a scripted owner: it records what it fires and when.
class RecordingRunner : public CBulletRunnerBase {
public:
    struct Shot {
        int turn;
        double direction, speed;
    };
    explicit RecordingRunner(CBulletDocument* d) : CBulletRunnerBase(d) { ++live; }
    ~RecordingRunner() override { --live; }

    double getBulletDirection() override { return 0; }
    double getAimDirection() override { return aim; }
    double getBulletSpeed() override { return 0; }
    double getRank() override { return 0.5; }
    void createSimpleBullet(double direction, double speed) override {
        shots.push_back({turn, direction, speed});
        if (onFire) onFire();
    }
    void createBullet(BulletMLState* state, double direction, double speed) override {
        delete state;
        shots.push_back({turn, direction, speed});
    }
    int getTurn() override { return turn; }

    static inline int live = 0;
    int turn = 0;
    double aim = 90;
    std::vector<Shot> shots;
    void (*onFire)() = nullptr;
};

class BulletDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        vgtest::InitHeadlessPlatform();
        RecordingRunner::live = 0;
    }
    void TearDown() override { plat::Shutdown(); }
};

TEST_F(BulletDocuments, AnAimedPatternFiresAtFramesZeroTenAndTwenty) {
    auto document = ParseText(kEveryTenFrames);
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    for (runner->turn = 0; runner->turn < 40; ++runner->turn) ASSERT_TRUE(runner->Run());
    ASSERT_EQ(runner->shots.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(runner->shots[i].turn, int(i) * 10);
        EXPECT_EQ(runner->shots[i].direction, 90.0);
        EXPECT_EQ(runner->shots[i].speed, 1.0);
    }
}

TEST_F(BulletDocuments, DefaultSpeedRankAndRandomValuesComeFromTheGame) {
    auto document = ParseText(Document(
        "<action label=\"top\"><fire><direction type=\"absolute\">$rand*360</direction><bullet/></fire>"
        "<fire><direction type=\"absolute\">$rank*100</direction><speed>$rand</speed><bullet/></fire></action>"));
    ASSERT_NE(document, nullptr);
    CShootingWorld world(1, ShootingWorldOptions{true, false});
    world.SetSeed("pattern");
    const double first = world.RandomUnit() * 360, second = world.RandomUnit();
    world.Reseed();
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    runner->Run();
    ASSERT_EQ(runner->shots.size(), 2u);
    EXPECT_DOUBLE_EQ(runner->shots[0].direction, first);
    EXPECT_EQ(runner->shots[0].speed, 128.0);  // no speed given
    EXPECT_DOUBLE_EQ(runner->shots[1].direction, 50.0);
    EXPECT_DOUBLE_EQ(runner->shots[1].speed, second);
}

// Documents come from data archives: read through the file layer, not the disk.
TEST_F(BulletDocuments, DocumentsParseFromAnArchiveMember) {
    vgtest::TempDir dir;
    ArchivePackNode member;
    member.name = "001.xml";
    member.data.assign(kEveryTenFrames.begin(), kEveryTenFrames.end());
    ArchivePackNode ml;
    ml.name = "ml";
    ml.directory = true;
    ml.children = {member};
    ArchivePackNode bullet;
    bullet.name = "bullet";
    bullet.directory = true;
    bullet.children = {ml};
    ArchivePackNode root;
    root.directory = true;
    root.children = {bullet};
    auto packed = PackArchive(root, ArchivePackOptions{});
    ASSERT_TRUE(packed.ok()) << packed.error;
    vgtest::WriteBytes(dir / "data.bin", std::string(packed.value.begin(), packed.value.end()));
    plat::InvalidatePathCache();
    GetArchiveReader().SetArchiveExtension("bin");
    InstallArchiveReader();
    std::string path = dir.path() + "/data/bullet/ml/001.xml";
    for (char& c : path) c = c == '/' ? '\\' : c;
    CFile file;
    const bool failed = file.Load(path.c_str());
    plat::SetFileSource(nullptr);
    GetArchiveReader().CloseUnusedArchives();
    GetArchiveReader().SetArchiveExtension(nullptr);
    ASSERT_FALSE(failed);
    auto document = CBulletDocument::Parse(reinterpret_cast<const char*>(file.data), file.size, "001.xml", nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTopActions().size(), 1u);
}

TEST_F(BulletDocuments, MalformedDocumentsAreRefusedWithTheirReason) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<action>";
    for (int i = 0; i < 300; ++i) deep += "</action>";
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "empty document"},
        {"<bulletml><action label=\"top\">", "Error"},
        {"<notbulletml/>", "the root element is not bulletml"},
        {Document("<action label=\"top\"><explode/></action>"), ""},
        {Document(deep), "nested too deeply"},
        {std::string("<bulletml>\0</bulletml>", 22), ""},
        {Document("<action label=\"top\"><actionRef label=\"missing\"/></action>"), "names no action \"missing\""},
        {Document("<action label=\"top\"><fire><bulletRef label=\"a\"/></fire></action><action label=\"a\"/>"),
         "names no bullet"},
        {Document("<action label=\"top\"><wait></wait></action>"), "<wait> needs a formula"},
        {Document("<action label=\"top\"><wait>1+</wait></action>"), "<wait> needs a formula: 1+"},
        {Document("<action label=\"top\"><wait>(2</wait></action>"), "needs a formula"},
        {Document("<action label=\"top\"><wait>$x</wait></action>"), "needs a formula"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseText(c.text, &error), nullptr) << c.text.substr(0, 60);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The world's loader reports a refused document and leaves its slot empty.
TEST_F(BulletDocuments, TheWorldReportsARefusedDocumentAndKeepsTheSlotEmpty) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "bullet/bad.xml", "<bulletml><action");
    vgtest::WriteBytes(dir / "bullet/good.xml", kEveryTenFrames);
    const std::string savedFolder = g_DataFolder;
    g_DataFolder = dir.path() + "/";
    for (char& c : g_DataFolder) c = c == '/' ? '\\' : c;
    CShootingWorld world(1, ShootingWorldOptions{true, false});
    EXPECT_TRUE(world.LoadBulletDocument(1, "bullet\\good.xml"));
    EXPECT_NE(world.BulletDocument(1), nullptr);
    EXPECT_FALSE(world.LoadBulletDocument(1, "bullet\\bad.xml"));
    EXPECT_EQ(world.BulletDocument(1), nullptr);
    EXPECT_FALSE(world.LoadBulletDocument(2, "bullet\\none.xml"));
    EXPECT_EQ(plat::test::MessageBoxes().size(), 2u);
    EXPECT_FALSE(world.LoadBulletDocument(10, "bullet\\good.xml"));  // outside the table
    EXPECT_EQ(world.BulletDocument(-1), nullptr);
    g_DataFolder = savedFolder;
}

TEST_F(BulletDocuments, AVanishOnlyMarksTheRunner) {
    auto document = ParseText(Document("<action label=\"top\"><wait>1</wait><vanish/></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    runner->Run();
    EXPECT_FALSE(runner->TakeVanish());
    runner->turn = 1;
    EXPECT_TRUE(runner->Run());
    EXPECT_TRUE(runner->TakeVanish());
    EXPECT_FALSE(runner->TakeVanish());
}

// A fire without a bullet makes the library throw while running: the runner ends with a report
// instead of the exception leaving the frame.
TEST_F(BulletDocuments, ALibraryErrorWhileRunningEndsTheRunner) {
    auto document = ParseText(Document("<action label=\"top\"><fire><speed>1</speed></fire></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    EXPECT_FALSE(runner->Run());
    EXPECT_TRUE(runner->Failed());
    EXPECT_FALSE(runner->Run());
    EXPECT_EQ(plat::test::MessageBoxes().size(), 1u);
}

// An owner deleted from inside its runner's callback releases the runner while it runs: the
// runner lives until run() returns, then goes (no use after free under the sanitizers).
TEST_F(BulletDocuments, ARunnerReleasedDuringItsRunIsFreedWhenTheRunReturns) {
    auto document = ParseText(kEveryTenFrames);
    ASSERT_NE(document, nullptr);
    struct Owner {
        BulletRunnerPtr<RecordingRunner> runner;
    };
    static Owner* owner = nullptr;
    owner = new Owner;
    owner->runner.reset(new RecordingRunner(document.get()));
    owner->runner->onFire = [] {
        delete owner;
        owner = nullptr;
    };
    RecordingRunner* runner = owner->runner.get();
    EXPECT_EQ(RecordingRunner::live, 1);
    EXPECT_FALSE(runner->Run());
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(RecordingRunner::live, 0);
}

}  // namespace

namespace {

// Labelled bullets, actions and fires are found by reference wherever they stand, with their
// parameters.
TEST_F(BulletDocuments, ReferencesReachTheirLabelsWithParameters) {
    auto document = ParseText(Document(
        "<action label=\"top\"><fireRef label=\"f\"><param>2</param></fireRef>"
        "<actionRef label=\"a\"><param>5</param></actionRef></action>"
        "<fire label=\"f\"><direction type=\"absolute\">$1*10</direction><bulletRef label=\"b\"><param>$1+1</param></bulletRef></fire>"
        "<bullet label=\"b\"><speed>$1</speed></bullet>"
        "<action label=\"a\"><fire><direction type=\"absolute\">$1</direction><speed>1</speed><bullet/></fire></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    ASSERT_TRUE(runner->Run());
    ASSERT_EQ(runner->shots.size(), 2u);
    EXPECT_EQ(runner->shots[0].direction, 20.0);
    EXPECT_EQ(runner->shots[0].speed, 3.0);
    EXPECT_EQ(runner->shots[1].direction, 5.0);
}

}  // namespace
