// BulletML documents read from memory by our parser, and the runner base every shooting runner
// derives from: firing times, the world's random values, vanish marks, library errors and a
// runner released while it runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_packer.h"
#include "core/archive/archive_reader.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/bullet_runner_base.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"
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

    double BulletDirection() override { return heading; }
    double AimDirection() override { return aim; }
    double BulletSpeed() override { return ownerSpeed; }
    double Rank() override { return rank; }
    void FireBullet(double direction, double speed) override {
        shots.push_back({turn, direction, speed});
        if (onFire) onFire();
    }
    void FireRunner(BulletMLState* state, double direction, double speed) override {
        delete state;
        shots.push_back({turn, direction, speed});
    }
    int getTurn() override { return turn; }

    static inline int live = 0;
    int turn = 0;
    double aim = 90, heading = 0, ownerSpeed = 0, rank = 0.5;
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
        "<fire><direction "
        "type=\"absolute\">$rank*100</direction><speed>$rand</speed><bullet/></fire></action>"));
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
    auto document =
        CBulletDocument::Parse(reinterpret_cast<const char*>(file.data), file.size, "001.xml", nullptr);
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
        {Document("<action label=\"top\"><actionRef label=\"missing\"/></action>"),
         "names no action \"missing\""},
        {Document(
             "<action label=\"top\"><fire><bulletRef label=\"a\"/></fire></action><action label=\"a\"/>"),
         "names no bullet"},
        {Document("<action label=\"top\"><wait></wait></action>"),
         "<wait> in action \"top\" (line 2) needs a formula"},
        {Document("<action label=\"top\"><wait>1+</wait></action>"), "needs a formula: 1+"},
        {Document("<action label=\"top\"><wait>(2</wait></action>"), "needs a formula"},
        {Document("<action label=\"top\"><wait>$x</wait></action>"), "needs a formula"},
        {Document("<action label=\"top\"><fire><speed>1</speed></fire></action>"),
         "<fire> in action \"top\" (line 2) needs a <bullet> or <bulletRef>"},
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

