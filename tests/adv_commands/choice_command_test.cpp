// Choice commands: the button records and the group built from them (buttons on one spot pushed
// apart), decisions by the mouse written into the answer's variable, direct button groups, the
// choice menu, reading a group without waiting, the autosave at a choice, the icon picker and the
// click map.
#include <filesystem>
#include <string>
#include <vector>

#include "adv/screens/widgets/adv_vibe_button.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/plat_test.h"
#include "platform/text/encoding.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

// The bar picture size; the text test takes its room as 200 minus 10 on each side, 180 pixels.
constexpr int kBarWidth = 200, kBarHeight = 40;
constexpr int kPictureSize = 60;

// Lines recorded by the fake menu, icon picker and click map in creation and call order;
// ChoiceScreens empties it when installed.
std::vector<std::string> g_choiceCalls;

// A choice menu that logs its creation ("menu x,y veil base", with veil printed as 0 or 1) and
// each entry added; it answers ChosenId with chosen, -1 until a test sets it to stand for a pick.
class RecordingSelect : public Task, public IAdvSelect {
public:
    RecordingSelect(int x, int y, bool veil, const std::string& base) {
        g_choiceCalls.push_back("menu " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(veil) +
                          " " + base);
    }
    void Update() override {}
    void Draw() override {}
    void AddChoice(int id, const std::string& p, const std::string& o, int x, int y) override {
        g_choiceCalls.push_back("choice " + std::to_string(id) + " " + p + " " + o + " " + std::to_string(x) + "," +
                          std::to_string(y));
    }
    void AddPlainChoice(int id, const std::string& p, int x, int y) override {
        g_choiceCalls.push_back("plain " + std::to_string(id) + " " + p + " " + std::to_string(x) + "," +
                          std::to_string(y));
    }
    void AddButton(const std::string& p, const std::string& o, int x, int y) override {
        g_choiceCalls.push_back("button " + p + " " + o + " " + std::to_string(x) + "," + std::to_string(y));
    }
    int ChosenId() const override { return chosen; }
    int chosen = -1;
};

// An icon picker that logs clearing and each icon set; SelectedIndex stays -1 until a test sets
// selected.
class RecordingIcons : public Task, public IIconSelect {
public:
    void Update() override {}
    void Draw() override {}
    void ClearSlots() override { g_choiceCalls.push_back("icons cleared"); }
    void SetIcon(int slot, const std::string& p, const std::string& tip) override {
        g_choiceCalls.push_back("icon " + std::to_string(slot) + " " + p + " " + tip);
    }
    int SelectedIndex() const override { return selected; }
    int selected = -1;
};

// A mask whose region is the x coordinate's tens (so a test can tell where it was asked).
class RecordingClickMap : public IClickMap {
public:
    // Logged so a test can see the map is destroyed once the pick is taken.
    ~RecordingClickMap() override { g_choiceCalls.push_back("map gone"); }
    bool Load(int x, int y, const std::string& mask) override {
        g_choiceCalls.push_back("map " + std::to_string(x) + "," + std::to_string(y) + " " + mask);
        return true;
    }
    // Region = x / 10 + 1000 * (y / 10); the point (100, 480) gives 10 + 48000 = 48010 and (30, 0)
    // gives 3, the _COLOR values the click-map tests expect.
    int GetRegion(int x, int y) const override { return x / 10 + 1000 * (y / 10); }
};

// An animated character hit inside a square.
class SquareCharacter : public IAdvLayerCharacter {
public:
    // Hit test answers 255 for x0 <= x < x0 + size and y0 <= y < y0 + size, else 0.
    SquareCharacter(int x0, int y0, int size) : x0_(x0), y0_(y0), size_(size) {}
    void PastePart(int, int, const std::string&) override {}
    void LoadPart(int, const std::string&) override {}
    void ReleasePart(int) override {}
    void SetPosition(float, float) override {}
    void SetReferenceLayer(int) override {}
    void SetLockMouse(bool) override {}
    void SetTrackSpeed(float) override {}
    void SetTrackState(TrackKind, int, int) override {}
    void SetTrackCurve(TrackKind, int, int) override {}
    void ClearTrack(TrackKind, int) override {}
    void InitMovePass(int) override {}
    void PushMovePass(int, int) override {}
    void AddMovePass(float, float, float, int) override {}
    void PushScalePass(int, int) override {}
    void AddScalePass(float, float, float, int) override {}
    void PushAnime(int, int) override {}
    void AddAnimation(float, int, int) override {}
    void SetLipSync(int, bool) override {}
    int HitTest(int x, int y) override {
        return x >= x0_ && x < x0_ + size_ && y >= y0_ && y < y0_ + size_ ? 255 : 0;
    }

private:
    int x0_, y0_, size_;
};

