// The save/load slot screen and the settings screen on a headless game: the checked layout, which
// slots a page shows and how (data, autosave, empty, damaged), the page figure, a confirmation
// without a yes, the answers and the wait after a save, every settings control to its key, the
// character rows, a value label's pixels, the master volume while muted, a tab switch and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adv/screens/effects/transition.h"
#include "adv/screens/plain_dialog.h"
#include "adv/screens/slots/data_selector.h"
#include "adv/screens/slots/settings_screen.h"
#include "adv/script/layout_reader.h"
#include "core/base/folders.h"
#include "core/codec/container.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound_objects.h"
#include "media/sound/voice.h"
#include "tests/adv_screens/picture_fixture.h"
#include "tests/support/task_scan.h"

namespace {

using vgtest::PictureScreensTest;

TEST(SlotNumberFormat, OnlyOneIntegerConversionIsFilled) {
    struct Case {
        const char* format;
        int n;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"no%d.png", 7, true, "no7.png"},   {"no%03d.png", 7, true, "no007.png"},
        {"no%2d.png", 7, true, "no 7.png"}, {"100%%_%d.png", 12, true, "100%_12.png"},
        {"no%s.png", 7, false, ""},         {"no%d_%d.png", 7, false, ""},
        {"plain.png", 7, false, ""},        {"no%", 7, false, ""},
        {"no%999d.png", 7, false, ""},      {"no%x.png", 7, false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(FormatSlotNumber(c.format, c.n, out), c.ok) << c.format;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.format;
        }
    }
}

// The grid and the page count are held to the 100-slot table: no page count below 1, no slot past 100.
TEST(SlotScreenLayout, GridAndPagesStayInsideTheSlotTable) {
    struct Case {
        const char* attributes;
        int columns, rows, pages;
    };
    const Case cases[] = {
        {"column=\"2\" row=\"3\" pagemax=\"5\"", 2, 3, 5},
        {"column=\"2\" row=\"3\"", 2, 3, 1},  // no page count: one page
        {"column=\"2\" row=\"3\" pagemax=\"-4\"", 2, 3, 1},
        {"column=\"2\" row=\"3\" pagemax=\"40\"", 2, 3, 16},  // 16 pages of 6 fill 96 slots
        {"column=\"200\" row=\"200\" pagemax=\"3\"", 100, 1, 1},
        {"column=\"-1\" row=\"3\" pagemax=\"3\"", 0, 0, 3},  // nothing to show, nothing divided
    };
    for (const Case& c : cases) {
        CLayoutDocument doc;
        ASSERT_TRUE(doc.Parse(std::string("<s><save ") + c.attributes + "/></s>"));
        SlotScreenLayout layout;
        layout.Read(doc.Top("save"), nullptr);
        EXPECT_EQ(layout.columns, c.columns) << c.attributes;
        EXPECT_EQ(layout.rows, c.rows) << c.attributes;
        EXPECT_EQ(layout.pages, c.pages) << c.attributes;
        EXPECT_LE(layout.pages * layout.SlotsPerPage(), SlotScreenLayout::kMaxSlots) << c.attributes;
    }
}

constexpr int kPanelW = 100, kPanelH = 50, kAutosaveH = 60;

class SlotScreen : public PictureScreensTest {
protected:
    // A "save" and a "load" element (2 x 3 panels of 100 x 50 from (20, 20), 10 pages) and the
    // confirmations; the save dialog names the buttons given.
    void SetUp() override {
        PictureScreensTest::SetUp();
        const std::string panels =
            "x=\"0\" y=\"0\" itemx=\"20\" itemy=\"20\" stepx=\"120\" stepy=\"60\" column=\"2\" row=\"3\" "
            "pagemax=\"10\"><empty file=\"empty.png\"/><data file=\"data.png\" over=\"over.png\"/>"
            "<autosave file=\"auto.png\"/><dustbox x=\"80\" y=\"2\" file=\"dust.png\"/>"
            "<datefont x=\"2\" y=\"2\" size=\"10\" color=\"#FFFFFF\"/>";
        layout_ =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
            "<messagewindow file=\"win.png\" x=\"40\" y=\"300\"/>\n"
            "<save " +
            panels + "</save>\n<load " + panels +
            "</load>\n"
            "<dialog><save file=\"dlg.png\" x=\"200\" y=\"200\">SAVEBUTTONS</save>"
            "<load file=\"dlg.png\" x=\"200\" y=\"200\"><yes x=\"10\" y=\"10\" normal=\"yes.png\"/>"
            "<no x=\"60\" y=\"10\" normal=\"no.png\"/></load></dialog>\n</system>\n";
    }
    void StartWith(const std::string& saveButtons) {
        std::string layout = layout_;
        layout.replace(layout.find("SAVEBUTTONS"), 11, saveButtons);
        Start(layout);
        Solid("empty.png", kPanelW, kPanelH, 0xFF404040u);
        Solid("data.png", kPanelW, kPanelH, 0xFF2040A0u);
        Solid("over.png", kPanelW, kPanelH, 0x40FFFFFFu);
        Solid("auto.png", kPanelW, kAutosaveH, 0xFF20A040u);
        Solid("dust.png", 10, 10, 0xFFC03030u);
        Solid("dlg.png", 120, 60, 0xFF303050u);
        Solid("yes.png", 40, 20, 0xFF30A030u);
        Solid("no.png", 40, 20, 0xFFA03030u);
    }
    static std::string SlotDisk(int n) { return plat::ToDiskPath(g_SaveFolder + CGameData::SlotFileName(n)); }
    // Slot n written by the game's own writer.
    void Save(int n) { ASSERT_TRUE(g_GameData->SaveSlotWithoutReplay(n)) << n; }

    std::string layout_;
};

// Page 1 of 2 x 3 shows slots 7 to 12: 7 with data (and its delete button), 9 damaged and 8 without
// a file as empty panels; page 7 ends with slot 48, the autosave slot, in the autosave pictures. A
// page out of the layout's range from the settings file is held to it.
TEST_F(SlotScreen, PagesShowTheirSlotsByKind) {
    StartWith("");
    Save(7);
    Save(48);
    vgtest::WriteBytes(SlotDisk(9), std::string("vlz\0\0\0\0\0", 8) + std::string(40, '\x7F'));
    g_GlobalConfig->gameDataPage = 1;
    auto* screen = new CGameDataSelector("load");
    h.RunFrames(1);
    for (int n = 1; n <= SlotScreenLayout::kMaxSlots; ++n)
        EXPECT_EQ(screen->Panel(n) != nullptr, n >= 7 && n <= 12) << n;
    ASSERT_NE(screen->Panel(7), nullptr);
    EXPECT_TRUE(screen->Panel(7)->hasData);
    EXPECT_TRUE(screen->Panel(7)->deleteShown);
    for (int n : {8, 9}) {
        ASSERT_NE(screen->Panel(n), nullptr);
        EXPECT_FALSE(screen->Panel(n)->hasData) << n;
        EXPECT_FALSE(screen->Panel(n)->deleteShown) << n;
    }
    screen->page = 7;
    screen->BuildPage(7, false);
    ASSERT_NE(screen->Panel(48), nullptr);
    EXPECT_TRUE(screen->Panel(48)->hasData);
    EXPECT_EQ(screen->Panel(48)->panel->height, kAutosaveH);
    EXPECT_EQ(screen->Panel(43)->panel->height, kPanelH);
    delete screen;
    EXPECT_EQ(g_GlobalConfig->gameDataPage, 7) << "the page is kept for the next time";
    EXPECT_FALSE(h.main().modal);

    for (const auto& [stored, shown] : {std::pair{999, 9}, std::pair{-5, 0}, std::pair{3, 3}}) {
        g_GlobalConfig->gameDataPage = stored;
        auto* s = new CGameDataSelector("save");
        EXPECT_EQ(s->page, shown) << stored;
        const int first = shown * 6 + 1;
        EXPECT_NE(s->Panel(first), nullptr) << stored;
        delete s;
    }
}

