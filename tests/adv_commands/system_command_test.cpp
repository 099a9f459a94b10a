// System screen and record commands: the screens they open (recording stand-ins), the gallery and
// scene tables of the system save record with their lists over several lines, scene marks saved
// at once, medals, the staff roll, the user setting, the debugging boxes and the web address.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "platform/plat_test.h"
#include "platform/text/encoding.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

// Filled by the recording screens, the roll and the medal popup. The tests compare the whole
// sequence.
std::vector<std::string> g_systemCalls;

// A screen that records its creation and its Close (and then goes, as the real ones do).
class RecordingScreen : public Task, public IClosableScreen {
public:
    explicit RecordingScreen(std::string what) : what_(std::move(what)) {
        g_systemCalls.push_back("open " + what_);
    }
    void Update() override {}
    void Draw() override {}
    // Close deletes the object, so nothing may touch it after Close returns.
    void Close() override {
        g_systemCalls.push_back("close " + what_);
        delete this;
    }

private:
    std::string what_;
};

// Logs its construction and destruction, so the tests see when the engine makes and drops the
// roll.
class RecordingRoll : public Task, public IStaffRoll {
public:
    RecordingRoll() { g_systemCalls.push_back("roll made"); }
    ~RecordingRoll() override { g_systemCalls.push_back("roll gone"); }
    void Update() override {}
    void Draw() override {}
    void AddName(const std::string& a, const std::string& b) override {
        g_systemCalls.push_back("name " + a + "|" + b);
    }
    void AddCategory(const std::string& p) override { g_systemCalls.push_back("category " + p); }
    void AddSpace(int32_t n) override { g_systemCalls.push_back("space " + std::to_string(n)); }
};

// The recording screens installed for the life of the object.
struct SystemScreens {
    // Clears the log and the opened addresses, saves the factories and installs recording ones.
    // The destructor restores them, so this works both as a fixture member and as a local in a
    // plain TEST.
    SystemScreens() {
        g_systemCalls.clear();
        plat::test::ClearOpenedWebAddresses();
        saved_ = g_AdvScreenFactories;
        AdvScreenFactories& f = g_AdvScreenFactories;
        f.createDataSelector = [](const char* e) -> Task* {
            return new RecordingScreen(std::string("selector ") + e);
        };
        f.createSettings = [](bool a, bool b, const char* page) -> Task* {
            return new RecordingScreen("settings " + std::to_string(a) + std::to_string(b) + " " + page);
        };
        f.createGallery = []() -> Task* { return new RecordingScreen("gallery"); };
        f.createGallery2 = []() -> Task* { return new RecordingScreen("gallery2"); };
        f.createSceneReplay = [](int32_t line) -> Task* {
            return new RecordingScreen("replay " + std::to_string(line));
        };
        f.createScene2 = [](int32_t line) -> Task* {
            return new RecordingScreen("scene2 " + std::to_string(line));
        };
        f.createMedalSystem = []() -> Task* { return new RecordingScreen("medals"); };
        f.createStaffRoll = []() -> Task* { return new RecordingRoll; };
        // Logs its arguments and returns nullptr, so showing a medal leaves no task behind.
        f.createMedalPopup = [](int n, const std::string& picture, const std::string& caption,
                                int captionSize) -> Task* {
            g_systemCalls.push_back("medal " + std::to_string(n) + " " + picture + " " + caption + " " +
                                    std::to_string(captionSize));
            return nullptr;
        };
    }
    ~SystemScreens() { g_AdvScreenFactories = saved_; }
    AdvScreenFactories saved_;
};

class SystemCommands : public CommandsTest {
protected:
    static std::vector<std::string> Gallery(int entry) { return g_GlobalFlag->galleryEntry(entry).images; }
    SystemScreens screens_;
};