// A script layer whose animated character is hit inside a square: "near" covers the screen's
// left part, anything else lies far off.
struct SquareLayer : CAdvLayer {
    bool LoadAnimatedCharacter(const std::string& file) override {
        // "near" gives the square from (0, 0) with side 1000, which holds any point the tests
        // click; any other file gives a 10-pixel square at (5000, 5000), never reached.
        character = file == "near" ? SquareCharacter(0, 0, 1000) : SquareCharacter(5000, 5000, 10);
        return true;
    }
    IAdvLayerCharacter* Character() override { return &character; }
    // Before any load the character is the far square, so an unloaded layer is never hit.
    SquareCharacter character{5000, 5000, 10};
};

// The recording screens installed for the life of the object.
struct ChoiceScreens {
    // Installs the recording menu, icon picker, click map and square layers (priority 3000 plus
    // slot) into the global factories, keeping the previous set to put back in the destructor.
    ChoiceScreens() {
        g_choiceCalls.clear();
        saved_ = g_AdvScreenFactories;
        AdvScreenFactories& f = g_AdvScreenFactories;
        f.createSelect = [](int x, int y, bool veil, const std::string& base) -> Task* {
            return new RecordingSelect(x, y, veil, base);
        };
        f.createIconSelect = []() -> Task* { return new RecordingIcons; };
        f.createClickMap = []() -> IClickMap* { return new RecordingClickMap; };
        f.createLayer = [](int slot) -> Task* {
            auto* layer = new SquareLayer;
            layer->SetPriority(3000.0f + float(slot));
            return layer;
        };
    }
    ~ChoiceScreens() { g_AdvScreenFactories = saved_; }
    AdvScreenFactories saved_;
};

// The bars and pictures in a run's data folder; the run's autosave off.
void Prepare(vgtest::AdvHarness& run) {
    // Pictures are written into the run's own data folder, so each fresh harness needs this call
    // before its script refers to them.
    WritePictureTo(run, "bar.png", kBarWidth, kBarHeight, kBlue);
    WritePictureTo(run, "bar_on.png", kBarWidth, kBarHeight, kRed);
    WritePictureTo(run, "pic.png", kPictureSize, kPictureSize, kBlue);
    WritePictureTo(run, "pic_on.png", kPictureSize, kPictureSize, kRed);
    // Autosave off by default, so a choice writes no save file unless a test switches it on.
    g_GlobalConfig->autoSave = 0;
}

class ChoiceCommands : public CommandsTest {
protected:
    // The fixture's harness gets the pictures and the autosave setting before any test starts its
    // script.
    ChoiceCommands() { Prepare(h); }

    // The choice layout: bars at the base place (20, 30) plus the record, a step of 50 down.
    void Layout() {
        // With the first-choice offset set to (100, 50), the bars stand at y = 50 + 30 = 80 and 50
        // + 50 + 30 = 130, the values the SELECT tests check.
        AdvChoiceLayout& c = h.engine()->choiceLayout;
        c.baseX = 20;
        c.baseY = 30;
        c.topX = 100;
        c.topY = 50;
        c.stepX = 0;
        c.stepY = 50;
        c.textX = 10;
        c.textY = 5;
        c.textSize = 20;
        c.barFile = "bar.png";
        c.barOver = "bar_on.png";
        c.baseFile = "base.png";
    }
    // The current button control seen as a sprite button group, or null when none is open or it is
    // another kind.
    CSpriteButtonCtrl* Group() const { return h.engine()->buttonControl.As<CSpriteButtonCtrl>(); }
    // Runs frames until the group takes decisions, then clicks at (x, y).
    void ClickAt(int x, int y) {
        // Forty frames let the group come in before it takes decisions; the press and the release
        // each get their own frame, since the click is taken from that pair.
        Run(40);
        plat::test::SetMouse(x, y, plat::MouseLeft);
        Run(1);
        plat::test::SetMouse(x, y, 0);
        Run(1);
    }