// A confirmation whose layout names no yes: its only button is "no", the first added, and
// answering it must not overwrite the slot. The screen keeps the modal state meanwhile.
TEST_F(SlotScreen, AConfirmationWithoutYesNeverConfirms) {
    StartWith("<no x=\"60\" y=\"10\" normal=\"no.png\"/>");
    auto* screen = new CGameDataSelector("save");
    const TaskHandle handle = screen->Handle();
    h.RunFrames(70);  // slid in
    Click(20 + kPanelW / 2, 20 + kPanelH / 2);
    h.RunFrames(1);
    ASSERT_TRUE(h.main().dialogOpen) << "the save question is up";
    h.RunFrames(40);
    Click(200 + 60 + 20, 200 + 10 + 10);  // its one button
    h.RunFrames(40);
    EXPECT_FALSE(h.main().dialogOpen);
    EXPECT_FALSE(std::filesystem::exists(SlotDisk(1))) << "no was not taken for yes";
    EXPECT_TRUE(h.main().modal) << "the screen still holds the game";
    ASSERT_NE(handle.Get(), nullptr);
    delete screen;
}

// A "no" leaves every slot alone, and the next question asked acts on its own slot only; after a
// confirmed save the page is rebuilt and input waits 30 frames, so a click at once asks nothing.
TEST_F(SlotScreen, AnswersActOnTheSlotAskedAndInputWaitsAfterASave) {
    StartWith("<yes x=\"10\" y=\"10\" normal=\"yes.png\"/><no x=\"60\" y=\"10\" normal=\"no.png\"/>");
    auto* screen = new CGameDataSelector("save");
    h.RunFrames(70);
    const auto ask = [&](int panelX, int panelY) {
        Click(panelX + kPanelW / 2, panelY + kPanelH / 2);
        h.RunFrames(1);
        const bool asked = h.main().dialogOpen;
        if (asked) h.RunFrames(40);  // slid in
        return asked;
    };
    const int yes = 200 + 10 + 20, no = 200 + 60 + 20, buttonsY = 200 + 10 + 10;
    ASSERT_TRUE(ask(20, 20));  // slot 1
    Click(no, buttonsY);
    h.RunFrames(40);
    EXPECT_FALSE(h.main().dialogOpen);
    EXPECT_FALSE(std::filesystem::exists(SlotDisk(1)));
    ASSERT_TRUE(ask(140, 20));  // slot 2
    Click(yes, buttonsY);
    h.RunFrames(40);
    EXPECT_TRUE(std::filesystem::exists(SlotDisk(2)));
    EXPECT_FALSE(std::filesystem::exists(SlotDisk(1))) << "the earlier no stays a no";
    ASSERT_NE(screen->Panel(2), nullptr);
    EXPECT_TRUE(screen->Panel(2)->hasData) << "the page shows the new save";
    EXPECT_TRUE(h.main().modal);

    // The answer is taken at once and the page rebuilt; input then waits 30 frames, so a click
    // right after the save asks nothing, and one after the wait does.
    ASSERT_TRUE(ask(20, 20));  // slot 1
    Click(yes, buttonsY);
    h.RunFrames(2);
    ASSERT_TRUE(std::filesystem::exists(SlotDisk(1)));
    EXPECT_FALSE(ask(20, 80)) << "slot 3, within the wait";
    h.RunFrames(30);
    EXPECT_TRUE(ask(20, 80)) << "slot 3, after it";
    Click(no, buttonsY);
    h.RunFrames(40);
    EXPECT_FALSE(std::filesystem::exists(SlotDisk(3)));
    delete screen;
}

// The slide in (60 frames, decelerating; offsets worked out by hand for a 640-wide screen), left
// past the first page's row going to the last page and right past the last page's row to the
// first, a second cancel not restarting the slide out, and the end: the screen gone, the page
// kept, the game no longer modal.
TEST_F(SlotScreen, SlidesTurnsPagesWithWrapAndClosesOnce) {
    StartWith("");
    g_GlobalConfig->gameDataPage = 0;
    auto* screen = new CGameDataSelector("load");
    const TaskHandle handle = screen->Handle();
    const std::pair<int, float> slideIn[] = {{1, 619.0164f}, {29, 173.4645f}, {30, 162.6230f}, {60, 0.0f}};
    int ran = 0;
    for (const auto& [t, offset] : slideIn) {
        h.RunFrames(t - ran);
        ran = t;
        EXPECT_NEAR(screen->slideOffset, offset, 0.01f) << t;
    }
    const auto press = [&](int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    };
    press(plat::key::Up);  // the first press shows the keys' focus on the first panel
    EXPECT_EQ(screen->page, 0);
    press(plat::key::Left);
    EXPECT_EQ(screen->page, 9);
    EXPECT_NE(screen->Panel(55), nullptr);
    press(plat::key::Left);
    press(plat::key::Left);
    EXPECT_EQ(screen->page, 8);
    press(plat::key::Right);
    press(plat::key::Right);
    press(plat::key::Right);
    EXPECT_EQ(screen->page, 0);
    EXPECT_NE(screen->Panel(1), nullptr);
    press(plat::key::X);  // cancel
    EXPECT_EQ(screen->phase, 1);
    const int counter = screen->frameCounter;
    press(plat::key::X);
    EXPECT_EQ(screen->frameCounter, counter + 2) << "the slide out goes on";
    h.RunFrames(30);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(g_GlobalConfig->gameDataPage, 0);
    EXPECT_FALSE(h.main().modal);
}