// ADDGALLERYDATA fills the next entry: A0 and A1 go to 0, B to 1 and C to 2. RESETSCENEDATA also
// resets that counter, so D overwrites entry 0. The list of SETGALLERYDATA 7 goes on after its
// trailing comma. Names are stored lower-cased.
TEST_F(SystemCommands, GalleryListsFillEntriesAndTheCounterIsSharedWithTheSceneReset) {
    Start(
        "RESETGALLERYDATA\n"
        "ADDGALLERYDATA \"A0.png\", \"A1.png\"\n"
        "ADDGALLERYDATA \"B.png\"\n"
        "ADDGALLERYDATA \"C.png\"\n"
        "RESETSCENEDATA\n"
        "ADDGALLERYDATA \"D.png\"\n"
        "SETGALLERYDATA 7, \"x.png\",\n"
        "  \"y.png\"\n"
        "DONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Gallery(0), (std::vector<std::string>{"d.png"}));  // written again after the counter's reset
    EXPECT_EQ(Gallery(1), (std::vector<std::string>{"b.png"}));
    EXPECT_EQ(Gallery(2), (std::vector<std::string>{"c.png"}));
    EXPECT_EQ(Gallery(7), (std::vector<std::string>{"x.png", "y.png"}));
    EXPECT_TRUE(h.Boxes().empty());
}

TEST(SystemCommandLists, ListsGoOnOverLineEndsAfterACommaAndBeforeALeadingComma) {
    SystemScreens screens;
    struct Case {
        const char* list;
        std::vector<std::vector<std::string>> entries;  // gallery entries 0, 1, 2
    } cases[] = {
        {"SETGALLERYDATAALL \"a.png\", \"b.png\",\n  \"c.png\"\n", {{"a.png"}, {"b.png"}, {"c.png"}}},
        {"SETGALLERYDATAALL \"a.png\"\n  , \"b.png\"\n  , \"c.png\"\n", {{"a.png"}, {"b.png"}, {"c.png"}}},
        {"SETGALLERYDATAALL \"a.png\"\n\"b.png\"\n", {{"a.png"}, {}, {}}},  // no comma: the list ended
        {"ADDGALLERYDATA \"a.png\",\n\"b.png\"\n  , \"c.png\"\n", {{"a.png", "b.png", "c.png"}, {}, {}}},
    };
    // Every case starts with RESETGALLERYDATA. SETGALLERYDATAALL puts one name in each entry,
    // while ADDGALLERYDATA puts all of its names in one entry. In every case the script still
    // reaches DONE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        vgtest::AdvHarness run;
        ASSERT_TRUE(
            run.Start(vgtest::AdvHarness::Crlf(std::string("RESETGALLERYDATA\n") + c.list + "DONE = 1\n")));
        run.RunFrames(1);
        EXPECT_EQ(run.engine()->GetVariable("DONE"), 1.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_GlobalFlag->galleryEntry(i).images, c.entries[size_t(i)]) << i;
    }
}

// Each entry is a label and picture pair, and its key equals its label. The ADDSCENEDATA pair
// becomes entry 0, and the replay list fills entries 1 to 3.
TEST_F(SystemCommands, SceneEntriesArePairsAndTheReplayListContinuesOnlyOnALeadingComma) {
    Start(
        "RESETSCENEDATA\n"
        "ADDSCENEDATA FIRST, \"first.png\"\n"
        "SETSCENEREPLAYDATAALL SECOND, \"second.png\", THIRD, \"third.png\"\n"
        "  , FOURTH, \"fourth.png\"\n"
        "DONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    ASSERT_EQ(g_GlobalFlag->sceneCount(), 4);
    const char* labels[] = {"FIRST", "SECOND", "THIRD", "FOURTH"};
    const char* pictures[] = {"first.png", "second.png", "third.png", "fourth.png"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_GlobalFlag->sceneEntry(i).label, labels[i]);
        EXPECT_EQ(g_GlobalFlag->sceneEntry(i).picture, pictures[i]);
        EXPECT_EQ(g_GlobalFlag->sceneEntry(i).key, labels[i]);
    }
}

TEST_F(SystemCommands, SceneMarkIsSavedAtOnceWithItsLineAndBecomesTheTitle) {
    // The save file is removed first, so its existence after one frame shows that the first SCENE
    // wrote it.
    const std::string save = plat::ToDiskPath(h.main().globalFlag.filePath());
    std::filesystem::remove(save);
    Start("A = 1\nB = 2\nSCENE \"海辺\"\nSCENETITLE \"夜\"\nWAIT 5\nSCENE \"x\"\n");
    Run(1);
    // Written by the first SCENE, before the title changed or the wait ended.
    ASSERT_TRUE(std::filesystem::exists(save)) << save;
    EXPECT_EQ(g_GlobalFlag->GetSeenScene(0), "海辺");
    // The WAIT 5 keeps the second SCENE from running in this frame.
    EXPECT_EQ(g_GlobalFlag->GetSceneValue(0), 4);  // line 3, + 1
    EXPECT_EQ(g_GameData->GetText(gameblock::kSceneTitle, 1024), "夜");
}