    ChoiceScreens screens_;
};

// Positions of the group's buttons (relative to the group) after GETBUTTON, by slot.
TEST(ChoiceCommandTables, ButtonsOnOneSpotArePushedApartAsThePositionsStandAtThatMoment) {
    ChoiceScreens screens;
    struct Case {
        const char* records;
        std::vector<std::pair<int, int>> places;  // slots 0, 1, 2 (x, y); text choices with the base added
    } cases[] = {
        {"ADDBUTTON 0, 100, 200, \"pic.png\"\nADDBUTTON 1, 100, 200, \"pic.png\", \"pic_on.png\"\n",
         {{12, 200}, {188, 200}}},
        {"ADDTEXTSELECT 0, \"t\"\nSETBUTTONPOSITION 0, 100, 200\nADDBUTTON 1, 100, 200, \"pic.png\"\n",
         {{12 + 20, 200 + 30}, {188, 200}}},
        {"ADDBUTTON 0, 100, 200, \"pic.png\"\nADDTEXTSELECT 1, \"t\"\nSETBUTTONPOSITION 1, 100, 200\n",
         {{100, 200}, {100 + 20, 250 + 30}}},
        {"ADDTEXTSELECT 0, \"a\"\nADDTEXTSELECT 1, \"b\"\nADDTEXTSELECT 2, \"c\"\n"
         "SETBUTTONPOSITION 0, 0, 0\nSETBUTTONPOSITION 1, 0, 0\nSETBUTTONPOSITION 2, 0, 0\n",
         {{20, 30}, {20, 80}, {20, 130}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        vgtest::AdvHarness run;
        Prepare(run);
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.records) + "GETBUTTON V\n")));
        AdvChoiceLayout& l = run.engine()->choiceLayout;
        // Set after Start but before the first frame, so GETBUTTON builds the group from these
        // values.
        l.baseX = 20, l.baseY = 30, l.stepY = 50, l.barFile = "bar.png";
        run.RunFrames(1);
        auto* group = run.engine()->buttonControl.As<CSpriteButtonCtrl>();
        ASSERT_NE(group, nullptr);
        // The group stands at 3160 and each of its buttons at 3161, whatever the records hold.
        EXPECT_EQ(group->GetPriority(), 3160.0f);
        for (size_t i = 0; i < c.places.size(); ++i) {
            CButton* b = group->Button(int(i));
            ASSERT_NE(b, nullptr) << i;
            EXPECT_EQ(b->x, float(c.places[i].first)) << i;
            EXPECT_EQ(b->y, float(c.places[i].second)) << i;
            EXPECT_EQ(b->GetPriority(), 3161.0f);
        }
        // The group holds no button past the last record.
        EXPECT_EQ(group->Button(int(c.places.size())), nullptr);
    }
}