// The confirmation by keys and pad alone: the screen's own page buttons hold still while it is up
// (else they would take the decide press first), so down lights yes and decide confirms; cancel
// (Escape, the right button, the pad) answers no and leaves the screen up. A choice the screen
// holds under it stays held after each answer.
// By keys alone the first press lights the first panel, right the next, and decide asks about the
// lit panel whatever the pointer rests on; a question asked while the screen slides in lets the
// slide finish (the screen's left and its buttons in place) while it waits for its answer.
TEST_F(SlotScreen, KeysChooseAPanelAndAQuestionDuringTheSlideLetsItFinish) {
    StartWith("<yes x=\"10\" y=\"10\" normal=\"yes.png\"/><no x=\"60\" y=\"10\" normal=\"no.png\"/>");
    g_GlobalConfig->gameDataPage = 0;
    auto* screen = new CGameDataSelector("save");
    const auto tap = [this](int k) {
        plat::test::SetKey(k, true);
        h.RunFrames(1);
        plat::test::SetKey(k, false);
        h.RunFrames(1);
    };
    plat::test::SetMouse(20 + kPanelW / 2, 20 + kPanelH / 2, 0);  // resting where the first panel comes
    h.RunFrames(12);
    ASSERT_GT(screen->slideOffset, 100.0f) << "still sliding in";
    tap(plat::key::Right);  // shows the focus on the first panel
    ASSERT_NE(screen->Panel(1), nullptr);
    EXPECT_EQ(screen->Panel(1)->keyLit, 1);
    tap(plat::key::Right);
    EXPECT_EQ(screen->Panel(1)->keyLit, 0);
    ASSERT_NE(screen->Panel(2), nullptr);
    EXPECT_EQ(screen->Panel(2)->keyLit, 1);
    tap(plat::key::Z);
    h.RunFrames(1);
    ASSERT_TRUE(h.main().dialogOpen) << "the question for slot 2";
    EXPECT_EQ(screen->pendingSlot, 2);
    EXPECT_GT(screen->slideOffset, 0.0f);
    h.RunFrames(60);
    EXPECT_TRUE(h.main().dialogOpen) << "unanswered";
    EXPECT_FLOAT_EQ(screen->slideOffset, 0.0f) << "the slide went on to its place";
    EXPECT_FLOAT_EQ(screen->Buttons()->positionX, screen->OriginX());
    tap(plat::key::X);  // no
    h.RunFrames(40);
    EXPECT_FALSE(h.main().dialogOpen);
    EXPECT_FALSE(std::filesystem::exists(SlotDisk(2)));
    delete screen;
}