TEST(SystemCommandLists, SceneCommandsWithoutANameReport) {
    SystemScreens screens;
    // SCENE with a number and SCENETITLE with nothing report a missing name. SCENEOPEN with a
    // label that is not there reports the label. Each raises one box and stops the script.
    for (const char* script : {"SCENE 5\n", "SCENETITLE\n", "SCENEOPEN \"LABEL\"\n"}) {
        SCOPED_TRACE(script);
        // EngineBoxes is read globally, so each case clears the boxes first.
        plat::test::ClearMessageBoxes();
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(script) + "DONE = 1\n")));
        run.RunFrames(2);
        EXPECT_EQ(run.engine()->GetVariable("DONE"), 0.0);
        const std::vector<std::string> boxes = EngineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const bool label = std::string(script).find("OPEN") != std::string::npos;
        EXPECT_NE(boxes[0].find(label ? "ラベルが見つかりません" : "シーン名の指定がありません"),
                  std::string::npos)
            << run.Boxes()[0];
    }
}

TEST_F(SystemCommands, ScreensOpenWithTheirElementAndPageAndTheLaidOutOnesAreKeptOneEach) {
    Start(
        "SAVESYSTEM\nLOADSYSTEM\nCONFIGSYSTEM\n"
        "GALLERYOPEN\nGALLERYOPEN\nGALLERYCLOSE\nGALLERYCLOSE\n"
        "MEDALOPEN\nMEDALCLOSE\n"
        "SCENEOPEN HERE\nSCENECLOSE\n"
        "DONE = 1\n"
        "LABEL HERE\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(g_systemCalls, (std::vector<std::string>{
                           "open selector save", "open selector load", "open settings 00 mainconfig",
                           "open gallery2", "close gallery2", "open gallery2", "close gallery2",
                           "open medals", "close medals", "open scene2 15", "close scene2 15"}));
}

TEST_F(SystemCommands, GalleryAndSceneReplayScreensEndTheFrameAndTheReturnLineIsTheFirstRunsOwn) {
    Start("A = 1\nA = 2\nSCENEREPLAYSYSTEM\nB = 1\nGALLERYSYSTEM\nC = 1\nSCENEREPLAYSYSTEM\nD = 1\n");
    Run(1);
    EXPECT_EQ(Var("B"), 0.0);
    Run(1);
    EXPECT_EQ(Var("B"), 1.0);
    EXPECT_EQ(Var("C"), 0.0);
    Run(2);
    EXPECT_EQ(Var("D"), 1.0);
    // The first run stands on line 3: 3 + 2 resumes on line 4; the second run hands the same
    // value over.
    EXPECT_EQ(g_systemCalls, (std::vector<std::string>{"open replay 5", "open gallery", "open replay 5"}));
}

// The medal table is set after Start and before the first frame runs the commands. Only medal 3 is
// defined, so 4, 120 and -1 show nothing and raise no box. GETMEDALNUMBER counts the two medals
// set in the flags. After RESETMEDALDATA, one ADDMEDALDATA leaves the counter at 1.
TEST_F(SystemCommands, MedalsShowOnlyDefinedOnesWithTheirCaption) {
    Start(
        "MEDAL 3\nMEDAL 4\nMEDAL 120\nMEDAL -1\nGETMEDALNUMBER N\nRESETMEDALDATA\nADDMEDALDATA \"a\", "
        "\"b\"\nDONE = 1\n");
    h.engine()->medals[3].defined = 1;
    h.engine()->medals[3].title = "初陣";
    h.engine()->medals[3].file = "medal\\m3.png";
    h.engine()->medalCaptionSize = 22;
    g_GlobalFlag->SetMedal(10, 1);
    g_GlobalFlag->SetMedal(11, 2);
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(g_systemCalls, (std::vector<std::string>{"medal 3 medal\\m3.png 「初陣」を手に入れました 22"}));
    EXPECT_EQ(Var("N"), 2.0);
    EXPECT_EQ(h.engine()->medalCounter, 1);
    EXPECT_TRUE(h.Boxes().empty());
}