// SELECT holds the script until a choice is clicked; the click on the second bar answers 1, frees
// the button records, drops the resume position and the button control, and the closed group's
// task is gone after 130 frames.
TEST_F(ChoiceCommands, SelectAnswersTheChosenIndexAndClearsTheRecords) {
    Start("A = 1\nSELECT V, \"はい\", \"いいえ\"\nDONE = 1\n");
    Layout();
    g_GameData->SetSelectOffset(100, 50);
    Run(1);
    CSpriteButtonCtrl* group = Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Var("DONE"), 0.0);
    // A save now stores the SELECT line.
    ASSERT_NE(h.engine()->resumePosition(), nullptr);
    EXPECT_EQ(h.engine()->GetLineNumber(h.engine()->resumePosition()), 2);
    // The two bars one step apart at the base place plus the first-choice offsets.
    ASSERT_NE(group->Button(1), nullptr);
    EXPECT_EQ(group->Button(0)->y, 80.0f);
    EXPECT_EQ(group->Button(1)->y, 130.0f);
    EXPECT_EQ(g_GameData->GetButtonImage(1), "いいえ");
    TaskHandle handle = group->Handle();
    // GetX and GetY give the button's place on screen, so 5 pixels in from its corner lands inside
    // the second bar.
    ClickAt(int(group->Button(1)->GetX()) + 5, int(group->Button(1)->GetY()) + 5);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("V"), 1.0);
    for (int i = 0; i < 2; ++i) {  // the records are free again
        // Each record is kButtonSize apart from kButtons, and its first int reads 0 once freed.
        EXPECT_EQ(g_GameData->GetInt(gameblock::kButtons + size_t(i) * gameblock::kButtonSize), 0) << i;
        EXPECT_EQ(g_GameData->GetButtonY(i), 0) << i;
    }
    EXPECT_EQ(h.engine()->resumePosition(), nullptr);
    EXPECT_FALSE(h.engine()->buttonControl);
    Run(130);
    EXPECT_FALSE(handle) << "the closed group fades out and goes";
}

// Each text stays inside its 200-pixel bar, as far from the right end as it starts from the left
// (10): a short one at the layout's size, a longer one drawn smaller, and one too long even at two
// thirds of the size cut with "…" and told once, naming the SELECT's line and the text.
TEST_F(ChoiceCommands, TextsWiderThanTheirBarAreShrunkOrCutAndTheCutIsTold) {
    // Sixty W's are too wide for the 180-pixel room even at two thirds of the size, so this third
    // text is the one cut.
    const std::string longText(60, 'W');
    plat::test::ClearMessageBoxes();
    Start("A = 1\nSELECT V, \"はい\", \"あいうえおかきくけこ\", \"" + longText + "\"\n");
    Layout();
    Run(1);
    CSpriteButtonCtrl* group = Group();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->Button(2), nullptr);
    auto width = [](const CButton* b) {
        const std::string& t = b->label.sourceText;
        return plat::GetTextWidth(t.data(), int(t.size()), b->label.font);
    };
    const int room = kBarWidth - 2 * 10;
    EXPECT_EQ(group->Button(0)->label.fontSize, 20);
    EXPECT_EQ(group->Button(0)->label.sourceText, "はい");
    EXPECT_LT(group->Button(1)->label.fontSize, 20);
    EXPECT_EQ(group->Button(1)->label.sourceText, "あいうえおかきくけこ");
    EXPECT_LE(width(group->Button(1)), room);
    const std::string cut = group->Button(2)->label.sourceText;
    ASSERT_GT(cut.size(), 2u);
    // The cut text ends with the ellipsis and everything before it is still W, so only the tail
    // was removed.
    EXPECT_EQ(cut.substr(cut.size() - 2), "…");
    EXPECT_EQ(cut.substr(0, cut.size() - 2), std::string(cut.size() - 2, 'W'));
    EXPECT_LE(width(group->Button(2)), room);
    const std::vector<std::string> boxes = EngineBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("(2行目)"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("「" + longText + "」"), std::string::npos) << boxes[0];
}

// A save made while SELECT waits loads back onto the SELECT line: the line above it is not run
// again and the same two choices come up.
TEST_F(ChoiceCommands, ASaveAtASelectReloadsToTheSelectLine) {
    // N counts how often the first line runs; after the load it must still be 1, showing the
    // script resumed at SELECT and not above it.
    Start("N = N + 1\nSELECT V, \"a\", \"b\"\nDONE = 1\n");
    Layout();
    Run(1);
    ASSERT_NE(Group(), nullptr);
    ASSERT_TRUE(h.engine()->SaveToSlot(3));
    ASSERT_TRUE(h.engine()->LoadFromSlot(3));
    Run(1);
    EXPECT_EQ(Var("N"), 1.0);
    EXPECT_EQ(Var("DONE"), 0.0);
    ASSERT_NE(Group(), nullptr);
    ASSERT_NE(Group()->Button(1), nullptr);
    EXPECT_EQ(g_GameData->GetButtonImage(0), "a");
    EXPECT_EQ(g_GameData->GetButtonImage(1), "b");
}