TEST_F(SlotScreen, TheConfirmationAnswersByKeysAndPadAndCancelMeansNo) {
    StartWith("<yes x=\"10\" y=\"10\" normal=\"yes.png\"/><no x=\"60\" y=\"10\" normal=\"no.png\"/>");
    layout_.clear();
    auto* choice = new CSpriteButtonCtrl(false);
    choice->AddButton(0, "yes.png", "", 300, 400, true);
    h.engine()->buttonControl = choice->Handle();
    g_GlobalConfig->gameDataPage = 0;
    auto* screen = new CGameDataSelector("save");
    const TaskHandle handle = screen->Handle();
    // The page buttons named in the layout are none here; the screen's group still runs and has
    // the keyboard focus, as a game's with its buttons would.
    screen->Buttons()->AddButton(CGameDataSelector::kPrevButton, "no.png", "", 500, 20, true);
    h.RunFrames(70);
    ASSERT_EQ(choice->frozen, 1);
    const auto tap = [this](const std::function<void(bool)>& hold) {
        hold(true);
        h.RunFrames(1);
        hold(false);
        h.RunFrames(1);
    };
    const auto key = [&](int k) { tap([k](bool on) { plat::test::SetKey(k, on); }); };
    struct Case {
        const char* name;
        int panelX, panelY, slot;
        std::function<void()> answer;
        bool saved;
    };
    plat::test::SetPadConnected(true);
    // The first press shows the focus on no, the answer that loses nothing; left brings yes.
    const Case cases[] = {
        {"down and Z: no", 20, 20, 1,
         [&] {
             key(plat::key::Down);
             key(plat::key::Z);
         },
         false},
        {"down, left and Return", 140, 20, 2,
         [&] {
             key(plat::key::Down);
             key(plat::key::Left);
             key(plat::key::Return);
         },
         true},
        {"pad down, left and decide", 20, 80, 3,
         [&] {
             tap([](bool on) { plat::test::SetPadDirections(on ? plat::pad::Down : 0); });
             tap([](bool on) { plat::test::SetPadDirections(on ? plat::pad::Left : 0); });
             tap([](bool on) { plat::test::SetPadButton(1, on); });
         },
         true},
        {"Escape", 140, 80, 4, [&] { key(plat::key::Escape); }, false},
        {"right button", 20, 140, 5,
         [&] {
             plat::test::SetMouse(600, 460, plat::MouseRight);
             h.RunFrames(1);
             plat::test::SetMouse(600, 460, 0);
             h.RunFrames(1);
         },
         false},
        {"pad cancel", 140, 140, 6, [&] { tap([](bool on) { plat::test::SetPadButton(2, on); }); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(c.panelX + kPanelW / 2, c.panelY + kPanelH / 2);
        h.RunFrames(1);
        ASSERT_TRUE(h.main().dialogOpen) << "the question is up";
        h.RunFrames(40);  // slid in
        c.answer();
        h.RunFrames(40);
        EXPECT_FALSE(h.main().dialogOpen) << "answered";
        EXPECT_EQ(std::filesystem::exists(SlotDisk(c.slot)), c.saved);
        ASSERT_NE(handle.Get(), nullptr) << "the screen stays up";
        EXPECT_EQ(screen->phase, 0);
        EXPECT_EQ(screen->page, 0) << "its page button took no key";
        EXPECT_EQ(choice->frozen, 1) << "the choice under the screen stays held";
        ReleaseInput();
        h.RunFrames(40);
    }
    delete screen;
    EXPECT_EQ(choice->frozen, 0);
    delete choice;
}

// The grid by keys alone: up and down go between its rows (the same column, never to another
// page), left and right along a row over a panel's delete button (the stop after its panel) and on
// past the row's end to the next page, whose panels show one by one while the screen goes on
// reading every press (a turn runs no frames of its own). Decide on a delete button asks, on いいえ
// first: いいえ keeps the slot, はい deletes it and the focus stays on its panel.
TEST_F(SlotScreen, TheKeysWalkTheGridAndDeleteASlotAndAPageTurnKeepsEveryPress) {
    const size_t from = layout_.find("<dialog>"), to = layout_.find("</dialog>") + 9;
    layout_.replace(from, to - from, "SAVEBUTTONS");  // the engine's own question asks
    StartWith("");
    Save(1);
    Save(4);
    g_GlobalConfig->gameDataPage = 0;
    auto* screen = new CGameDataSelector("load");
    h.RunFrames(70);
    const auto tap = [this](int k) {
        plat::test::SetKey(k, true);
        h.RunFrames(1);
        plat::test::SetKey(k, false);
        h.RunFrames(1);
    };
    // The slot and the stop the focus stands on: the panel (0) or its delete button (1).
    const auto at = [&]() -> std::pair<int, int> {
        for (int n = 1; n <= SlotScreenLayout::kMaxSlots; ++n)
            if (CGameDataSelectorSub* p = screen->Panel(n); p && (p->keyLit || p->deleteLit))
                return {n, p->deleteLit};
        return {0, 0};
    };
    using Stop = std::pair<int, int>;
    const struct {
        int key;
        Stop after;
    } walk[] = {
        {plat::key::Down, {1, 0}},  // the first press shows the focus
        {plat::key::Down, {3, 0}},  {plat::key::Down, {5, 0}},  {plat::key::Down, {5, 0}},
        {plat::key::Up, {3, 0}},    {plat::key::Right, {4, 0}}, {plat::key::Right, {4, 1}},
        {plat::key::Up, {2, 0}},    {plat::key::Left, {1, 1}},  {plat::key::Left, {1, 0}},
        {plat::key::Right, {1, 1}},
    };
    for (const auto& step : walk) {
        tap(step.key);
        EXPECT_EQ(at(), step.after) << "after key " << step.key;
        EXPECT_EQ(screen->page, 0);
    }
    tap(plat::key::Z);
    h.RunFrames(1);
    ASSERT_EQ(vgtest::CountTasks<CAdvPlainDialog>(), 1);
    EXPECT_EQ(vgtest::FirstTask<CAdvPlainDialog>()->question.sourceText, "このデータを削除しますか？");
    h.RunFrames(20);
    tap(plat::key::Z);  // いいえ
    h.RunFrames(40);
    EXPECT_EQ(vgtest::CountTasks<CAdvPlainDialog>(), 0);
    EXPECT_TRUE(std::filesystem::exists(SlotDisk(1)));
    EXPECT_EQ(at(), Stop(1, 1));
    tap(plat::key::Z);
    h.RunFrames(20);
    tap(plat::key::Left);  // はい
    tap(plat::key::Z);
    h.RunFrames(40);
    EXPECT_FALSE(std::filesystem::exists(SlotDisk(1))) << "deleted by keys alone";
    ASSERT_NE(screen->Panel(1), nullptr);
    EXPECT_FALSE(screen->Panel(1)->deleteShown);
    h.RunFrames(1);
    EXPECT_EQ(at(), Stop(1, 0)) << "the focus stays on the emptied panel";
    EXPECT_TRUE(std::filesystem::exists(SlotDisk(4)));

    // Past the row's end: the next page at once, its panels one by one, every press read.
    tap(plat::key::Right);
    const int32_t frame = h.main().frameCount;
    plat::test::SetKey(plat::key::Right, true);
    h.RunFrames(1);
    EXPECT_EQ(h.main().frameCount, frame + 1) << "the turn ran no frames of its own";
    EXPECT_EQ(screen->page, 1);
    EXPECT_EQ(at(), Stop(7, 0));
    EXPECT_GT(screen->Panel(12)->hiddenFor, screen->Panel(7)->hiddenFor) << "one by one";
    plat::test::SetKey(plat::key::Right, false);
    h.RunFrames(1);
    tap(plat::key::Right);  // at once: not lost while the page comes
    EXPECT_EQ(at(), Stop(8, 0));
    tap(plat::key::Right);
    EXPECT_EQ(screen->page, 2);
    tap(plat::key::Left);
    EXPECT_EQ(screen->page, 1);
    EXPECT_EQ(at(), Stop(8, 0)) << "back at the row's near end";
    delete screen;
}

// A layout without the slot screens' questions (no `dialog` element, as the guide's own steps):
// a click on a slot asks the engine's plain はい/いいえ question instead of doing nothing, and each
// question is answered by the mouse, the keys or the pad: save, overwrite, delete, and load with
// いいえ then はい (a load closes the screen). Between questions the screen holds the game.
TEST_F(SlotScreen, WithoutQuestionPicturesThePlainQuestionAsksEveryAction) {
    const size_t from = layout_.find("<dialog>"), to = layout_.find("</dialog>") + 9;
    layout_.replace(from, to - from, "SAVEBUTTONS");
    StartWith("");
    Save(3);
    Save(5);
    g_GlobalConfig->gameDataPage = 0;
    const auto tap = [this](const std::function<void(bool)>& hold) {
        hold(true);
        h.RunFrames(1);
        hold(false);
        h.RunFrames(1);
    };
    const auto key = [&](int k) { tap([k](bool on) { plat::test::SetKey(k, on); }); };
    const auto yesByMouse = [&] {
        CAdvPlainDialog* q = vgtest::FirstTask<CAdvPlainDialog>();
        Click(q->Left() + CAdvPlainDialog::kButtonX[0] + 30, q->Top() + CAdvPlainDialog::kButtonY + 10);
    };
    // After the click the first press only shows the focus, on いいえ; the second goes to はい.
    const auto yesByKeys = [&] {
        key(plat::key::Left);
        key(plat::key::Left);
        key(plat::key::Z);
    };
    const auto yesByPad = [&] {
        tap([](bool on) { plat::test::SetPadDirections(on ? plat::pad::Left : 0); });
        tap([](bool on) { plat::test::SetPadDirections(on ? plat::pad::Left : 0); });
        tap([](bool on) { plat::test::SetPadButton(1, on); });
    };
    const auto noByEscape = [&] { key(plat::key::Escape); };
    plat::test::SetPadConnected(true);
    struct Case {
        const char* mode;
        int x, y;  // where the click lands: a panel or its delete button
        const char* question;
        std::function<void()> answer;
        int slot;
        bool fileAfter;
        bool screenStays;
    };
    const Case cases[] = {
        {"save", 20 + kPanelW / 2, 20 + kPanelH / 2, "ここにセーブしますか？", yesByMouse, 1, true, true},
        {"save", 20 + kPanelW / 2, 80 + kPanelH / 2, "上書きしてセーブしますか？", yesByKeys, 3, true, true},
        {"save", 20 + 80 + 5, 140 + 2 + 5, "このデータを削除しますか？", yesByPad, 5, false, true},
        {"load", 20 + kPanelW / 2, 80 + kPanelH / 2, "このデータをロードしますか？", noByEscape, 3, true,
         true},
        {"load", 20 + kPanelW / 2, 80 + kPanelH / 2, "このデータをロードしますか？", yesByKeys, 3, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.question);
        auto* screen = new CGameDataSelector(c.mode);
        const TaskHandle handle = screen->Handle();
        h.RunFrames(70);
        Click(c.x, c.y);
        h.RunFrames(1);
        ASSERT_EQ(vgtest::CountTasks<CAdvPlainDialog>(), 1) << "the engine asks";
        EXPECT_EQ(vgtest::FirstTask<CAdvPlainDialog>()->question.sourceText, c.question);
        EXPECT_TRUE(h.main().dialogOpen);
        h.RunFrames(20);
        c.answer();
        h.RunFrames(40);
        EXPECT_EQ(vgtest::CountTasks<CAdvPlainDialog>(), 0) << "answered";
        EXPECT_EQ(std::filesystem::exists(SlotDisk(c.slot)), c.fileAfter);
        EXPECT_EQ(handle.Get() != nullptr, c.screenStays);
        if (c.screenStays) {
            EXPECT_TRUE(h.main().modal) << "the screen still holds the game";
            EXPECT_EQ(screen->phase, 0);
            if (c.fileAfter) {
                EXPECT_TRUE(screen->Panel(c.slot)->hasData);
            }
            delete screen;
        }
        ReleaseInput();
        h.RunFrames(40);
    }
}

// A load the engine refuses (a slot whose head reads but whose record is damaged): the refusal box
// says so, and the screen stays up with its page, the message window and its name plate as they
// were; the player can choose again or leave.
TEST_F(SlotScreen, ARefusedLoadKeepsTheScreenThePageAndTheNamePlate) {
    StartWith("");
    Save(7);
    {
        const std::string path = g_SaveFolder + CGameData::SlotFileName(7);
        ContainerRead read = LoadContainerFile(path, gameblock::kSize);
        ASSERT_TRUE(read.ok()) << read.error;
        std::vector<uint8_t> block = read.record;
        std::fill(block.begin() + gameblock::kSymbols, block.begin() + gameblock::kStackDepths, 0);
        ASSERT_EQ(WriteContainerFile(path, block.data(), block.size()), 0);
        std::filesystem::remove(SlotDisk(7) + ".bak");
    }
    CAdvText& w = Window();
    w.SetNameImage("name.png");
    w.Open();
    h.RunFrames(40);
    ASSERT_NE(w.namePicture, nullptr);
    g_GlobalConfig->gameDataPage = 1;
    auto* screen = new CGameDataSelector("load");
    const TaskHandle handle = screen->Handle();
    h.RunFrames(70);
    ASSERT_NE(screen->Panel(7), nullptr);
    ASSERT_TRUE(screen->Panel(7)->hasData) << "its head reads";
    const int windowState = w.state;
    const size_t boxes = plat::test::MessageBoxes().size();
    Click(20 + kPanelW / 2, 20 + kPanelH / 2);
    h.RunFrames(41);
    ASSERT_TRUE(h.main().dialogOpen);
    Click(200 + 10 + 20, 200 + 10 + 10);  // yes
    h.RunFrames(40);
    const auto shown = plat::test::MessageBoxes();
    ASSERT_EQ(shown.size(), boxes + 1);
    EXPECT_NE(shown.back().text.find("読み込めませんでした"), std::string::npos);
    ASSERT_NE(handle.Get(), nullptr) << "the screen stays up";
    EXPECT_EQ(screen->phase, 0);
    EXPECT_EQ(screen->page, 1);
    EXPECT_NE(screen->Panel(7), nullptr);
    EXPECT_TRUE(h.main().modal);
    EXPECT_EQ(w.state, windowState) << "the window was not opened again";
    EXPECT_NE(w.namePicture, nullptr) << "the name plate stays";

    // The screen still answers: cancel slides it out and the window comes back with its plate.
    plat::test::SetKey(plat::key::Escape, true);
    h.RunFrames(1);
    plat::test::SetKey(plat::key::Escape, false);
    h.RunFrames(40);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_NE(w.namePicture, nullptr);
}

// A page turned by the keys or the next button plays the dialog click, not the system click.
TEST_F(SlotScreen, APageTurnPlaysTheDialogClick) {
    StartWith("");
    CAdvScript* engine = h.engine();
    constexpr size_t kSystemClick = 1, kDialogClick = 13;
    for (size_t i : {kSystemClick, kDialogClick}) {
        Wav("se\\click" + std::to_string(i) + ".wav");
        ASSERT_TRUE(engine->systemSounds[i].Load("se\\click" + std::to_string(i) + ".wav"));
    }
    g_GlobalConfig->gameDataPage = 0;
    auto* screen = new CGameDataSelector("load");
    h.RunFrames(70);
    const auto press = [&](int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    };
    press(plat::key::Down);   // the first press shows the keys' focus
    press(plat::key::Right);  // to the row's second panel
    EXPECT_EQ(screen->page, 0);
    Heard(engine->systemSounds[kDialogClick]);
    press(plat::key::Right);  // past the row's end
    EXPECT_EQ(screen->page, 1);
    EXPECT_TRUE(Heard(engine->systemSounds[kDialogClick]));
    EXPECT_FALSE(Heard(engine->systemSounds[kSystemClick]));
    delete screen;
}

// The layout's page figure shows the page on the screen, in its place, size and colour: its pixels
// are those of "1 / 10" drawn alone there, then "2 / 10" after the next button, "10 / 10" after
// the keys wrap back past the first page. A layout without it draws nothing there.
TEST_F(SlotScreen, ThePageFigureFollowsThePage) {
    constexpr int kX = 300, kY = 400, kW = 110, kH = 34;  // the figure's place on the screen
    const std::string figure = "<pagefont x=\"" + std::to_string(kX) + "\" y=\"" + std::to_string(kY) +
                               "\" size=\"20\" color=\"#FFFF00\"/>";
    const std::string common = "<base file=\"base.png\"/><next x=\"500\" y=\"400\" file=\"next.png\"/>";
    layout_.replace(layout_.find("</load>"), 7, common + figure + "</load>");
    layout_.replace(layout_.find("</save>"), 7, common + "</save>");
    StartWith("");
    Solid("base.png", 640, 480, 0xFF101010u);
    Solid("next.png", 60, 30, 0xFF3060A0u);
    const auto ink = [&] {
        std::vector<uint32_t> px;
        for (int y = kY - 4; y < kY + kH; ++y)
            for (int x = kX - 4; x < kX + kW; ++x) px.push_back(Pixel(x, y));
        return px;
    };
    const auto alone = [&](const std::string& text) {
        ClearScreen(0x101010);
        if (!text.empty()) {
            CText t;
            t.SetFontSize(20);
            t.SetColor(0xFFFF00);
            t.ApplyFont();
            t.SetText(text);
            t.Draw(float(kX), float(kY), 1.0f);
        }
        return ink();
    };
    const auto press = [&](int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    };
    g_GlobalConfig->gameDataPage = 0;

    auto* plain = new CGameDataSelector("save");  // the same screen without the figure
    h.RunFrames(70);
    EXPECT_EQ(plain->PageFigureText(), "");
    EXPECT_EQ(ink(), alone("")) << "nothing is drawn where a figure would stand";
    delete plain;

    auto* screen = new CGameDataSelector("load");
    h.RunFrames(70);  // slid in
    EXPECT_EQ(screen->PageFigureText(), "1 / 10");
    const std::vector<uint32_t> first = ink();
    EXPECT_EQ(first, alone("1 / 10"));
    EXPECT_NE(std::count(first.begin(), first.end(), 0xFFFF00u), 0) << "the figure has ink";

    Click(500 + 30, 400 + 15);  // the next button
    h.RunFrames(20);
    EXPECT_EQ(screen->page, 1);
    EXPECT_EQ(screen->PageFigureText(), "2 / 10");
    const std::vector<uint32_t> second = ink();
    EXPECT_EQ(second, alone("2 / 10"));
    EXPECT_NE(second, first);

    h.RunFrames(20);       // the button's decision holds the input for 30 frames
    press(plat::key::Up);  // the first press shows the keys' focus
    press(plat::key::Left);
    press(plat::key::Left);
    press(plat::key::Left);  // past the first page's row to the last page
    h.RunFrames(20);
    EXPECT_EQ(screen->page, 9);
    EXPECT_EQ(screen->PageFigureText(), "10 / 10");
    EXPECT_EQ(ink(), alone("10 / 10"));
    delete screen;
}

class SettingsScreen : public PictureScreensTest {
protected:
    // A page "mainconfig" listing every button and slider of ids 1..62 and the master slider
    // (one picture for all), and a page "soundconfig" with a back button.
    void StartPages() {
        // Each element once, holding all of its controls.
        std::map<std::string, std::string> children;
        std::string page;
        for (int id = 0; id <= 62; ++id) {
            const std::string path = CSetting2::ControlPath(id);
            if (path.empty()) continue;
            const size_t slash = path.find('/');
            const std::string element = path.substr(0, slash);
            const std::string control =
                "x=\"" + std::to_string(10 + (id % 8) * 70) + "\" y=\"" + std::to_string(20 + (id / 8) * 40) +
                "\" file=\"" + (CSetting2::IsSlider(id) ? "track.png" : "button.png") + "\" over=\"" +
                (CSetting2::IsSlider(id) ? "knob.png" : "lit.png") + "\"";
            if (slash == std::string::npos)
                page += "<" + element + " " + control + "/>";
            else
                children[element] += "<" + path.substr(slash + 1) + " " + control + "/>";
        }
        for (const auto& [element, inside] : children)
            page += "<" + element + ">" + inside + "</" + element + ">";
        Start(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
            "<messagewindow file=\"win.png\" x=\"40\" y=\"300\"/>\n<mainconfig base=\"base.png\">" +
            page +
            "</mainconfig>\n<soundconfig base=\"base.png\"><back x=\"10\" y=\"10\" file=\"button.png\"/>"
            "</soundconfig>\n</system>\n");
        Solid("base.png", 640, 480, 0xFF101010u);
        Solid("button.png", 60, 30, 0xFF304050u);
        Solid("lit.png", 60, 30, 0xFF6080A0u);
        Solid("track.png", 60, 10, 0xFF404040u);
        Solid("knob.png", 10, 10, 0xFFE0E000u);
    }
    // The right mouse button (cancel) down for a frame and up for one.
    void PressCancel() {
        plat::test::SetMouse(100, 100, 2);
        h.RunFrames(1);
        plat::test::SetMouse(100, 100, 0);
        h.RunFrames(1);
    }
    // One update of the page with the control reporting `id` decided.
    static void Decide(CSetting2& s, int id) {
        s.Buttons()->decided = id;
        s.Update();
    }
    // The key as the settings file holds it after a save.
    static int32_t Saved(const char* section, const char* key) {
        g_GlobalConfig->Save();
        int32_t v = -12345;
        g_GlobalConfig->ini().GetInt(section, key, v);
        return v;
    }
};

// Every button of the page to its settings key (read back from the written settings file), with
// its lit state; every slider writes its key, read back quantised.
TEST_F(SettingsScreen, EveryControlSetsItsKey) {
    StartPages();
    auto* s = new CSetting2(false, false, "mainconfig");
    CGlobalConfig& c = *g_GlobalConfig;
    struct Case {
        int id;
        const char* section;
        const char* key;
        int32_t value;
    };
    const Case buttons[] = {
        {1, "TEXT", "DRAMATICMODE", 1},     {2, "TEXT", "DRAMATICMODE", 0},
        {3, "TEXT", "SKIPMODE", 1},         {4, "TEXT", "SKIPMODE", 0},
        {8, "SYSTEM", "USER01", 1},         {9, "SYSTEM", "USER01", 0},
        {12, "TEXT", "FONTTYPE", 1},        {12, "TEXT", "FONTTYPE", 0},
        {13, "TEXT", "FONTTYPE", 1},        {13, "TEXT", "FONTTYPE", 0},
        {21, "SYSTEM", "AUTOSAVE", 1},      {22, "SYSTEM", "AUTOSAVE", 0},
        {23, "SYSTEM", "DIALOGCHECK", 1},   {24, "SYSTEM", "DIALOGCHECK", 0},
        {25, "BGM", "AUTOFADE", 1},         {26, "BGM", "AUTOFADE", 0},
        {27, "VOICE", "KEEP", 1},           {28, "VOICE", "KEEP", 0},
        {29, "SYSTEM", "EFFECTMODE", 3},    {30, "SYSTEM", "EFFECTMODE", 1},
        {32, "SYSTEM", "NETWORK", 0},       {31, "SYSTEM", "NETWORK", 1},
        {33, "PAD", "ENABLE", 1},           {34, "PAD", "ENABLE", 0},
        {35, "SYSTEM", "UPLOAD", 1},        {36, "SYSTEM", "UPLOAD", 0},
        {37, "SYSTEM", "AERO", 0},          {38, "SYSTEM", "AERO", 1},
        {39, "TEXT", "STORYSKIP", 1},       {40, "TEXT", "STORYSKIP", 0},
        {42, "PAD", "SHOTBUTTON", 32},      {48, "PAD", "BOMBBUTTON", 128},
        {49, "PAD", "RAPIDSHOTBUTTON", 16}, {55, "PAD", "SKIPBUTTON", 64},
        {6, "SYSTEM", "WINDOW", 1},         {5, "SYSTEM", "WINDOW", 0},
    };
    for (const Case& b : buttons) {
        Decide(*s, b.id);
        EXPECT_EQ(Saved(b.section, b.key), b.value) << b.id;
        s->Buttons()->decided = -1;
        s->Update();  // the lit flags follow the key
        const CButton* button = s->Buttons()->Button(b.id);
        ASSERT_NE(button, nullptr) << b.id;
        if (b.id != 12 && b.id != 13) {
            EXPECT_TRUE(button->thirdImageFlag) << b.id << " lit";
        }
        if (b.id == 5 || b.id == 6) {
            EXPECT_EQ(plat::IsWindowed(), b.id == 5) << "the mode is applied at once";
        }
    }
    c.upload = 1;
    s->Update();
    EXPECT_FALSE(s->Buttons()->Button(36)->thirdImageFlag) << "upload's off is not lit while it is on";
    c.network = 0;
    s->Update();
    EXPECT_TRUE(s->Buttons()->Button(36)->thirdImageFlag) << "upload shows off while the network is off";

    const Case sliders[] = {
        {10, "TEXT", "MESSAGESPEED", 37}, {11, "TEXT", "AUTOSPEED", 37}, {14, "BGM", "VOLUME", 37},
        {15, "VOICE", "VOLUME", 37},      {16, "SE", "VOLUME", 37},      {17, "HSE", "VOLUME", 37},
        {18, "SYSTEMSE", "VOLUME", 37},   {19, "AUX", "VOLUME", 37},     {20, "BGV", "VOLUME", 37},
    };
    for (const auto& [raw, stored] : {std::pair{37.0f, 37}, std::pair{1.5f, 0}, std::pair{98.0f, 100}}) {
        for (const Case& sl : sliders) {
            s->Buttons()->SetButtonValue(sl.id, raw);
            s->Update();
            EXPECT_EQ(Saved(sl.section, sl.key), stored) << sl.id << " at " << raw;
        }
    }
    delete s;
}

// A page that lays out no font name (the sound page) draws none: the page's corner shows its base
// picture only, where the font name's label would otherwise stand at (0, 0).
TEST_F(SettingsScreen, APageWithoutTheFontNameDrawsNoneInItsCorner) {
    StartPages();
    auto* s = new CSetting2(false, false, "soundconfig");
    h.RunFrames(70);
    ClearScreen(0x000000);
    s->Draw();
    int stray = 0;
    for (int y = 0; y < 10; ++y)  // above the back button at (10, 10)
        for (int x = 0; x < 200; ++x) stray += Pixel(x, y) != 0x101010u;
    for (int y = 10; y < 40; ++y)  // left and right of it
        for (int x : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 80, 100, 120, 140, 160})
            stray += Pixel(x, y) != 0x101010u;
    EXPECT_EQ(stray, 0) << "pixels of another colour than the base in the corner";
    delete s;
}

// Opened while muted, the master slider stands at 0, and the stored master volume stays as it was
// until the slider is moved.
TEST_F(SettingsScreen, OpeningWhileMutedKeepsTheMasterVolume) {
    StartPages();
    g_GlobalConfig->auxMute = 1;
    g_GlobalConfig->auxVolume = 70;
    auto* s = new CSetting2(false, false, "mainconfig");
    h.RunFrames(40);
    EXPECT_EQ(int(s->Buttons()->GetValue(19)), 0);
    EXPECT_EQ(g_GlobalConfig->auxVolume, 70);
    s->Buttons()->SetButtonValue(19, 40);
    h.RunFrames(1);
    EXPECT_EQ(g_GlobalConfig->auxVolume, 40);
    EXPECT_EQ(g_GlobalConfig->auxMute, 1) << "mute is left alone";
    delete s;
}

// A tab replaces the page at once: the new page shows without sliding under a 30-frame cross-fade
// at 11000, the game stays modal; cancel slides the last page out, then the modal state ends and
// the pad roles reach the input.
TEST_F(SettingsScreen, ATabSwitchesPagesAndCancelClosesForGood) {
    StartPages();
    auto* s = new CSetting2(false, false, "mainconfig");
    const TaskHandle first = s->Handle();
    h.RunFrames(35);
    Decide(*s, 57);
    EXPECT_EQ(first.Get(), nullptr);
    auto* next = dynamic_cast<CSetting2*>(FirstTaskOfKind(CSetting2::kKind));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->state, CSetting2::kShown);
    EXPECT_EQ(next->slideOffset, 0);
    EXPECT_TRUE(h.main().modal);
    Task* fade = FirstTaskOfKind(CTransition::kTaskKind);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->GetPriority(), CSetting2::kFadePriority);

    g_GlobalConfig->shotButton = 64;
    g_GlobalConfig->rapidShotButton = 16;
    const TaskHandle second = next->Handle();
    h.RunFrames(5);
    PressCancel();
    h.RunFrames(25);
    EXPECT_NE(second.Get(), nullptr) << "still sliding out";
    EXPECT_TRUE(h.main().modal);
    h.RunFrames(10);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_FALSE(h.main().modal);
    EXPECT_EQ(h.main().input.shotMask, 64u);
    EXPECT_EQ(h.main().input.rapidMask, 16u);
}