// The first ADD makes the roll. A pair is logged in swapped order, and a single name comes first
// with an empty second. The spacer's 40 + 2 is evaluated to 42. The first CLOSE destroys the roll
// and the second does nothing, so the next ADD makes a new roll.
TEST_F(SystemCommands, StaffRollIsMadeOnDemandAndNamesSwapTheirTwoTexts) {
    Start(
        "ADDSTAFFROLLNAME \"役\", \"名前\"\n"
        "ADDSTAFFROLLNAME \"ひとり\"\n"
        "ADDSTAFFROLLCATEGORY \"cat.png\"\n"
        "ADDSTAFFROLLSPACER 40 + 2\n"
        "CLOSESTAFFROLLSYSTEM\n"
        "CLOSESTAFFROLLSYSTEM\n"
        "ADDSTAFFROLLSPACER 1\n"
        "DONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(g_systemCalls,
              (std::vector<std::string>{"roll made", "name 名前|役", "name ひとり|", "category cat.png",
                                        "space 42", "roll gone", "roll made", "space 1"}));
}

TEST_F(SystemCommands, UserSettingAndSceneReplayFlagAreRead) {
    g_GlobalConfig->user01 = 77;
    Start("GETUSERCONFIG U(2)\nGETSCENEREPLAY R\n");
    // Set after Start, because starting could reset it.
    h.engine()->sceneReplay = 1;
    Run(1);
    EXPECT_EQ(Var("U(2)"), 77.0);
    EXPECT_EQ(Var("R"), 1.0);
}

TEST_F(SystemCommands, DebugBoxesShowTruncatedValues) {
    Start("A = 3.7\nB = -2\nDEBUGVARIABLE A, B\nDEBUGKAMISAMA B\n");
    Run(1);
    // Values are truncated toward zero: 3.7 shows as 3. DEBUGVARIABLE writes name=value lines, and
    // DEBUGKAMISAMA writes name:value.
    EXPECT_EQ(h.Boxes(), (std::vector<std::string>{"A=3\nB=-2\n", "B:-2\n"}));
}

TEST_F(SystemCommands, WebAddressesOtherThanHttpAndHttpsAreNeverOpened) {
    Start(
        "WWW \"https://example.org/a?b=1\"\n"
        "WWW \"HTTP://example.org\"\n"
        "WWW \"file:///bin/sh\"\n"
        "WWW \"/bin/sh\"\n"
        "WWW \"javascript:alert(1)\"\n"
        "WWW \"http://a b\"\n"
        "WWW \"http://\"\n"
        "WWW \"ftp://example.org\"\n"
        "DONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(plat::test::OpenedWebAddresses(),
              (std::vector<std::string>{"https://example.org/a?b=1", "HTTP://example.org"}));
}

}  // namespace
}  // namespace advcmd

namespace advcmd {
namespace {

// With no replay running, SCENEEND empties the title and the script goes on.
TEST_F(SystemCommands, SceneEndOutsideAReplayOnlyClearsTheTitle) {
    Start("SCENETITLE \"t\"\nSCENEEND\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(g_GameData->GetText(gameblock::kSceneTitle, 1024), "");
}

TEST_F(SystemCommands, SceneEndInAReplayGoesBackToTheReturnLine) {
    Start("GOTO PLAY\nBACK = 1\nPLAYEND\nLABEL PLAY\nSCENEEND\nMISSED = 1\n");
    h.engine()->sceneReplay = 1;
    h.engine()->sceneReturnPoint = 3;  // resumes at the start of line 2
    Run(3);
    EXPECT_EQ(h.engine()->sceneReplay, 0);
    EXPECT_EQ(Var("BACK"), 1.0);
    EXPECT_EQ(Var("MISSED"), 0.0);
}

// With nothing saved the script goes on without a word; a slot that is there and cannot be read
// is refused with the load's message, and the script goes on too.
TEST_F(SystemCommands, LoadingAnEmptySlotGoesOnWithTheNextStatement) {
    g_GlobalConfig->autoSaveNo = 33;
    Start("QLOADSYSTEM\nA = 1\nAUTOLOADSYSTEM\nB = 1\nWAIT 5\nQLOADSYSTEM\nC = 1\n");
    Run(1);
    EXPECT_EQ(Var("A"), 1.0);
    EXPECT_EQ(Var("B"), 1.0);
    EXPECT_TRUE(EngineBoxes().empty()) << EngineBoxes()[0];
    // Junk in slot 0's file gives the second QLOADSYSTEM a slot that is there but cannot be read.
    // It raises one box, and C is still set.
    vgtest::WriteBytes(plat::ToDiskPath(g_SaveFolder + CGameData::SlotFileName(0)), "not a save");
    Run(10);
    EXPECT_EQ(Var("C"), 1.0);
    EXPECT_EQ(EngineBoxes().size(), 1u);
}

}  // namespace
}  // namespace advcmd