// The autosave a choice takes, loaded again and again, brings the choice back where it stood
// each time (the choice saves itself anew on every load).
TEST_F(ChoiceCommands, TheAutosaveOfAChoiceLoadsItsButtonsAtTheSamePlacesEveryTime) {
    // Autosave to slot 9; the top menu is enabled because an autosave is taken only with the menu
    // on.
    g_GlobalConfig->autoSave = 1;
    g_GlobalConfig->autoSaveNo = 9;
    Start("SELECT V, \"a\", \"b\"\nDONE = 1\n");
    Layout();
    g_GameData->SetSelectOffset(100, 50);
    if (h.engine()->topMenu) h.engine()->topMenu->SetEnabled(true);
    Run(1);
    // Pass 0 checks the first showing; passes 1 to 3 load the autosave again and must find both
    // bars at 80 and 130 each time.
    for (int load = 0; load <= 3; ++load) {
        SCOPED_TRACE(load);
        if (load > 0) {
            ASSERT_TRUE(h.engine()->LoadFromSlot(9));
            Run(1);
        }
        ASSERT_NE(Group(), nullptr);
        ASSERT_NE(Group()->Button(1), nullptr);
        EXPECT_EQ(Group()->Button(0)->y, 80.0f);
        EXPECT_EQ(Group()->Button(1)->y, 130.0f);
    }
}

// The disabled button is drawn but has enabled 0; a click at (320, 220) inside it leaves the
// script waiting, and only the click at (120, 220) on button 0 answers 0.
TEST_F(ChoiceCommands, AnInactiveButtonIsShownAndNeverChosen) {
    Start(
        "ADDBUTTON 0, 100, 200, \"pic.png\"\n"
        "ADDDISABLEBUTTON 1, 300, 200, \"pic.png\", \"pic_on.png\"\n"
        "GETBUTTON V\nDONE = 1\n");
    Layout();
    Run(1);
    CSpriteButtonCtrl* group = Group();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->Button(1), nullptr);
    EXPECT_EQ(group->Button(0)->enabled, 1);
    EXPECT_EQ(group->Button(1)->enabled, 0);
    ClickAt(320, 220);
    EXPECT_EQ(Var("DONE"), 0.0);
    ClickAt(120, 220);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("V"), 0.0);
}

// With no group open, BUTTONSELECT, GETBUTTONREALTIME and GETBUTTONSELECT all give -1 without
// waiting, so DONE is reached in the first frame.
TEST_F(ChoiceCommands, WithoutAGroupTheAnswerIsMinusOneAtOnce) {
    Start("BUTTONSELECT V\nGETBUTTONREALTIME W\nGETBUTTONSELECT X\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("V"), -1.0);
    EXPECT_EQ(Var("W"), -1.0);
    EXPECT_EQ(Var("X"), -1.0);
}

// Each pair of pictures becomes one button at x 150, 100 pixels apart down from y 100; the click
// at y 310 falls in the third button (300 to 360), answering index 2.
TEST_F(ChoiceCommands, GSelectPlacesItsPairsDownTheScreenAndAnswersTheIndex) {
    Start(
        "GSELECT V, \"pic.png\", \"pic_on.png\", \"pic.png\", \"pic_on.png\", \"pic.png\", \"pic_on.png\"\n"
        "GETBUTTONREALTIME W\nDONE = 1\n");
    Run(1);
    CSpriteButtonCtrl* group = Group();
    ASSERT_NE(group, nullptr);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(group->Button(k), nullptr);
        EXPECT_EQ(group->Button(k)->x, 150.0f);
        EXPECT_EQ(group->Button(k)->y, 100.0f * float(k + 1));
    }
    ClickAt(160, 310);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("V"), 2.0);
}