// The character rows: "on" gives the character's voice volume 100 and "off" 0, each lit by the
// key; where the row has a slider it is written after the buttons in the same frame, so its value
// stays, and moving it plays the character's test voice, only on a change. The last row (ids 123
// to 125) is there too.
TEST_F(SettingsScreen, CharacterRowsSetTheirVoiceVolumes) {
    const std::string row = "x=\"10\" y=\"10\" file=\"button.png\" over=\"lit.png\"";
    const std::string slider = "x=\"10\" y=\"60\" file=\"track.png\" over=\"knob.png\"";
    Start(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
        "<messagewindow file=\"win.png\" x=\"40\" y=\"300\"/>\n<characterconfig1 base=\"base.png\">"
        "<charactervoice><voice00><on " +
        row + "/><off " + row +
        "/></voice00>"
        "<voice01><on " +
        row + "/><off " + row + "/><volume " + slider +
        " test=\"voice/c1.wav\"/></voice01>"
        "<voice19><on " +
        row + "/><off " + row +
        "/></voice19></charactervoice>"
        "</characterconfig1>\n</system>\n");
    Solid("base.png", 640, 480, 0xFF101010u);
    Solid("button.png", 60, 30, 0xFF304050u);
    Solid("lit.png", 60, 30, 0xFF6080A0u);
    Solid("track.png", 60, 10, 0xFF404040u);
    Solid("knob.png", 10, 10, 0xFFE0E000u);
    Wav("voice/c1.wav");
    CGlobalConfig& c = *g_GlobalConfig;
    c.characterVoiceVolume[0] = 50;
    c.characterVoiceVolume[1] = 60;
    c.characterVoiceVolume[19] = 0;
    auto* s = new CSetting2(false, false, "characterconfig1");
    CVoice& voice = MainSounds()->voice;
    const auto heard = [&] {
        const bool playing = voice.IsPlaying();
        voice.Stop();
        return playing;
    };
    s->Update();
    EXPECT_FALSE(heard()) << "no test voice while nothing moves";
    EXPECT_TRUE(s->Buttons()->Button(66)->thirdImageFlag);
    EXPECT_FALSE(s->Buttons()->Button(67)->thirdImageFlag);
    EXPECT_TRUE(s->Buttons()->Button(124)->thirdImageFlag) << "row 19 is off";

    const std::pair<int, int32_t> buttons[] = {{67, 0}, {66, 100}, {123, 100}, {124, 0}};
    for (const auto& [id, value] : buttons) {
        Decide(*s, id);
        const int i = (id - CSetting2::kFirstCharacterId) / 3;
        EXPECT_EQ(c.characterVoiceVolume[size_t(i)], value) << id;
        EXPECT_EQ(Saved("VOICE", i == 0 ? "CHARACTER[00]" : "CHARACTER[19]"), value) << id;
        s->Buttons()->decided = -1;
        s->Update();
        EXPECT_TRUE(s->Buttons()->Button(id)->thirdImageFlag) << id << " lit";
    }

    s->Buttons()->SetButtonValue(71, 40);
    s->Update();
    EXPECT_EQ(c.characterVoiceVolume[1], 40);
    EXPECT_TRUE(heard()) << "the slider moved";
    s->Update();
    EXPECT_FALSE(heard()) << "and stood still";
    Decide(*s, 69);  // "on" of the row with a slider: the slider's value stays
    EXPECT_EQ(c.characterVoiceVolume[1], 40);
    EXPECT_FALSE(heard());
    delete s;
}