// The rank is the owner's of the frame: a rank changed between runs is read afresh, an infinite one
// reads as 0.
TEST_F(BulletDocuments, EachRunReadsTheOwnersRank) {
    auto document = ParseText(Document(
        "<action label=\"top\"><repeat><times>3</times><action><fire><direction type=\"absolute\">$rank*100"
        "</direction><speed>$rank + 1</speed><bullet/></fire><wait>1</wait></action></repeat></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    const double ranks[] = {0.2, 0.7, std::numeric_limits<double>::infinity()};
    for (runner->turn = 0; runner->turn < 3; ++runner->turn) {
        runner->rank = ranks[runner->turn];
        ASSERT_TRUE(runner->Run());
    }
    ASSERT_EQ(runner->shots.size(), 3u);
    const double directions[] = {20, 70, 0}, speeds[] = {1.2, 1.7, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(runner->shots[i].direction, directions[i]) << i;
        EXPECT_DOUBLE_EQ(runner->shots[i].speed, speeds[i]) << i;
    }
}

// Directions reach the library within one turn, bit for bit what fmod gives, over the edges of the
// turn either way.
TEST_F(BulletDocuments, DirectionsReachTheLibraryWithinOneTurn) {
    auto document = ParseText(kEveryTenFrames);
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const double under = std::nextafter(360.0, 0.0), over = std::nextafter(-360.0, 0.0);
    std::vector<double> headings = {0,    -0.0,   1e-300, -1e-300, -1e-20, 359.99999999, 360,
                                    -360, 720.25, -0.5,   -359.5,  1e300,  -1e300,       under,
                                    over, -720,   inf,    -inf,    nan};
    for (int i = -2000; i <= 2000; ++i) headings.push_back(i * 0.731);
    for (const double h : headings) {
        runner->heading = h;
        double expected = 0;
        if (std::isfinite(h)) {
            expected = std::fmod(h, 360.0);
            if (expected < 0) expected += 360.0;
        }
        const double got = runner->getBulletDirection();
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << h;
    }
}

// The values a document gives are held to their bounds as the library reads them: a repeat count
// beyond a million repeats a million times, a wait or a speed is held either way, a direction
// keeps within one turn.
TEST_F(BulletDocuments, ValuesTheLibraryReadsAreHeldToTheirBounds) {
    const struct {
        const char *times, *wait, *direction, *speed;
        double heldTimes, heldWait, heldDirection, heldSpeed;
    } cases[] = {
        {"99999999", "99999999", "725", "99999999", 1e6, 1e6, 5, 1e4},
        {"0-5", "0-99999999", "0-725", "0-99999999", 0, -1e6, -5, -1e4},
        {"12", "3", "90", "2.5", 12, 3, 90, 2.5},
        {"0/0", "0/0", "0/0", "0/0", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto document = ParseText(Document(std::string("<action label=\"top\"><repeat><times>") + c.times +
                                           "</times><action><wait>" + c.wait + "</wait><fire><direction>" +
                                           c.direction + "</direction><speed>" + c.speed +
                                           "</speed><bullet/></fire></action></repeat></action>"));
        ASSERT_NE(document, nullptr) << c.times;
        ASSERT_EQ(document->getTopActions().size(), 1u);
        BulletMLNode* repeat = document->getTopActions()[0]->getChild(BulletMLNode::repeat);
        ASSERT_NE(repeat, nullptr);
        BulletMLNode* action = repeat->getChild(BulletMLNode::action);
        BulletMLNode* fire = action->getChild(BulletMLNode::fire);
        EXPECT_EQ(repeat->getChild(BulletMLNode::times)->getValue(), c.heldTimes) << c.times;
        // The document's own wait is the action's last (every action starts with a wait of none).
        const BulletMLNode* wait = nullptr;
        for (auto child = action->childBegin(); child != action->childEnd(); ++child)
            if ((*child)->getName() == BulletMLNode::wait) wait = *child;
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->getValue(), c.heldWait) << c.wait;
        EXPECT_EQ(fire->getChild(BulletMLNode::direction)->getValue(), c.heldDirection) << c.direction;
        EXPECT_EQ(fire->getChild(BulletMLNode::speed)->getValue(), c.heldSpeed) << c.speed;
    }
}

// The bullet budget is one frame's: a runner that fires ten bullets every frame goes on firing
// long after its two-thousandth bullet.
TEST_F(BulletDocuments, ALongLivedRunnerFiresOnPastOneFramesBulletBudget) {
    auto document =
        ParseText(Document("<action label=\"top\"><repeat><times>300</times><action>"
                           "<repeat><times>10</times><action><fire><bullet/></fire></action></repeat>"
                           "<wait>1</wait></action></repeat></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    for (int frame = 0; frame < 300; ++frame) {
        runner->turn = frame;
        ASSERT_TRUE(runner->Run()) << "frame " << frame;
    }
    EXPECT_FALSE(runner->Failed());
    EXPECT_EQ(runner->shots.size(), 3000u);
    EXPECT_EQ(runner->shots.back().turn, 299);
    EXPECT_TRUE(plat::test::MessageBoxes().empty());
}

// A loop whose wait is of no frames passes the load, but runs on in one frame: the budget ends
// the runner with one report naming the document, however many runners it ends.
TEST_F(BulletDocuments, ARunThatExhaustsItsBudgetEndsTheRunnerWithOneReport) {
    auto document = ParseText(Document(
        "<action label=\"top\"><actionRef label=\"a\"/></action>"
        "<action label=\"a\"><wait>0</wait><fire><bullet/></fire><actionRef label=\"a\"/></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> first(new RecordingRunner(document.get()));
    BulletRunnerPtr<RecordingRunner> second(new RecordingRunner(document.get()));
    EXPECT_FALSE(first->Run());
    EXPECT_TRUE(first->Failed());
    EXPECT_LE(first->shots.size(), size_t(CBulletRunnerBase::kMaxFiresPerRun));
    EXPECT_FALSE(first->Run());
    EXPECT_FALSE(second->Run());
    const auto boxes = plat::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("test.xml"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("in one frame"), std::string::npos) << boxes[0].text;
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
    auto document =
        ParseText(Document("<action label=\"top\"><fireRef label=\"f\"><param>2</param></fireRef>"
                           "<actionRef label=\"a\"><param>5</param></actionRef></action>"
                           "<fire label=\"f\"><direction type=\"absolute\">$1*10</direction><bulletRef "
                           "label=\"b\"><param>$1+1</param></bulletRef></fire>"
                           "<bullet label=\"b\"><speed>$1</speed></bullet>"
                           "<action label=\"a\"><fire><direction "
                           "type=\"absolute\">$1</direction><speed>1</speed><bullet/></fire></action>"));
    ASSERT_NE(document, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
    ASSERT_TRUE(runner->Run());
    ASSERT_EQ(runner->shots.size(), 2u);
    EXPECT_EQ(runner->shots[0].direction, 20.0);
    EXPECT_EQ(runner->shots[0].speed, 3.0);
    EXPECT_EQ(runner->shots[1].direction, 5.0);
}

// The library's formula reader takes one digit after '$', no '%', no exponent and only spaces and
// tabs between tokens; other text leaves it without a formula, and the game crashes when the value
// is read or the document freed. Long formulas are refused by their operators as well as their
// parentheses: the library evaluates and frees a formula one level deeper for each.
TEST_F(BulletDocuments, FormulasAreRefusedUnlessTheLibraryReadsThemWithinBounds) {
    std::string sum = "1", nested = "1";
    for (int i = 0; i < 200000; ++i) sum += "+1";
    for (int i = 0; i < 100; ++i) nested = "-(" + nested + ")";
    for (const std::string& formula :
         {std::string("$10"), std::string("1%2"), std::string("1e5"), std::string("+1"), std::string("."),
          std::string("1.2.3"), std::string("$"), std::string("$a"), std::string("2^3"), std::string("1\n+2"),
          std::string("1\r"), std::string("()"), std::string("1 2"), std::string("$rand$rank"), sum,
          nested}) {
        std::string error;
        EXPECT_EQ(
            ParseText(Document("<action label=\"top\"><wait><![CDATA[" + formula + "]]></wait></action>"),
                      &error),
            nullptr)
            << formula.substr(0, 20);
        EXPECT_EQ(error.rfind("<wait> in action \"top\" (line 2) needs a formula", 0), 0u) << error;
        EXPECT_LT(error.size(), 200u);
    }
    std::string terms = "1";
    for (int i = 0; i < 99; ++i) terms += "+1";
    const struct {
        const char* formula;
        double speed;
    } accepted[] = {
        {"$1", 4},    {"$2*2", 10}, {".5", 0.5},           {"2.", 2},     {" 3 \t", 3},        {"-(2*3)", -6},
        {"2*-3", -6}, {"2--3", 5},  {"($rank+1)/2", 0.75}, {"-$1+10", 6}, {terms.c_str(), 100}};
    for (const auto& a : accepted) {
        std::string error;
        auto document =
            ParseText(Document("<action label=\"top\"><actionRef label=\"a\"><param>4</param><param>5</param>"
                               "</actionRef></action><action label=\"a\"><fire><speed>" +
                               std::string(a.formula) + "</speed><bullet/></fire></action>"),
                      &error);
        ASSERT_NE(document, nullptr) << a.formula << ": " << error;
        BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
        runner->Run();
        ASSERT_EQ(runner->shots.size(), 1u) << a.formula;
        EXPECT_DOUBLE_EQ(runner->shots[0].speed, a.speed) << a.formula;
    }
}

// Elements without a child the library reads unchecked crash it (a change of speed without its
// speed), trip its assertions (without a term) or hang it (a repeat without a count); the library
// steps from a command to the elements after it, so a value where it expects a command crashes it
// too. Each is refused with the element, where it stands and its line.
TEST_F(BulletDocuments, ElementsTheLibraryCannotRunAreRefused) {
    std::string wide = "<action label=\"top\">";
    for (int i = 0; i < 1025; ++i) wide += "<vanish/>";
    wide += "</action>";
    const struct {
        std::string body;
        const char* reason;
    } cases[] = {
        {"<action label=\"top\"><changeSpeed><term>1</term></changeSpeed></action>",
         "<changeSpeed> in action \"top\" (line 2) needs a <speed>"},
        {"<action label=\"top\"><changeSpeed><speed>1</speed></changeSpeed></action>",
         "<changeSpeed> in action \"top\" (line 2) needs a <term>"},
        {"<action label=\"top\"><changeDirection><term>1</term></changeDirection></action>",
         "needs a <direction>"},
        {"<action label=\"top\"><accel><horizontal>1</horizontal></accel></action>",
         "<accel> in action \"top\" (line 2) needs a <term>"},
        {"<action label=\"top\"><repeat><action/></repeat></action>",
         "<repeat> in action \"top\" (line 2) needs a <times>"},
        {"<action label=\"top\"><repeat><times>2</times></repeat></action>",
         "needs an <action> or <actionRef>"},
        {"<action label=\"top\"><fire><bullet/><speed>1</speed></fire></action>",
         "<fire> in action \"top\" (line 2) has <speed> after its <bullet>"},
        {"<action label=\"top\"><repeat><times>2</times><action/><times>3</times></repeat></action>",
         "has <times> after its <action>"},
        {"<action label=\"top\"><speed>1</speed></action>",
         "<speed> in action \"top\" (line 2) stands in an action"},
        {"<action label=\"top\"><explode/></action>",
         "<explode> in action \"top\" (line 2) is no BulletML element"},
        {"<bulletml><action label=\"top\"/></bulletml>", "<bulletml> (line 2) is no BulletML element"},
        {wide, "<action label=\"top\"> (line 2) has more than 1024 child elements"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseText(Document(c.body), &error), nullptr) << c.body.substr(0, 80);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// References that come back to where they started without a wait run on for ever within one frame
// (a bullet that fires itself fires without end); references to labels below the top leave the
// library stepping through the wrong element. Both are refused at load; a loop with a wait is a
// pattern and loads.
TEST_F(BulletDocuments, ReferenceLoopsWithoutAWaitAreRefused) {
    const std::string top = "<action label=\"top\"><actionRef label=\"a\"/></action>";
    const struct {
        std::string body;
        const char* reason;
    } cases[] = {
        {top + "<action label=\"a\"><actionRef label=\"a\"/></action>",
         "<action label=\"a\"> (line 2) comes back to itself without a wait"},
        {top + "<action label=\"a\"><actionRef label=\"b\"/></action><action "
               "label=\"b\"><repeat><times>2</times>"
               "<actionRef label=\"a\"/></repeat></action>",
         "comes back to itself through action \"b\" without a wait"},
        {top + "<action label=\"a\"><fire><bulletRef label=\"b\"/></fire></action>"
               "<bullet label=\"b\"><action><fire><bulletRef label=\"b\"/></fire></action></bullet>",
         "<bullet label=\"b\"> (line 2) comes back to itself without a wait"},
        {top + "<action label=\"a\"><fireRef label=\"f\"/></action><fire label=\"f\"><bulletRef "
               "label=\"b\"/></fire>"
               "<bullet label=\"b\"><actionRef label=\"c\"/></bullet><action label=\"c\"><fireRef "
               "label=\"f\"/></action>",
         "comes back to itself through"},
        {top + "<action label=\"y\"><repeat><times>2</times><action "
               "label=\"a\"><vanish/></action></repeat></action>",
         "<actionRef label=\"a\"> in action \"top\" (line 2) names the action \"a\", which must stand right "
         "below <bulletml>"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseText(Document(c.body), &error), nullptr) << c.body;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    auto pattern = ParseText(Document(top + "<action label=\"a\"><fire><bullet/></fire><wait>1</wait>"
                                            "<actionRef label=\"a\"/></action>"),
                             &error);
    ASSERT_NE(pattern, nullptr) << error;
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(pattern.get()));
    for (runner->turn = 0; runner->turn < 5; ++runner->turn) ASSERT_TRUE(runner->Run());
    EXPECT_EQ(runner->shots.size(), 5u);  // a wait of one frame: one bullet a frame
}

// Values are held to bounds before the library sees them: a direction of 1e12 or 1/0 (which the
// library brings into one turn by adding 360 at a time), a speed of 1/0, and repeat counts of a
// billion with or without bullets in them all end the frame at once; the bullets that are fired
// have finite directions within one turn and finite speeds.
TEST_F(BulletDocuments, HugeAndInfiniteValuesEndTheFrameAtOnce) {
    auto directions = ParseText(Document(
        "<action label=\"top\"><fire><direction type=\"absolute\">1000000000000</direction><bullet/></fire>"
        "<fire><direction>1/0</direction><speed>1/0</speed><bullet/></fire>"
        "<fire><direction type=\"relative\">-1/0</direction><speed>0/0</speed><bullet/></fire>"
        "<fire><direction type=\"sequence\">0/0</direction><bullet/></fire>"
        "<changeDirection><direction>1/0</direction><term>1/0</term></changeDirection></action>"));
    ASSERT_NE(directions, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(directions.get()));
    EXPECT_TRUE(runner->Run());
    ASSERT_EQ(runner->shots.size(), 4u);
    for (const auto& shot : runner->shots) {
        EXPECT_TRUE(shot.direction >= 0 && shot.direction < 360) << shot.direction;
        EXPECT_TRUE(std::isfinite(shot.speed)) << shot.speed;
    }
    EXPECT_DOUBLE_EQ(runner->shots[0].direction, 280.0);  // 1e12 within one turn

    for (const char* body : {"<fire><bullet/></fire>", ""}) {
        auto billion = ParseText(Document("<action label=\"top\"><repeat><times>1000000000</times><action>" +
                                          std::string(body) + "</action></repeat></action>"));
        ASSERT_NE(billion, nullptr);
        BulletRunnerPtr<RecordingRunner> looping(new RecordingRunner(billion.get()));
        EXPECT_FALSE(looping->Run()) << body;
        EXPECT_LE(looping->shots.size(), size_t(CBulletRunnerBase::kMaxFiresPerRun));
    }
}

// An owner whose heading, aim or speed is infinite or undefined (a script's doing) hands the
// library finite values: its direction loops end, and what it fires is finite.
TEST_F(BulletDocuments, AnOwnerWithInfiniteValuesHandsTheLibraryFiniteOnes) {
    auto document = ParseText(
        Document("<action label=\"top\"><fire><direction type=\"relative\">10</direction>"
                 "<speed type=\"relative\">1</speed><bullet/></fire><fire><bullet/></fire>"
                 "<changeSpeed><speed type=\"sequence\">1</speed><term>2</term></changeSpeed></action>"));
    ASSERT_NE(document, nullptr);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (const double bad : {inf, -inf, nan, 1e300}) {
        BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
        runner->heading = runner->aim = runner->ownerSpeed = bad;
        for (runner->turn = 0; runner->turn < 3; ++runner->turn) EXPECT_TRUE(runner->Run());
        ASSERT_EQ(runner->shots.size(), 2u);
        for (const auto& shot : runner->shots) {
            EXPECT_TRUE(shot.direction >= 0 && shot.direction < 360) << bad << " " << shot.direction;
            EXPECT_TRUE(std::isfinite(shot.speed)) << bad;
        }
    }
}

// Documents are read byte by byte: a label whose last character is cut matches its reference,
// where the UTF-8 reading took the closing quote into the character; a byte-order mark is
// skipped; a document that ends inside a character is refused without a read past its end.
TEST_F(BulletDocuments, DocumentsAreReadByteByByte) {
    auto cut =
        ParseText(Document("<action label=\"top\"><actionRef label=\"\xE3\x81\"/></action>"
                           "<action label=\"\xE3\x81\"><fire><bullet/></fire></action>"));
    ASSERT_NE(cut, nullptr);
    BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(cut.get()));
    runner->Run();
    EXPECT_EQ(runner->shots.size(), 1u);
    EXPECT_NE(ParseText("\xEF\xBB\xBF" + kEveryTenFrames), nullptr);
    std::string error;
    EXPECT_EQ(ParseText("<bulletml><action label=\"\xE3", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Every hostile document kept as a fixture is refused, or stopped while running, with the report
// its "expect:" line names; those under bulletml_bounded run their frames quietly, their values
// held to bounds.
TEST_F(BulletDocuments, HostileDocumentsAreRefusedOrStoppedWithTheirReport) {
    size_t documents = 0;
    for (const char* folder : {"hostile/bulletml", "hostile/bulletml_bounded"}) {
        for (const auto& entry : std::filesystem::directory_iterator(vgtest::DataPath(folder))) {
            const std::string bytes = vgtest::ReadBytes(entry.path().string());
            std::string expected;
            if (const size_t at = bytes.find("expect: "); at != std::string::npos)
                expected = bytes.substr(at + 8, bytes.find(" -->", at) - at - 8);
            ++documents;
            plat::test::ClearMessageBoxes();
            std::string error;
            auto document = ParseText(bytes, &error);
            if (!document) {
                EXPECT_FALSE(expected.empty()) << entry.path() << ": " << error;
                EXPECT_NE(error.find(expected), std::string::npos) << entry.path() << ": " << error;
                continue;
            }
            BulletRunnerPtr<RecordingRunner> runner(new RecordingRunner(document.get()));
            for (runner->turn = 0; runner->turn < 180; ++runner->turn)
                if (!runner->Run()) break;
            const auto boxes = plat::test::MessageBoxes();
            if (expected.empty()) {
                EXPECT_FALSE(runner->Failed()) << entry.path();
                EXPECT_TRUE(boxes.empty()) << entry.path();
            } else {
                ASSERT_EQ(boxes.size(), 1u) << entry.path();
                EXPECT_NE(boxes[0].text.find(expected), std::string::npos)
                    << entry.path() << ": " << boxes[0].text;
            }
        }
    }
    EXPECT_EQ(documents, 20u);
}

}  // namespace