// The place X, a variable name, counts as 0 while the number literals 200, 400 and 100 are taken;
// the group closes on its decision.
TEST_F(ChoiceCommands, ButtonTakesNumberLiteralsAsPlacesAndANameCountsZero) {
    Start(
        "X = 300\nBUTTON V, \"pic.png\", \"pic_on.png\", X, 200, \"pic.png\", \"pic_on.png\", 400, 100\nDONE "
        "= 1\n");
    Run(1);
    CSpriteButtonCtrl* group = Group();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->Button(1), nullptr);
    EXPECT_EQ(group->Button(0)->x, 0.0f);
    EXPECT_EQ(group->Button(0)->y, 200.0f);
    EXPECT_EQ(group->Button(1)->x, 400.0f);
    EXPECT_EQ(group->Button(1)->y, 100.0f);
    EXPECT_EQ(group->closeOnDecide, 1);
    ClickAt(410, 110);
    EXPECT_EQ(Var("V"), 1.0);
    EXPECT_EQ(Var("DONE"), 1.0);
}

// GBASESELECT uses the layout's base place (20, 30) with the veil and base picture, and puts its
// pairs at the first-choice offset stepping 50 down; a missing over picture shows as an empty
// name. GBASESELECT_CUSTOM takes its own menu place (5, 6) and first place (70, 80) with a step of
// 30, without the veil. ADDSELECT with one picture adds a plain choice and with two a full one, in
// a third menu that does not hold the script.
TEST_F(ChoiceCommands, ChoiceMenusTakeTheLayoutOrTheirOwnPlaceAndAnswerTheId) {
    Start(
        "GBASESELECT V, \"a.png\", \"a_on.png\", \"b.png\"\n"
        "GBASESELECT_CUSTOM W, \"custom.png\", 5, 6, 70, 80, 999, 30, \"c.png\", \"c_on.png\", \"d.png\", "
        "\"d_on.png\"\n"
        "ADDSELECT 7, \"e.png\"\nADDSELECT 299, \"f.png\", \"f_on.png\"\n"
        "DONE = 1\n");
    Layout();
    g_GameData->SetSelectOffset(100, 50);
    Run(1);
    // choiceMenu can be empty, so its task is checked before the cast.
    auto* menu = h.engine()->choiceMenu.GetTask()
                     ? dynamic_cast<RecordingSelect*>(h.engine()->choiceMenu.Get())
                     : nullptr;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(g_choiceCalls, (std::vector<std::string>{"menu 20,30 1 base.png", "button a.png a_on.png 100,50",
                                                 "button b.png  100,100"}));
    // Standing in for a pick: the menu's chosen id becomes the answer of V on the next frame.
    menu->chosen = 4;
    Run(1);
    EXPECT_EQ(Var("V"), 4.0);
    menu = dynamic_cast<RecordingSelect*>(h.engine()->choiceMenu.Get());
    ASSERT_NE(menu, nullptr);
    menu->chosen = 0;
    Run(1);
    EXPECT_EQ(Var("W"), 0.0);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(g_choiceCalls,
              (std::vector<std::string>{
                  "menu 20,30 1 base.png", "button a.png a_on.png 100,50", "button b.png  100,100",
                  "menu 5,6 0 custom.png", "button c.png c_on.png 70,80", "button d.png d_on.png 70,110",
                  "menu 20,30 1 base.png", "plain 7 e.png 100,50", "choice 299 f.png f_on.png 100,100"}));
}