// A value label shows its key's number where the layout puts it, in its size and colour: the
// label's pixels are those of the number drawn alone there, and follow the key.
TEST_F(SettingsScreen, AValueLabelShowsItsKeysNumber) {
    Start(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
        "<messagewindow file=\"win.png\" x=\"40\" y=\"300\"/>\n<mainconfig base=\"base.png\" x=\"20\" "
        "y=\"10\">"
        "<messagespeed><volume x=\"10\" y=\"400\" file=\"track.png\" over=\"knob.png\"/>"
        "<value x=\"300\" y=\"200\" size=\"24\" color=\"#FFFF00\"/></messagespeed>"
        "</mainconfig>\n</system>\n");
    Solid("base.png", 640, 480, 0xFF101010u);
    Solid("track.png", 60, 10, 0xFF404040u);
    Solid("knob.png", 10, 10, 0xFFE0E000u);
    g_GlobalConfig->messageSpeed = 37;
    auto* s = new CSetting2(false, false, "mainconfig");
    h.RunFrames(40);                                     // slid in
    constexpr int kX = 320, kY = 210, kW = 80, kH = 40;  // the label's place on the screen
    const auto ink = [&] {
        std::vector<uint32_t> px;
        for (int y = kY - 4; y < kY + kH; ++y)
            for (int x = kX - 4; x < kX + kW; ++x) px.push_back(Pixel(x, y));
        return px;
    };
    const auto alone = [&](const std::string& number) {
        ClearScreen(0x101010);
        CText text;
        text.SetFontSize(24);
        text.SetColor(0xFFFF00);
        text.ApplyFont();
        text.SetText(number);
        text.Draw(float(kX), float(kY), 1.0f);
        return ink();
    };
    const std::vector<uint32_t> shown37 = ink();
    const std::vector<uint32_t> expected37 = alone("37");
    EXPECT_EQ(shown37, expected37);
    EXPECT_NE(std::count(expected37.begin(), expected37.end(), 0xFFFF00u), 0) << "the number has ink";

    s->Buttons()->SetButtonValue(10, 98);  // read back as 100
    h.RunFrames(1);
    EXPECT_EQ(g_GlobalConfig->messageSpeed, 100);
    const std::vector<uint32_t> shown100 = ink();
    EXPECT_EQ(shown100, alone("100"));
    EXPECT_NE(shown100, shown37);
    delete s;
}

// The font buttons switch the story's text between two faces that differ in every glyph (the
// Mincho face is installed and mapped), and back; the font-name label is drawn in the face it
// names, so the player sees the face before choosing it.
TEST_F(SettingsScreen, TheFontButtonsSwitchTheStoryFaceAndTheLabelShowsIt) {
    Start(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
        "<messagewindow file=\"win.png\" x=\"40\" y=\"300\"/>\n<mainconfig base=\"base.png\">"
        "<font><up x=\"10\" y=\"400\" file=\"button.png\"/>"
        "<text x=\"300\" y=\"200\" size=\"24\" color=\"#FFFFFF\"/></font></mainconfig>\n</system>\n");
    Solid("base.png", 640, 480, 0xFF101010u);
    Solid("button.png", 60, 30, 0xFF304050u);
    g_GlobalConfig->fontType = 0;
    CAdvText& w = Window();
    auto* s = new CSetting2(false, false, "mainconfig");
    constexpr int kX = 300, kY = 200, kW = 160, kH = 36;
    const auto ink = [&] {
        std::vector<uint32_t> px;
        for (int y = kY - 4; y < kY + kH; ++y)
            for (int x = kX - 4; x < kX + kW; ++x) px.push_back(Pixel(x, y));
        return px;
    };
    // A text drawn alone at the label's place in a face.
    const auto drawn = [&](const std::string& face, const std::string& words) {
        ClearScreen(0x101010);
        CText text;
        text.fontFace = face;
        text.SetFontSize(24);
        text.SetColor(0xFFFFFF);
        text.ApplyFont();
        text.SetText(words);
        text.Draw(float(kX), float(kY), 1.0f);
        return ink();
    };
    const std::string story = "これはサンプルです。";
    // The story starts in the Gothic face (the test's game has no font file of its own to stand
    // for it).
    const std::vector<uint32_t> gothicStory = drawn(CAdvScript::kGothicFace, story);
    EXPECT_NE(std::count(gothicStory.begin(), gothicStory.end(), 0xFFFFFFu), 0) << "the words have ink";

    struct Step {
        int button;
        const char* name;  // the label's text
        const char* face;  // the face the story and the label take
        bool mincho;
    };
    for (const Step& step : {Step{13, "ＭＳ 明朝", "ＭＳ 明朝", true},
                             Step{12, "ＭＳ ゴシック", CAdvScript::kGothicFace, false}}) {
        SCOPED_TRACE(step.name);
        Decide(*s, step.button);
        s->Buttons()->decided = -1;
        EXPECT_EQ(g_GlobalConfig->fontType, step.mincho ? 1 : 0);
        EXPECT_EQ(w.messageText.fontFace, step.face) << "the story's text takes the face at once";
        const std::vector<uint32_t> storyNow = drawn(w.messageText.fontFace, story);
        EXPECT_EQ(storyNow != gothicStory, step.mincho) << "every page's glyphs change with the face";
        h.RunFrames(40);
        const std::vector<uint32_t> label = ink();
        EXPECT_EQ(label, drawn(step.face, step.name)) << "the label in its own face";
        EXPECT_NE(label, drawn(step.mincho ? CAdvScript::kGothicFace : "ＭＳ 明朝", step.name));
    }
    delete s;
}

// While the page slides out, a second cancel does not start the slide again and a tab does not
// open another page: the screen ends once, 30 frames after the first cancel.
TEST_F(SettingsScreen, CancelAndTabsAreIgnoredWhileClosing) {
    StartPages();
    auto* s = new CSetting2(false, false, "mainconfig");
    const TaskHandle handle = s->Handle();
    h.RunFrames(35);
    PressCancel();
    ASSERT_EQ(s->state, CSetting2::kClosing);
    const int counter = s->frameCounter;
    PressCancel();
    EXPECT_EQ(s->frameCounter, counter + 2) << "the slide out goes on";
    Decide(*s, 57);
    EXPECT_EQ(s->nextPage, "");
    EXPECT_EQ(FirstTaskOfKind(CTransition::kTaskKind), nullptr) << "no cross-fade";
    h.RunFrames(30);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(FirstTaskOfKind(CSetting2::kKind), nullptr) << "no page opened by the tab";
    EXPECT_FALSE(h.main().modal);
}

}  // namespace