// The layout as the game's start reads it: the choice bars, their labels and the first choice's
// place come from `select`, the gauge's place and pictures from `dvs`/`base`, with no value set
// by hand on the engine.
TEST(ChoiceLayoutFromTheLoader, ChoiceBarsAndTheGaugeStandWhereTheLayoutSays) {
    vgtest::AdvHarness run;
    Prepare(run);
    WritePictureTo(run, "gauge.png", 144, 256, kBlue);
    run.WriteDataFile("layout.xml",
                      "<script><scenario>scenario\\main.txt</scenario></script><name><plate/></name>"
                      "<messagewindow><font/></messagewindow>"
                      "<select><base file=\"sel.png\" x=\"20\" y=\"30\" topx=\"100\" topy=\"50\" stepx=\"4\" "
                      "stepy=\"60\"/><text x=\"10\" y=\"5\" size=\"20\"/>"
                      "<bar file=\"bar.png\" over=\"bar_on.png\"/></select>"
                      "<dvs><base file=\"gauge.png\" x=\"300\" y=\"200\"/></dvs>");
    run.WriteDataFile("scenario\\main.txt", vgtest::AdvHarness::Crlf("DVSOPEN\nSELECT V, \"a\", \"b\"\n"));
    RegisterAdvScriptEngine();
    run.main().advScript = g_EngineSeams.createScenarioEngine();
    ASSERT_TRUE(run.engine()->Initialize(g_DataFolder + "layout.xml"));
    run.RunFrames(3);

    auto* group = run.engine()->buttonControl.As<CSpriteButtonCtrl>();
    ASSERT_NE(group, nullptr);
    // The first choice at the first-choice place, the next one step on, both moved by the base.
    const int places[2][2] = {{100 + 20, 50 + 30}, {104 + 20, 110 + 30}};
    for (int i = 0; i < 2; ++i) {
        CButton* b = group->Button(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->x, float(places[i][0])) << i;
        EXPECT_EQ(b->y, float(places[i][1])) << i;
        EXPECT_EQ(b->GetWidth(), kBarWidth) << i;  // the layout's bar picture
    }
    EXPECT_EQ(group->Button(2), nullptr);
    // Built, the group puts the next choice back at the first-choice place.
    EXPECT_EQ(g_GameData->GetInt(gameblock::kSelectOffset), 100);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kSelectOffset + 4), 50);

    auto* gauge = dynamic_cast<CAdvVibeButton*>(run.engine()->widgets[kGaugeWidgetSlot].Get());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->x, 300.0f);
    EXPECT_EQ(gauge->y, 200.0f);
    EXPECT_EQ(gauge->sprite.GetWidth(), 144);  // the layout's gauge picture
}

// Button id 25 for ADDBUTTON and SETBUTTONPOSITION, -1 for ADDTEXTSELECT and 300 for ADDSELECT
// (299 is accepted above) each raise one box with the same report, make no screen and leave all 25
// button records without a picture.
TEST(ChoiceCommandTables, OutOfRangeIdsAreReportedAndNothingIsStored) {
    ChoiceScreens screens;
    for (const char* script : {"ADDBUTTON 25, 1, 2, \"pic.png\"\n", "ADDTEXTSELECT -1, \"t\"\n",
                               "ADDSELECT 300, \"e.png\"\n", "SETBUTTONPOSITION 25, 1, 2\n"}) {
        SCOPED_TRACE(script);
        plat::test::ClearMessageBoxes();
        g_choiceCalls.clear();
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(script)));
        run.RunFrames(1);
        const std::vector<std::string> boxes = EngineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("ボタンIDにその値は指定できません"), std::string::npos);
        EXPECT_TRUE(g_choiceCalls.empty());
        for (int i = 0; i < 25; ++i) EXPECT_EQ(g_GameData->GetButtonImage(i), "") << i;
    }
}

// Slot 3 reads back the place it was given; slot 40 lies past the last record and gives 0, 0.
TEST_F(ChoiceCommands, ButtonPositionsAreReadBackAndZeroPastTheLastRecord) {
    Start("ADDBUTTON 3, 70, 80, \"pic.png\"\nGETBUTTONPOSITION 3, X, Y\nGETBUTTONPOSITION 40, P, Q\n");
    Run(1);
    EXPECT_EQ(Var("X"), 70.0);
    EXPECT_EQ(Var("Y"), 80.0);
    EXPECT_EQ(Var("P"), 0.0);
    EXPECT_EQ(Var("Q"), 0.0);
}

// The autosave is written only with the setting on, no scene replay and the menu bars on; each of
// the other three cases breaks one condition. The slot path is taken before the frame runs, and a
// screenshot or thumbnail must appear exactly when the save does.
TEST(ChoiceCommandTables, TheAutosaveIsTakenOnlyWithTheSettingOnTheMenuOnAndNoSceneReplay) {
    ChoiceScreens screens;
    struct Case {
        uint8_t setting;
        uint8_t replay;
        bool menuOff;  // the menu bars switched off (ADVMENUOFF)
        bool saved;
    } cases[] = {{1, 0, false, true}, {0, 0, false, false}, {1, 1, false, false}, {1, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.setting) << int(c.replay) << c.menuOff);
        vgtest::AdvHarness run;
        Prepare(run);
        g_GlobalConfig->autoSave = c.setting;
        g_GlobalConfig->autoSaveNo = 7;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf("ADDBUTTON 0, 1, 2, \"pic.png\"\nGETBUTTON V\n")));
        ASSERT_TRUE(run.engine()->topMenu) << "the menu bars are made with the engine";
        run.engine()->topMenu->SetEnabled(!c.menuOff);
        run.engine()->sceneReplay = c.replay;
        const std::string slot = plat::ToDiskPath(g_SaveFolder + CGameData::SlotFileName(7));
        run.RunFrames(1);
        EXPECT_EQ(std::filesystem::exists(slot), c.saved) << slot;
        EXPECT_EQ(
            HasScreenshot() || std::filesystem::exists(plat::ToDiskPath(g_GameData->GetThumbnailPath(7))),
            c.saved);
    }
}

// Layers 5 and 9 hit the mouse, 12 does not; the click map waits past a still mouse and ends only
// when the icon picker in widget slot 19 reports a selection, then gives place, top layer hit, map
// region and icon index, and destroys the map.
TEST_F(ChoiceCommands, ClickMapWaitsForAPickAndTellsPlaceLayerColourAndIcon) {
    Start(
        "LAYER_LOAD 5, \"near\"\nLAYER_LOAD 9, \"near\"\nLAYER_LOAD 12, \"far\"\n"
        "SELECT_ICON_INIT\nSELECT_ICON_ADD 2, \"icon.png\", \"ヒント\"\n"
        "SELECT_MOUSECLICK \"mask.png\", 3, 4\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 0.0);
    auto* icons = h.engine()->widgets[19].As<RecordingIcons>();
    ASSERT_NE(icons, nullptr);
    plat::test::SetMouse(100, 240, 0);
    Run(2);
    EXPECT_EQ(Var("DONE"), 0.0);
    icons->selected = 6;
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    // y on a 480-line screen maps into the 960-line mask: 240 + 240 / 480 x 480.
    EXPECT_EQ(Var("_X"), 100.0);
    EXPECT_EQ(Var("_Y"), 480.0);
    EXPECT_EQ(Var("_LAYER"), 9.0);  // layers 5 and 9 both hit: the higher one
    EXPECT_EQ(Var("_COLOR"), 48010.0);
    EXPECT_EQ(Var("_SELECT"), 6.0);
    EXPECT_EQ(g_choiceCalls, (std::vector<std::string>{"icons cleared", "icon 2 icon.png ヒント",
                                                 "map 3,4 mask.png", "map gone"}));
}

// With no icon picker, a decide click ends the wait; no layer is loaded, so _LAYER is 0.
TEST_F(ChoiceCommands, ClickMapIsTakenByADecideClickWithoutAPicker) {
    Start("SELECT_MOUSECLICK\nDONE = 1\n");
    Run(2);
    EXPECT_EQ(Var("DONE"), 0.0);
    plat::test::SetMouse(30, 0, plat::MouseLeft);
    Run(1);  // the input reads the press at the end of the frame
    plat::test::SetMouse(30, 0, 0);
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("_X"), 30.0);
    EXPECT_EQ(Var("_LAYER"), 0.0);
    EXPECT_EQ(Var("_COLOR"), 3.0);  // the map made without a mask
}

// A number given as the picture, or a variable name given as the tip, each raises exactly one box
// with the same missing-file-name report as the LAYER_LOAD_PARTS case.
TEST(ChoiceCommandTables, IconAddWithoutAPictureOrTipReports) {
    ChoiceScreens screens;
    for (const char* script : {"SELECT_ICON_ADD 1, 5, \"t\"\n", "SELECT_ICON_ADD 1, \"p.png\", X\n"}) {
        SCOPED_TRACE(script);
        plat::test::ClearMessageBoxes();
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(script)));
        run.RunFrames(1);
        const std::vector<std::string> boxes = EngineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("ファイル名の指定がありません"), std::string::npos);
    }
}

}  // namespace
}  // namespace advcmd
