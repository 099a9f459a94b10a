// The message window's button row: what a decided button does, the follow-up of each dialog
// chain by answer, the system menu's answers when some of its buttons are missing, the confirmation
// source (the layout's pictures, else the engine's plain question), the hover sliders, the
// blinking marks, and a quick save through the plain question with the mouse in the frame loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adv/screens/adv_text.h"
#include "adv/screens/close_text_window.h"
#include "adv/screens/effects/graphic_dialog.h"
#include "adv/screens/plain_dialog.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"
#include "platform/plat.h"
#include "platform/plat_test_display.h"
#include "tests/adv_screens/chain_recorder.h"
#include "tests/adv_screens/screens_fixture.h"
#include "tests/support/task_scan.h"

namespace {

using vgtest::ChainRecorder;
using vgtest::kWindowX;
using vgtest::kWindowY;
using vgtest::RecordingPictureDialog;
using vgtest::ScreensTest;

constexpr uint32_t kWindowButtonColor = 0x3040A0;
constexpr uint32_t kWindowMarkColor = 0xF0E020;
constexpr int kButtonW = 40, kButtonH = 20;
// Buttons of the row at x = 45 x id, y = 0 (relative to the window).
constexpr int RowX(int id) {
    return 45 * id;
}

// The window's part of the layout, inside an outer element unless `flat` (then side by side with
// the other top-level elements, as a game's layout usually is).
std::string DialogLayout(const std::string& dialog, bool flat = false) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
           (flat ? "<advsystem/>\n" : "<system>\n") + (flat ? "" : dialog) +
           "  <messagewindow file=\"win.png\" x=\"40\" y=\"300\" alpha=\"100\" width=\"400\" "
           "height=\"100\">\n"
           "    <facewindow x=\"10\" y=\"5\"/>\n"
           "    <button>\n"
           "      <soundvolume><slider x=\"300\" y=\"-120\" margin=\"2\" normal=\"track.png\" "
           "cursor=\"knob.png\" bar=\"fill.png\"/></soundvolume>\n"
           "      <alphavolume><slider x=\"330\" y=\"-120\" margin=\"2\" normal=\"track.png\" "
           "cursor=\"knob.png\" bar=\"fill.png\"/></alphavolume>\n"
           "    </button>\n"
           "  </messagewindow>\n" +
           (flat ? dialog : "</system>\n");
}

// The title confirmation drawn by the layout; the quick-save one without its first button.
const char* const kDialogs =
    "  <dialog>\n"
    "    <title x=\"120\" y=\"80\" file=\"dlg.png\"><yes x=\"10\" y=\"60\" normal=\"yes.png\" "
    "over=\"yeso.png\"/>"
    "<no x=\"90\" y=\"60\" normal=\"no.png\" over=\"noo.png\"/></title>\n"
    "    <quicksave x=\"120\" y=\"80\" file=\"dlg.png\"><no x=\"90\" y=\"60\" "
    "normal=\"no.png\"/></quicksave>\n"
    "  </dialog>\n";

class WindowButtons : public ScreensTest {
protected:
    void StartRow(const std::string& dialogs = kDialogs,
                  const std::string& scenario = "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n",
                  bool flatLayout = false) {
        vgtest::WriteDialogPictures();
        vgtest::WriteSolidPicture("btn.png", kWindowButtonColor, kButtonW, kButtonH);
        vgtest::WriteSolidPicture("on.png", kWindowMarkColor, kButtonW, kButtonH);
        vgtest::WriteSolidPicture("track.png", 0x101010, 16, 100);
        vgtest::WriteSolidPicture("knob.png", 0x808080, 16, 8);
        vgtest::WriteSolidPicture("fill.png", 0x404040, 16, 100);
        Start(DialogLayout(dialogs, flatLayout), scenario);
        CAdvText& w = Window();
        w.AddSkipButton(RowX(0), 0, "btn.png", "btn.png", "on.png");
        w.AddAutoModeButton(RowX(1), 0, "btn.png", "btn.png", "on.png");
        w.AddQuickSaveButton(RowX(2), 0, "btn.png", "btn.png");
        w.AddQuickLoadButton(RowX(3), 0, "btn.png", "btn.png");
        w.AddSystemMenuButton(RowX(4), 0, "btn.png", "btn.png");
        w.AddBacklogButton(RowX(5), 0, "btn.png", "btn.png");
        w.AddSoundVolumeButton(RowX(6), 0, "btn.png", "btn.png");
        w.AddAlphaVolumeButton(RowX(8), 0, "btn.png", "btn.png");
        const char* names[] = {"close", "title", "save", "load", "config", "exit"};
        w.SetSystemMenuBase("menu.png", 200, 100);
        for (int i = 0; i < kSystemMenuButtons; ++i)
            w.SetSystemMenuButton(i, std::string(names[i]) + ".png", "", 10, 30 * i);
        h.RunFrames(1);  // the scenario waits with N = 1
        w.Open();
        h.RunFrames(30);
        ASSERT_EQ(w.state, CAdvText::kOpen);
    }

    // One update of the window with nothing pressed.
    void Quiet() {
        h.main().input.prevInputWord = 0;
        h.main().input.inputWord = 0;
        Window().Update();
    }

    // The button decided by the control, then one update of the open window.
    void Decide(int id) {
        CSpriteButtonCtrl* ctrl = Window().Buttons();
        ASSERT_NE(ctrl, nullptr);
        ctrl->decided = id;
        Quiet();
    }

    // The chain's pending action and the dialog answer, then one update.
    void FollowUp(int32_t pending, int32_t result) {
        vgtest::AnswerChain(Window().chain, pending, result);
        Quiet();
    }

    // Takes down the dialogs a row opened and the flags they set.
    static void ClearDialogs() { vgtest::ClearChainDialogs(); }

    static int PlainDialogs() { return vgtest::CountTasks<CAdvPlainDialog>(); }
};

TEST_F(WindowButtons, FollowUpOfEachChainByAnswer) {
    StartRow();
    struct Row {
        int32_t pending, result;
        bool loadOk;
        std::vector<int> saves, loads;
        std::vector<std::string> selectors, settings;
        bool reopens, quits, titleDialog, exitPlain;
        int32_t pendingAfter;
    };
    const Row rows[] = {
        {2, 0, true, {0}, {}, {}, {}, true, false, false, false, 0},
        {2, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {3, 0, true, {}, {0}, {}, {}, false, false, false, false, 0},
        {3, 0, false, {}, {0}, {}, {}, true, false, false, false, 0},  // a failed load reopens
        {3, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {4, 0, true, {}, {}, {}, {}, true, false, false, false, 0},
        {4, 1, true, {}, {}, {}, {}, false, false, true, false, 15},
        {4, 2, true, {}, {}, {"save"}, {}, false, false, false, false, 0},
        {4, 3, true, {}, {}, {"load"}, {}, false, false, false, false, 0},
        {4, 4, true, {}, {}, {}, {"mainconfig"}, false, false, false, false, 0},
        {4, 5, true, {}, {}, {}, {}, false, false, false, true, 12},
        {12, 0, true, {}, {}, {}, {}, false, true, false, false, 0},
        {12, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {15, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {5, 0, true, {}, {}, {}, {}, false, false, false, false, 0},   // backlog passes through
        {-1, 0, true, {}, {}, {}, {}, false, false, false, false, 0},  // a refused quick save
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "pending " << r.pending << " answer " << r.result);
        ChainRecorder rec;
        rec.loadSucceeds = r.loadOk;
        CAdvText& w = Window();
        w.Close();
        w.state = CAdvText::kClosed;
        h.main().quitRequest = 0;
        plat::SetRenderTarget(h.main().mainSurface);
        ASSERT_TRUE(TakeScreenshot());
        FollowUp(r.pending, r.result);
        EXPECT_EQ(rec.saves, r.saves);
        EXPECT_EQ(rec.loads, r.loads);
        EXPECT_EQ(rec.selectors, r.selectors);
        EXPECT_EQ(rec.settingsPages, r.settings);
        EXPECT_EQ(w.state != CAdvText::kClosed, r.reopens);
        EXPECT_EQ(h.main().quitRequest != 0, r.quits);
        EXPECT_EQ(w.chain.pendingAction, r.pendingAfter);
        RecordingPictureDialog* d = rec.LastDialog();
        if (r.titleDialog) {
            ASSERT_NE(d, nullptr) << "the layout draws the title confirmation";
            EXPECT_EQ(d->base, "dlg.png");
            EXPECT_EQ(d->x, 120);
            ASSERT_EQ(d->buttons.size(), 2u);
            EXPECT_EQ(d->buttons[0].normal, "yes.png");
            EXPECT_EQ(d->buttons[1].over, "noo.png");
        } else {
            EXPECT_EQ(d, nullptr);
        }
        EXPECT_EQ(PlainDialogs(), r.exitPlain ? 1 : 0) << "exit has no pictures: the engine asks";
        if (r.pending == 2 && r.result == 0) {
            EXPECT_FALSE(HasScreenshot()) << "the slot writer takes a fresh screenshot";
        }
        ClearDialogs();
    }
}

TEST_F(WindowButtons, TitleAnswerRestartsAtTheTitleLabel) {
    StartRow();
    ChainRecorder rec;
    EXPECT_EQ(h.engine()->GetVariable("N"), 1.0);
    FollowUp(15, 0);
    h.RunFrames(1);
    EXPECT_EQ(h.engine()->GetVariable("N"), 2.0) << "the line after LABEL TITLE ran again";
}

TEST_F(WindowButtons, DecisionsActByIdLockTheInputAndAreConsumed) {
    StartRow();
    struct Row {
        int id;
        bool replay;
        int32_t pending;
        bool closes;
        int pictureDialogs, plainDialogs;
    };
    const Row rows[] = {
        {CAdvText::kQuickSaveButton, false, 2, true, 0, 1},  // no first button in the layout
        {CAdvText::kQuickLoadButton, false, 3, true, 0, 1},
        {CAdvText::kQuickSaveButton, true, -1, false, 0, 0},
        {CAdvText::kQuickLoadButton, true, -1, false, 0, 0},
        {CAdvText::kSystemMenuButton, false, 4, true, 1, 0},
        {CAdvText::kVolumeButton, false, 6, false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "button " << r.id << (r.replay ? " in a replay" : ""));
        ChainRecorder rec;
        CAdvText& w = Window();
        w.Open();
        w.state = CAdvText::kOpen;
        h.engine()->sceneReplay = r.replay ? 1 : 0;
        h.main().input.lockCounter = 0;
        Decide(r.id);
        EXPECT_EQ(w.chain.pendingAction, r.pending);
        EXPECT_EQ(w.state == CAdvText::kClosing, r.closes);
        EXPECT_EQ(rec.dialogsMade, r.pictureDialogs);
        EXPECT_EQ(PlainDialogs(), r.plainDialogs);
        // The system menu takes the press (held until let go) instead of a lock: it answers
        // from the update that shows its focus.
        EXPECT_EQ(h.main().input.lockCounter, r.id == CAdvText::kSystemMenuButton ? 0 : 60);
        EXPECT_EQ(w.Buttons()->decided, -1);
        if (r.id == CAdvText::kSystemMenuButton) {
            EXPECT_TRUE(HasScreenshot()) << "for the slot thumbnail";
        }
        ClearDialogs();
        h.engine()->sceneReplay = 0;
    }

    ChainRecorder rec;
    CAdvText& w = Window();
    w.state = CAdvText::kOpen;
    Decide(CAdvText::kSkipButton);
    EXPECT_EQ(h.engine()->skipMode, 1);
    Decide(CAdvText::kSkipButton);
    EXPECT_EQ(h.engine()->skipMode, 0);
    Decide(CAdvText::kAutoButton);
    EXPECT_EQ(h.engine()->autoMode, 1);
    Decide(CAdvText::kBacklogButton);
    EXPECT_EQ(h.main().modal, 1) << "the backlog opened";
}

// The dialog counts the buttons it was given, but each answer goes back to its own button:
// whatever is left out, title asks about the title, save opens the save screen, exit asks about
// exiting, and cancel closes the menu.
TEST_F(WindowButtons, SystemMenuButtonsKeepTheirMeaningWhateverIsLeftOut) {
    StartRow();
    ChainRecorder rec;
    CAdvText& w = Window();
    struct Case {
        std::vector<int> missing;
        size_t answer;
        const char* picture;  // of the button answered
        int32_t pending;      // the chain's step afterwards
    };
    const Case cases[] = {
        {{kMenuClose}, 0, "title.png", 15},
        {{kMenuTitle}, 1, "save.png", 0},
        {{kMenuClose, kMenuTitle}, 3, "exit.png", 12},
        {{kMenuClose, kMenuTitle}, 0, "save.png", 0},
    };
    const char* names[] = {"close", "title", "save", "load", "config", "exit"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        for (int i = 0; i < kSystemMenuButtons; ++i)
            w.SetSystemMenuButton(i, std::string(names[i]) + ".png", "", 10, 30 * i);
        for (int i : c.missing) w.SetSystemMenuButton(i, "", "", 0, 0);
        rec.selectors.clear();
        w.state = CAdvText::kOpen;
        Decide(CAdvText::kSystemMenuButton);
        RecordingPictureDialog* d = rec.LastDialog();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->buttons.size(), size_t(kSystemMenuButtons) - c.missing.size());
        EXPECT_EQ(d->buttons[c.answer].normal, c.picture);
        EXPECT_EQ(d->cancelAnswer, kDialogCancelled);
        d->Answer(int(c.answer));
        h.main().modal = 0;
        Quiet();
        EXPECT_EQ(w.chain.pendingAction, c.pending);
        if (std::string(c.picture) == "save.png") {
            EXPECT_EQ(rec.selectors, std::vector<std::string>{"save"});
        }
        ClearDialogs();
        w.chain.pendingAction = 0;
    }

    // Cancel: the menu closes and the window opens again.
    w.state = CAdvText::kOpen;
    Decide(CAdvText::kSystemMenuButton);
    ASSERT_NE(rec.LastDialog(), nullptr);
    rec.LastDialog()->Answer(kDialogCancelled);
    h.main().modal = 0;
    Quiet();
    EXPECT_EQ(w.chain.pendingAction, 0);
    EXPECT_EQ(w.state, CAdvText::kOpen);

    // During a scene replay save and load are drawn and counted but cannot be chosen.
    h.engine()->sceneReplay = 1;
    for (int i = 0; i < kSystemMenuButtons; ++i)
        w.SetSystemMenuButton(i, std::string(names[i]) + ".png", "", 10, 30 * i);
    w.SetSystemMenuButton(kMenuClose, "", "", 0, 0);
    w.state = CAdvText::kOpen;
    Decide(CAdvText::kSystemMenuButton);
    RecordingPictureDialog* d = rec.LastDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->buttons.size(), 5u);
    const bool enabled[] = {true, false, false, true, true};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d->buttons[i].enabled, enabled[i]) << d->buttons[i].normal;
    delete d;
    h.engine()->sceneReplay = 0;
}

// The window's buttons by keys and pad: right brings the focus to the row's left end, left to its
// right end (the pointer resting on another button lights nothing and takes no decide), left and right move
// it in screen order past the sliders' buttons, Z chooses the lit button, down or cancel hands the
// keys back to the story; the menu key (M, the pad's start) opens the system menu at once.
TEST_F(WindowButtons, KeysAndPadReachTheRowAndTheMenuKeyOpensTheSystemMenu) {
    StartRow();
    CAdvText& w = Window();
    CSpriteButtonCtrl* ctrl = w.Buttons();
    ASSERT_NE(ctrl, nullptr);
    plat::test::SetPadConnected(true);
    struct Device {
        const char* name;
        std::function<void(uint32_t, bool)> direction;
        std::function<void(bool)> decide, cancel, menu;
    };
    const Device devices[] = {
        {"keys",
         [](uint32_t bit, bool on) {
             const int code = bit == inputbit::kLeft    ? plat::key::Left
                              : bit == inputbit::kRight ? plat::key::Right
                              : bit == inputbit::kUp    ? plat::key::Up
                                                        : plat::key::Down;
             plat::test::SetKey(code, on);
         },
         [](bool on) { plat::test::SetKey(plat::key::Z, on); },
         [](bool on) { plat::test::SetKey(plat::key::X, on); },
         [](bool on) { plat::test::SetKey(plat::key::M, on); }},
        {"pad", [](uint32_t bit, bool on) { plat::test::SetPadDirections(on ? bit : 0); },
         [](bool on) { plat::test::SetPadButton(1, on); }, [](bool on) { plat::test::SetPadButton(2, on); },
         [](bool on) { plat::test::SetPadButton(8, on); }},
    };
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        ChainRecorder rec;
        const auto press = [&](const std::function<void(bool)>& f) {
            f(true);
            h.RunFrames(1);
            f(false);
            h.RunFrames(2);
        };
        const auto go = [&](uint32_t bit) { press([&](bool on) { d.direction(bit, on); }); };
        // The button the row lights: pointed at by the mouse or the keys' focus.
        const auto lit = [&] { return ctrl->pointed; };
        // The pointer comes to rest on the skip button.
        plat::test::SetMouse(5, 5, 0);
        h.RunFrames(1);
        plat::test::SetMouse(kWindowX + RowX(CAdvText::kSkipButton) + 20, kWindowY + 10, 0);
        h.RunFrames(2);
        EXPECT_EQ(lit(), CAdvText::kSkipButton);
        press(d.decide);  // the keys take over: the pointer's button is not decided
        EXPECT_EQ(lit(), -1);
        EXPECT_EQ(h.engine()->skipMode, 0);
        go(inputbit::kRight);  // right enters the row at its left end
        EXPECT_EQ(lit(), CAdvText::kSkipButton);
        for (int i = 0; i < 4; ++i) go(inputbit::kRight);
        EXPECT_EQ(lit(), CAdvText::kSystemMenuButton);
        go(inputbit::kRight);
        EXPECT_EQ(lit(), CAdvText::kBacklogButton);
        go(inputbit::kRight);  // the volume and alpha buttons are the pointer's: the end
        EXPECT_EQ(lit(), CAdvText::kBacklogButton);
        go(inputbit::kDown);  // back to the story
        EXPECT_EQ(lit(), -1);
        go(inputbit::kLeft);  // left enters it at its right end
        EXPECT_EQ(lit(), CAdvText::kBacklogButton);
        for (int i = 0; i < 5; ++i) go(inputbit::kLeft);
        EXPECT_EQ(lit(), CAdvText::kSkipButton);
        go(inputbit::kDown);
        EXPECT_EQ(lit(), -1);
        go(inputbit::kLeft);
        go(inputbit::kLeft);
        press(d.cancel);  // cancel leaves the row and does not hide the window
        EXPECT_EQ(lit(), -1);
        EXPECT_EQ(vgtest::CountTasks<CCloseTextWindow>(), 0);
        go(inputbit::kRight);
        ASSERT_EQ(lit(), CAdvText::kSkipButton);
        press(d.decide);
        h.RunFrames(1);
        EXPECT_EQ(h.engine()->skipMode, 1) << "the lit button chosen";
        EXPECT_EQ(lit(), -1) << "a decision hands the keys back to the story";
        h.engine()->skipMode = 0;
        h.RunFrames(60);  // the decision's input lock

        press(d.menu);
        h.RunFrames(1);
        EXPECT_EQ(w.chain.pendingAction, CAdvText::kSystemMenuButton);
        ASSERT_NE(rec.LastDialog(), nullptr) << "the system menu is up";
        ClearDialogs();
        w.chain.pendingAction = 0;
        w.Open();
        h.RunFrames(70);  // open again, the menu's input lock over
        ASSERT_EQ(w.state, CAdvText::kOpen);
    }
}

// The first press on the keys, decide or up, on each kind of button group the player meets here:
// the group's default button is lit and nothing else happens, though the pointer rests (unmoved)
// on another of its buttons. Each group: its lit button (-1 none), whether it answered, and where
// its second button lies on the screen.
TEST_F(WindowButtons, TheFirstPressLightsTheDefaultButtonAndDoesNothingElse) {
    StartRow();
    struct Group {
        const char* name;
        std::function<void()> open;
        std::function<int()> lit;
        std::function<bool()> answered;
        int secondX, secondY;
        int defaultLit;
    };
    CAdvGraphicDialog* dialog = nullptr;
    CAdvPlainDialog* question = nullptr;
    const Group groups[] = {
        {"picture dialog (system menu, confirmations)",
         [&] {
             dialog = new CAdvGraphicDialog(200, 100, true, "menu.png");
             for (int i = 0; i < 3; ++i) dialog->AddButton("close.png", "", 10, 30 * i);
         },
         [&] { return dialog->Group() ? dialog->Group()->pointed : -1; },
         [&] { return h.main().dialogResult != -1; }, 200 + 10 + 20, 100 + 30 + 10, 0},
        {"picture question (yes, no, close): on no, as every question",
         [&] {
             dialog = new CAdvGraphicDialog(200, 100, true, "menu.png");
             for (int i = 0; i < 3; ++i) dialog->AddButton("close.png", "", 10, 30 * i);
             dialog->StartFocusOn(1);
         },
         [&] { return dialog->Group() ? dialog->Group()->pointed : -1; },
         [&] { return h.main().dialogResult != -1; }, 200 + 10 + 20, 100 + 60 + 10, 1},
        {"plain question", [&] { question = new CAdvPlainDialog("クイックセーブしますか？"); },
         [&] { return question->focus; }, [&] { return PlainDialogs() == 0; }, 0, 0, 1},
    };
    for (const Group& g : groups) {
        for (int key : {plat::key::Z, plat::key::Up}) {
            SCOPED_TRACE(std::string(g.name) + (key == plat::key::Z ? ", decide" : ", up"));
            // The player on the mouse, the pointer come to rest on the group's second button.
            plat::test::SetMouse(1, 1, 0);
            h.RunFrames(1);
            plat::test::SetMouse(3, 3, 0);
            h.RunFrames(1);
            g.open();
            if (g.secondX != 0) plat::test::SetMouse(g.secondX, g.secondY, 0);
            h.RunFrames(45);  // slid in, past the groups' input delays
            ASSERT_FALSE(h.main().input.keysInUse);
            plat::test::SetKey(key, true);
            h.RunFrames(1);
            plat::test::SetKey(key, false);
            h.RunFrames(2);
            EXPECT_EQ(g.lit(), g.defaultLit);
            EXPECT_FALSE(g.answered());
            // The next decide answers the lit default.
            plat::test::SetKey(plat::key::Z, true);
            h.RunFrames(1);
            plat::test::SetKey(plat::key::Z, false);
            h.RunFrames(1);
            EXPECT_TRUE(g.answered());
            EXPECT_EQ(h.main().dialogResult, g.defaultLit);
            h.RunFrames(80);
            h.main().dialogResult = -1;
            h.main().modal = 0;
        }
    }
}

// The real system menu with its title picture missing, played in the frame loop: a click on its
// save button opens the save screen (not the title question); by keyboard alone the arrows and Z
// reach exit; Escape and a right click close it and the window comes back.
TEST_F(WindowButtons, SystemMenuWithAMissingPictureByMouseAndByKeyboard) {
    StartRow();
    const auto pictureDialog = g_AdvScreenFactories.createGraphicDialog;  // the engine's own
    ChainRecorder rec;
    g_AdvScreenFactories.createGraphicDialog = pictureDialog;
    CAdvText& w = Window();
    w.SetSystemMenuButton(kMenuTitle, "gone.png", "", 10, 30);
    const auto openMenu = [&] {
        w.state = CAdvText::kOpen;
        Decide(CAdvText::kSystemMenuButton);
        h.main().input.lockCounter = 0;
        h.RunFrames(45);  // slid in; its buttons take decisions
        ASSERT_EQ(h.main().dialogOpen, 1);
    };
    // The menu's base at (200, 100), its buttons 40 x 20 at (10, 30 i).
    openMenu();
    Click(200 + 10 + 20, 100 + 30 * kMenuSave + 10);
    h.RunFrames(40);  // the menu slides out
    EXPECT_EQ(rec.selectors, std::vector<std::string>{"save"});
    EXPECT_EQ(w.chain.pendingAction, 0);
    EXPECT_EQ(PlainDialogs(), 0) << "no title question";
    ClearDialogs();
    h.RunFrames(60);

    // Keyboard: close, save, load, config, exit are the five buttons; the first press shows the
    // focus on the first.
    rec.selectors.clear();
    plat::test::SetMouse(0, 0, 0);
    openMenu();
    for (int i = 0; i < 5; ++i) {
        plat::test::SetKey(plat::key::Down, true);
        h.RunFrames(1);
        plat::test::SetKey(plat::key::Down, false);
        h.RunFrames(2);
    }
    plat::test::SetKey(plat::key::Z, true);
    h.RunFrames(1);
    plat::test::SetKey(plat::key::Z, false);
    h.RunFrames(40);
    EXPECT_EQ(w.chain.pendingAction, 12) << "the exit question";
    EXPECT_EQ(PlainDialogs(), 1);
    ClearDialogs();
    w.chain.pendingAction = 0;
    h.RunFrames(60);

    for (bool key : {true, false}) {
        SCOPED_TRACE(key ? "Escape" : "right click");
        openMenu();
        if (key) {
            plat::test::SetKey(plat::key::Escape, true);
            h.RunFrames(1);
            plat::test::SetKey(plat::key::Escape, false);
        } else {
            plat::test::SetMouse(5, 5, plat::MouseRight);
            h.RunFrames(1);
            plat::test::SetMouse(5, 5, 0);
        }
        h.RunFrames(40);
        EXPECT_EQ(h.main().dialogOpen, 0);
        EXPECT_EQ(h.main().modal, 0);
        EXPECT_EQ(w.chain.pendingAction, 0);
        EXPECT_TRUE(w.IsShown()) << "the window comes back";
        EXPECT_EQ(vgtest::CountTasks<CCloseTextWindow>(), 0) << "the press was the menu's alone";
        EXPECT_TRUE(rec.selectors.empty());
        h.RunFrames(60);
    }
}

TEST_F(WindowButtons, ActionsOfPartsNotBuiltAreDisabled) {
    StartRow();
    {
        ChainRecorder rec(/*pictureDialogs=*/false, /*slotRoutines=*/false, /*screens=*/false);
        Quiet();
        CSpriteButtonCtrl* ctrl = Window().Buttons();
        EXPECT_EQ(ctrl->Button(CAdvText::kQuickSaveButton)->enabled, 0);
        EXPECT_EQ(ctrl->Button(CAdvText::kQuickLoadButton)->enabled, 0);
        EXPECT_EQ(ctrl->Button(CAdvText::kSystemMenuButton)->enabled, 0) << "no picture dialog";
        EXPECT_EQ(ctrl->Button(CAdvText::kSkipButton)->enabled, 1);
    }
    ChainRecorder rec(true, true, /*screens=*/false);
    Window().state = CAdvText::kOpen;
    Quiet();
    EXPECT_EQ(Window().Buttons()->Button(CAdvText::kQuickSaveButton)->enabled, 1);
    Decide(CAdvText::kSystemMenuButton);
    RecordingPictureDialog* d = rec.LastDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->buttons.size(), 6u);
    const bool enabled[] = {true, true, false, false, false, true};  // no slot or options screen
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(d->buttons[i].enabled, enabled[i]) << d->buttons[i].normal;
    delete d;
}

TEST_F(WindowButtons, ConfirmationComesFromTheLayoutOnlyWhenItHasAFirstButton) {
    StartRow();
    struct Row {
        const char* dialog;
        bool pictureDialogBuilt;
        bool expectPicture;
    };
    const char* const full =
        "<dialog><quickload x=\"5\" y=\"6\" file=\"q.png\"><yes normal=\"y.png\"/><no normal=\"n.png\"/>"
        "<close normal=\"c.png\"/></quickload></dialog>";
    const Row rows[] = {
        {full, true, true},
        {full, false, false},  // pictures named, but no picture dialog in this build
        {"<dialog><quickload x=\"5\" y=\"6\" file=\"q.png\"><no normal=\"n.png\"/></quickload></dialog>",
         true, false},
        {"<dialog/>", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dialog);
        CAdvText& w = Window();
        CLayoutDocument doc;
        ASSERT_TRUE(doc.Parse(r.dialog));
        w.chain.confirms = {};
        w.chain.ReadConfirmations(doc.Root());
        ChainRecorder rec(r.pictureDialogBuilt);
        w.Open();
        w.state = CAdvText::kOpen;
        Decide(CAdvText::kQuickLoadButton);
        EXPECT_EQ(w.chain.pendingAction, 3);
        RecordingPictureDialog* d = rec.LastDialog();
        EXPECT_EQ(d != nullptr, r.expectPicture);
        EXPECT_EQ(PlainDialogs(), r.expectPicture ? 0 : 1);
        if (d) {
            EXPECT_EQ(d->base, "q.png");
            EXPECT_EQ(d->x, 5);
            EXPECT_EQ(d->y, 6);
            ASSERT_EQ(d->buttons.size(), 3u);
            EXPECT_EQ(d->buttons[2].normal, "c.png");
        }
        ClearDialogs();
    }
}

// In a layout of several top-level elements the confirmations are the top-level `dialog`'s,
// wherever it stands; a menu bar's own `dialog` (one level down) is the bar's, not the window's.
TEST_F(WindowButtons, ConfirmationsComeFromTheTopLevelDialogOfALayoutWithoutOuterElement) {
    const std::string dialogs =
        "<advtopmenu><dialog><quicksave file=\"bar.png\"><yes normal=\"by.png\"/></quicksave></dialog>"
        "</advtopmenu>\n"
        "<dialog><quickload x=\"5\" y=\"6\" file=\"q.png\"><yes normal=\"y.png\"/><no normal=\"n.png\"/>"
        "</quickload></dialog>\n";
    StartRow(dialogs, "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n", /*flatLayout=*/true);
    CAdvText& w = Window();
    EXPECT_EQ(w.chain.confirms[kConfirmQuickLoad].base, "q.png");
    EXPECT_EQ(w.chain.confirms[kConfirmQuickSave].base, "") << "the bar's confirmation stays the bar's";
    struct Row {
        int button;
        const char* picture;  // null: the engine's plain question
    } rows[] = {{CAdvText::kQuickLoadButton, "q.png"}, {CAdvText::kQuickSaveButton, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        ChainRecorder rec;
        w.Open();
        w.state = CAdvText::kOpen;
        Decide(r.button);
        RecordingPictureDialog* d = rec.LastDialog();
        ASSERT_EQ(d != nullptr, r.picture != nullptr);
        EXPECT_EQ(PlainDialogs(), r.picture ? 0 : 1);
        if (d) {
            EXPECT_EQ(d->base, r.picture);
            EXPECT_EQ(d->x, 5);
            ASSERT_EQ(d->buttons.size(), 2u);
            EXPECT_EQ(d->buttons[0].normal, "y.png");
        }
        ClearDialogs();
    }
}

TEST_F(WindowButtons, SlidersShowWhileHoveredAndHideFifteenUpdatesAfter) {
    StartRow();
    ChainRecorder rec;
    CAdvText& w = Window();
    CSpriteButtonCtrl* ctrl = w.Buttons();
    CButton* alpha = ctrl->Button(CAdvText::kAlphaSlider);
    CButton* volume = ctrl->Button(CAdvText::kVolumeSlider);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(alpha->active, 0);
    EXPECT_EQ(alpha->GetValue(), 100) << "the slider starts at the window alpha";

    auto pointAt = [&](int x, int y) {
        h.main().input.mouseX = x;
        h.main().input.mouseY = y;
    };
    pointAt(kWindowX + RowX(8) + 20, kWindowY + 10);  // the alpha button
    Quiet();
    EXPECT_EQ(alpha->active, 1);
    EXPECT_EQ(volume->active, 0);
    pointAt(5, 5);
    for (int i = 0; i < 15; ++i) {
        Quiet();
        ASSERT_EQ(alpha->active, 1) << "update " << i + 1;
    }
    pointAt(kWindowX + RowX(8) + 20, kWindowY + 10);  // back within the last of them
    Quiet();
    pointAt(5, 5);
    for (int i = 0; i < 15; ++i) Quiet();
    EXPECT_EQ(alpha->active, 1);
    Quiet();
    EXPECT_EQ(alpha->active, 0) << "hidden on the 16th update away";

    // Both settings follow their sliders on every update, hovered or not.
    alpha->SetValue(40.0f);
    volume->SetValue(30.0f);
    g_GlobalConfig->auxMute = 1;
    Quiet();
    EXPECT_EQ(g_GlobalConfig->windowAlpha, 40);
    EXPECT_EQ(g_GlobalConfig->auxVolume, 30);
    EXPECT_EQ(volume->GetValue(), 30) << "the window's slider never reads the setting back";
    g_GlobalConfig->auxMute = 0;
}

TEST_F(WindowButtons, SkipAndAutoMarksBlinkOnlyWhileTheWindowIsOpen) {
    StartRow();
    g_GlobalConfig->skipMode = 1;  // the text is unread: the skip mode must be allowed to skip it
    CAdvText& w = Window();
    const int skipX = kWindowX + RowX(0) + 5, autoX = kWindowX + RowX(1) + 5, y = kWindowY + 5;
    struct Row {
        uint32_t frame;
        int state;
        uint8_t skip, autoMode;
        bool skipShown, autoShown;
    };
    const Row rows[] = {
        {0, CAdvText::kOpen, 1, 0, true, false},     {29, CAdvText::kOpen, 0, 1, false, true},
        {30, CAdvText::kOpen, 1, 1, false, false},   {61, CAdvText::kOpen, 1, 1, true, true},
        {5, CAdvText::kOpening, 1, 1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "frame " << r.frame << " state " << r.state);
        w.frameCounter = r.frame;
        w.state = r.state;
        w.slideOffset = 0;
        h.engine()->skipMode = r.skip;
        h.engine()->autoMode = r.autoMode;
        DrawWindowAlone();
        EXPECT_EQ(Pixel(skipX, y) == kWindowMarkColor, r.skipShown);
        EXPECT_EQ(Pixel(autoX, y) == kWindowMarkColor, r.autoShown);
    }
    h.engine()->skipMode = 0;
    h.engine()->autoMode = 0;
}

// The whole chain in the frame loop: the mouse decides the quick-save button, the engine's
// question comes up, a click on はい saves slot 0 and the window comes back. The click is the
// question's alone: the page the script waits on stays (saved, not turned).
TEST_F(WindowButtons, QuickSaveThroughThePlainQuestionWithTheMouse) {
    StartRow("", "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nページです。\r\n\r\nN = 5\r\nWAIT 100000\r\n");
    ChainRecorder rec;
    CAdvText& w = Window();
    const int bx = kWindowX + RowX(2) + 20, by = kWindowY + 10;
    plat::test::SetMouse(bx, by, 0);
    h.RunFrames(40);  // the row's control takes decisions after its first 30 frames
    plat::test::SetMouse(bx, by, 1);
    h.RunFrames(1);
    plat::test::SetMouse(bx, by, 0);
    h.RunFrames(2);
    ASSERT_EQ(PlainDialogs(), 1);
    EXPECT_EQ(h.main().dialogOpen, 1);
    EXPECT_EQ(w.chain.pendingAction, 2);

    CAdvPlainDialog* dialog = vgtest::FirstTask<CAdvPlainDialog>();
    ASSERT_NE(dialog, nullptr);
    const int yx = dialog->Left() + CAdvPlainDialog::kButtonX[0] + 30;
    const int yy = dialog->Top() + CAdvPlainDialog::kButtonY + 10;
    h.RunFrames(60);  // the decision's input lock runs out
    EXPECT_TRUE(rec.saves.empty());
    Click(yx, yy);
    EXPECT_EQ(PlainDialogs(), 0);
    h.RunFrames(3);
    EXPECT_EQ(rec.saves, std::vector<int>{0});
    h.RunFrames(40);
    EXPECT_EQ(h.engine()->GetVariable("N"), 1.0) << "the answering click turned the page";
    EXPECT_EQ(w.chain.pendingAction, 0);
    EXPECT_NE(w.state, CAdvText::kClosed);
    EXPECT_NE(w.state, CAdvText::kClosing);
}

// A question put up by someone else (as a menu bar's confirmation is): the window's row draws
// under its veil, neither lights nor takes the click on AUTO, and nothing of that click is
// carried out once the question has been answered.
TEST_F(WindowButtons, RowTakesNoPartWhileAModalDialogIsUp) {
    StartRow("", "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n");
    CAdvText& w = Window();
    CSpriteButtonCtrl* ctrl = w.Buttons();
    ASSERT_NE(ctrl, nullptr);
    const int ax = kWindowX + RowX(1) + 20, ay = kWindowY + 10;
    plat::test::SetMouse(ax, ay, 0);
    h.RunFrames(40);  // past the row's first 30 frames
    ASSERT_EQ(Pixel(ax, ay), kWindowButtonColor);

    auto* question = new CAdvPlainDialog("クイックセーブしますか？");
    plat::test::SetMouse(ax + 1, ay, 0);
    h.RunFrames(2);
    EXPECT_NE(Pixel(ax, ay), kWindowButtonColor) << "drawn above the question's veil";
    EXPECT_NE(ctrl->Button(CAdvText::kAutoButton)->state, CButton::kOver);
    plat::test::SetMouse(ax, ay, 1);
    h.RunFrames(1);
    plat::test::SetMouse(ax, ay, 0);
    h.RunFrames(2);
    EXPECT_EQ(ctrl->decided, -1);
    EXPECT_EQ(h.engine()->autoMode, 0);

    // いいえ answers the question; the click on AUTO is not carried out afterwards.
    const int nx = question->Left() + CAdvPlainDialog::kButtonX[1] + 30;
    const int ny = question->Top() + CAdvPlainDialog::kButtonY + 10;
    h.RunFrames(40);
    Click(nx, ny);
    ASSERT_EQ(PlainDialogs(), 0);
    EXPECT_EQ(h.main().dialogResult, 1);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->autoMode, 0);
    EXPECT_EQ(w.chain.pendingAction, 0);
    EXPECT_EQ(ctrl->frozen, 0) << "the row plays again once the question has gone";
}

// After PLAYEND the window is not drawn, and its row goes with it: not drawn, not lit.
TEST_F(WindowButtons, RowGoesWithTheWindowAfterTheScriptEnds) {
    StartRow("", "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 60\r\nPLAYEND\r\n");
    CAdvText& w = Window();
    CSpriteButtonCtrl* ctrl = w.Buttons();
    ASSERT_NE(ctrl, nullptr);
    const int ax = kWindowX + RowX(1) + 20, ay = kWindowY + 10;
    plat::test::SetMouse(ax, ay, 0);
    h.RunFrames(40);
    ASSERT_FALSE(h.engine()->scriptRunning);
    plat::test::SetMouse(ax + 1, ay, 0);
    h.RunFrames(2);
    EXPECT_EQ(ctrl->hidden, 1);
    EXPECT_NE(ctrl->Button(CAdvText::kAutoButton)->state, CButton::kOver);
    EXPECT_NE(Pixel(ax, ay), kWindowButtonColor);
    EXPECT_NE(Pixel(ax, ay), vgtest::kFrameColor);
}

// The hide-window screen brings back only a window that was shown when it came up: a window the
// script had closed stays closed when the screen ends.
TEST_F(WindowButtons, HideWindowScreenReopensOnlyAWindowThatWasShown) {
    StartRow("", "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n");
    CAdvText& w = Window();
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "open window" : "window closed by the script");
        if (!shown) {
            w.CloseAndClear();
            h.RunFrames(40);
            ASSERT_EQ(w.state, CAdvText::kClosed);
        }
        new CCloseTextWindow();
        h.RunFrames(40);
        EXPECT_EQ(w.state, CAdvText::kClosed);
        plat::test::SetKey(plat::key::Z, true);  // decide
        h.RunFrames(1);
        plat::test::SetKey(plat::key::Z, false);
        h.RunFrames(40);
        EXPECT_EQ(h.main().modal, 0);
        EXPECT_EQ(w.state, shown ? CAdvText::kOpen : CAdvText::kClosed);
    }
}

// A game whose quick-save confirmation names a picture that does not load: the real picture
// dialog would keep a 1 x 1 button no click reaches. The engine asks its plain question instead,
// and a click on はい saves.
TEST_F(WindowButtons, ConfirmationWithAMissingPictureAsksThePlainQuestion) {
    vgtest::WriteSolidPicture("dlg.png", 0x202020, 300, 120);
    vgtest::WriteSolidPicture("no.png", 0x804040, 60, 30);
    const std::string dialogs =
        "  <dialog>\n"
        "    <quicksave x=\"120\" y=\"80\" file=\"dlg.png\"><yes x=\"10\" y=\"60\" normal=\"missing.png\"/>"
        "<no x=\"90\" y=\"60\" normal=\"no.png\"/></quicksave>\n"
        "  </dialog>\n";
    StartRow(dialogs, "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n");
    const auto pictureDialog = g_AdvScreenFactories.createGraphicDialog;  // the engine's own
    ChainRecorder rec;
    g_AdvScreenFactories.createGraphicDialog = pictureDialog;
    const int bx = kWindowX + RowX(2) + 20, by = kWindowY + 10;
    plat::test::SetMouse(bx, by, 0);
    h.RunFrames(40);
    plat::test::SetMouse(bx, by, 1);
    h.RunFrames(1);
    plat::test::SetMouse(bx, by, 0);
    h.RunFrames(2);
    ASSERT_EQ(PlainDialogs(), 1);
    int pictureDialogs = 0;
    ForEachTaskOfKind(50, [&](Task* t) { pictureDialogs += dynamic_cast<CAdvPlainDialog*>(t) == nullptr; });
    CAdvPlainDialog* question = vgtest::FirstTask<CAdvPlainDialog>();
    EXPECT_EQ(pictureDialogs, 0);
    ASSERT_NE(question, nullptr);
    const int yx = question->Left() + CAdvPlainDialog::kButtonX[0] + 30;
    const int yy = question->Top() + CAdvPlainDialog::kButtonY + 10;
    h.RunFrames(60);
    Click(yx, yy);
    h.RunFrames(3);
    EXPECT_EQ(rec.saves, std::vector<int>{0});
    EXPECT_EQ(h.main().modal, 0);
}

// The plain question by keys and pad alone: the arrows move a focus (left はい, right いいえ, up and
// down to the other; none shown while the player uses the mouse, いいえ from the start once they
// use the keys), decide answers the focused one, and every cancel answers いいえ.
TEST_F(WindowButtons, ThePlainQuestionAnswersByKeysAndPad) {
    StartRow("", "N = 0\r\nLABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n");
    const auto tap = [this](const std::function<void(bool)>& hold) {
        hold(true);
        h.RunFrames(1);
        hold(false);
        h.RunFrames(1);
    };
    const auto key = [&](int k) { return [&tap, k] { tap([k](bool on) { plat::test::SetKey(k, on); }); }; };
    const auto padDirection = [&](uint32_t d) {
        return [&tap, d] { tap([d](bool on) { plat::test::SetPadDirections(on ? d : 0); }); };
    };
    const auto padButton = [&](int n) {
        return [&tap, n] { tap([n](bool on) { plat::test::SetPadButton(n, on); }); };
    };
    const auto rightClick = [this] {
        plat::test::SetMouse(7, 7, plat::MouseRight);
        h.RunFrames(1);
        plat::test::SetMouse(7, 7, 0);
        h.RunFrames(1);
    };
    struct Case {
        const char* name;
        bool keysFirst;  // the player used the keys before the question came up
        int focusAtStart;
        std::vector<std::function<void()>> presses;
        int32_t answer;
    };
    plat::test::SetPadConnected(true);
    const Case cases[] = {
        // From the mouse the first press only shows the focus, on いいえ.
        {"left, Z", false, -1, {key(plat::key::Left), key(plat::key::Z)}, 1},
        {"left, left, Z", false, -1, {key(plat::key::Left), key(plat::key::Left), key(plat::key::Z)}, 0},
        {"right, Return", false, -1, {key(plat::key::Right), key(plat::key::Return)}, 1},
        {"down, down, Space",
         false,
         -1,
         {key(plat::key::Down), key(plat::key::Down), key(plat::key::Space)},
         0},
        {"Z at once on the keys", true, 1, {key(plat::key::Z)}, 1},
        {"up, Z on the keys", true, 1, {key(plat::key::Up), key(plat::key::Z)}, 0},
        {"pad left, left, decide",
         false,
         -1,
         {padDirection(plat::pad::Left), padDirection(plat::pad::Left), padButton(1)},
         0},
        {"Escape", true, 1, {key(plat::key::Escape)}, 1},
        {"right click", false, -1, {rightClick}, 1},
        {"pad cancel", false, -1, {padButton(2)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keysFirst) {
            key(plat::key::Down)();
        } else {
            plat::test::SetMouse(3, 3, 0);
            h.RunFrames(1);
            plat::test::SetMouse(5, 5, 0);
            h.RunFrames(1);
        }
        auto* question = new CAdvPlainDialog("クイックセーブしますか？");
        EXPECT_EQ(question->focus, c.focusAtStart);
        h.RunFrames(20);  // past the question's input delay
        ASSERT_EQ(PlainDialogs(), 1);
        if (c.focusAtStart != -1) {
            // The focused answer is drawn lit, the other plain.
            const int x0 = question->Left() + CAdvPlainDialog::kButtonX[0] + 4;
            const int x1 = question->Left() + CAdvPlainDialog::kButtonX[1] + 4;
            const int y = question->Top() + CAdvPlainDialog::kButtonY + 4;
            EXPECT_NE(Pixel(x0, y), Pixel(x1, y));
        }
        for (const auto& press : c.presses) press();
        ASSERT_EQ(PlainDialogs(), 0) << "answered";
        EXPECT_EQ(h.main().dialogResult, c.answer);
        EXPECT_EQ(h.main().modal, 0);
        h.RunFrames(40);
    }
}

// A system-menu button whose picture does not load is left out as one not named; a menu left
// with none is not offered.
TEST_F(WindowButtons, SystemMenuLeavesOutButtonsWhosePicturesDoNotLoad) {
    StartRow();
    ChainRecorder rec;
    CAdvText& w = Window();
    vgtest::WriteSolidPicture("title.png", 0x303030, 40, 20);
    const char* names[] = {"gone.png", "title.png", "gone.png", "gone.png", "gone.png", "gone.png"};
    for (int i = 0; i < kSystemMenuButtons; ++i) w.SetSystemMenuButton(i, names[i], "", 10, 30 * i);
    Decide(CAdvText::kSystemMenuButton);
    RecordingPictureDialog* d = rec.LastDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->buttons.size(), 1u);
    EXPECT_EQ(d->buttons[0].normal, "title.png");
    ClearDialogs();
    for (int i = 0; i < kSystemMenuButtons; ++i) w.SetSystemMenuButton(i, "gone.png", "", 10, 30 * i);
    Quiet();
    EXPECT_EQ(w.Buttons()->Button(CAdvText::kSystemMenuButton)->enabled, 0);
}

// A choice up under the plain question (a confirmation whose pictures are missing): its buttons
// draw under the question's veil and take no click and no key until the question is answered;
// then they answer again.
void ExpectThePlainQuestionHoldsTheChoice(vgtest::AdvHarness& h, const std::function<void(int, int)>& click,
                                          const std::function<uint32_t(int, int)>& pixel) {
    CSpriteButtonCtrl* group = h.engine()->ButtonGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->Button(0), nullptr);
    const int bx = int(group->Button(0)->GetX()) + 12, by = int(group->Button(0)->GetY()) + 12;
    plat::test::SetMouse(bx, by, 0);
    h.RunFrames(40);
    const auto bright = [&](int x, int y) {
        const uint32_t c = pixel(x, y);
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    const uint32_t lit = bright(bx, by);
    ASSERT_NE(lit, 0u) << "the choice is drawn";

    auto* question = new CAdvPlainDialog("クイックセーブしますか？");
    plat::test::SetMouse(bx + 1, by, 0);
    h.RunFrames(3);
    EXPECT_LT(bright(bx, by), lit) << "drawn under the question's veil";
    click(bx, by);
    h.RunFrames(3);
    EXPECT_EQ(group->decided, -1);
    EXPECT_EQ(h.engine()->GetVariable("V"), -1.0);
    ASSERT_EQ(vgtest::CountTasks<CAdvPlainDialog>(), 1) << "the question is still up";

    // いいえ answers the question; then the choice answers the click.
    click(question->Left() + CAdvPlainDialog::kButtonX[1] + 30,
          question->Top() + CAdvPlainDialog::kButtonY + 10);
    ASSERT_EQ(vgtest::CountTasks<CAdvPlainDialog>(), 0);
    h.RunFrames(40);
    click(bx, by);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("V"), 0.0);
    EXPECT_EQ(h.engine()->GetVariable("N"), 7.0);
}

TEST_F(WindowButtons, ThePlainQuestionHoldsAButtonChoiceUnderIt) {
    vgtest::WriteSolidPicture("choice.png", 0x40C040, 100, 40);
    StartRow("", "N = 0\r\nV = -1\r\nBUTTON V,\"choice.png\",\"\",100,150\r\nN = 7\r\nWAIT 100000\r\n");
    ExpectThePlainQuestionHoldsTheChoice(
        h, [this](int x, int y) { Click(x, y); }, [this](int x, int y) { return Pixel(x, y); });
}

// Choice bars that stand apart (one under the other, 60 pixels down from (100, 120)) for the
// SELECT statements reached after this.
void UseChoiceBars(CAdvScript& engine) {
    vgtest::WriteSolidPicture("bar.png", 0x406080, 200, 40);
    vgtest::WriteSolidPicture("baro.png", 0x80A0C0, 200, 40);
    AdvChoiceLayout& c = engine.choiceLayout;
    c.barFile = "bar.png";
    c.barOver = "baro.png";
    c.topX = 100;
    c.topY = 120;
    c.stepY = 60;
    c.textX = c.textY = 10;
    c.textSize = 16;
    g_GameData->SetSelectOffset(c.topX, c.topY);
}

TEST_F(WindowButtons, ThePlainQuestionHoldsASelectUnderIt) {
    StartRow("", "N = 0\r\nV = -1\r\nWAIT 40\r\nSELECT V,\"一つ目\",\"二つ目\"\r\nN = 7\r\nWAIT 100000\r\n");
    UseChoiceBars(*h.engine());
    h.RunFrames(20);
    ASSERT_NE(h.engine()->ButtonGroup(), nullptr);
    ASSERT_EQ(h.engine()->ButtonGroup()->Button(1)->GetY() - h.engine()->ButtonGroup()->Button(0)->GetY(),
              60.0f);
    ExpectThePlainQuestionHoldsTheChoice(
        h, [this](int x, int y) { Click(x, y); }, [this](int x, int y) { return Pixel(x, y); });
}

// A SELECT the story puts up while the player uses the keys or a pad shows no focus until a press
// made while it stands: that press lights the first bar and chooses nothing (a press paging the
// text before never chooses), then decide chooses the lit bar and down moves on. To a player on
// the mouse nothing is lit until the pointer is on a bar, and decide alone chooses nothing.
TEST_F(WindowButtons, ASelectShowsItsFocusAtTheFirstPressMadeWhileItStands) {
    StartRow("",
             "N = 0\r\nA = -1\r\nB = -1\r\nC = -1\r\nWAIT 60\r\nSELECT A,\"一つ目\",\"二つ目\"\r\nWAIT 60\r\n"
             "SELECT B,\"一つ目\",\"二つ目\"\r\nWAIT 60\r\nSELECT C,\"一つ目\",\"二つ目\"\r\nN = 7\r\n"
             "WAIT 100000\r\n");
    UseChoiceBars(*h.engine());
    const auto tap = [this](int k) {
        plat::test::SetKey(k, true);
        h.RunFrames(1);
        plat::test::SetKey(k, false);
        h.RunFrames(1);
    };
    // Runs until the next choice has stood for 40 frames (its decisions count from its 31st).
    const auto choiceUp = [this]() -> CSpriteButtonCtrl* {
        for (int i = 0; i < 200; ++i) {
            CSpriteButtonCtrl* g = h.engine()->ButtonGroup();
            if (g && !g->done && g->frameCounter >= 40) return g;
            h.RunFrames(1);
        }
        return nullptr;
    };
    const auto lit = [](CSpriteButtonCtrl* g, int slot) { return g->Button(slot)->state == CButton::kOver; };

    // On the keys (a press while the page waits): nothing lit; the first decide lights the first
    // bar and chooses nothing; the next chooses it.
    tap(plat::key::Down);
    CSpriteButtonCtrl* g = choiceUp();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(lit(g, 0));
    EXPECT_FALSE(lit(g, 1));
    tap(plat::key::Z);
    h.RunFrames(5);
    EXPECT_TRUE(lit(g, 0));
    EXPECT_FALSE(lit(g, 1));
    EXPECT_EQ(h.engine()->GetVariable("A"), -1.0) << "the press that showed the focus chose nothing";
    const int bx = int(g->Button(0)->GetX()) + 12, by = int(g->Button(0)->GetY()) + 12;
    EXPECT_NE(Pixel(bx, by), 0u);
    tap(plat::key::Z);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("A"), 0.0);

    // Still on the keys: the first press (down) lights the first bar, the next moves to the second.
    g = choiceUp();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(lit(g, 0));
    tap(plat::key::Down);
    EXPECT_TRUE(lit(g, 0));
    tap(plat::key::Down);
    EXPECT_TRUE(lit(g, 1));
    tap(plat::key::Return);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("B"), 1.0);

    // On the mouse (moved, resting off the bars): nothing lit, decide alone chooses nothing; the
    // bar under the pointer lights and a click chooses it.
    plat::test::SetMouse(600, 20, 0);
    h.RunFrames(1);
    plat::test::SetMouse(602, 22, 0);
    g = choiceUp();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(lit(g, 0));
    EXPECT_FALSE(lit(g, 1));
    tap(plat::key::Space);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("C"), -1.0);
    const int x1 = int(g->Button(1)->GetX()) + 12, y1 = int(g->Button(1)->GetY()) + 12;
    plat::test::SetMouse(x1, y1, 0);
    h.RunFrames(2);
    EXPECT_TRUE(lit(g, 1));
    Click(x1, y1);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("C"), 1.0);
    EXPECT_EQ(h.engine()->GetVariable("N"), 7.0);
}

// BUTTON with a picture that does not load: the choice stays, a plain box with the picture's name
// that a click chooses.
TEST_F(WindowButtons, ButtonChoiceWithAMissingPictureStaysChoosable) {
    StartRow("",
             "N = 0\r\nV = -1\r\nBUTTON V,\"pics\\nothere.png\",\"\",100,150\r\nN = 7\r\nWAIT 100000\r\n");
    CSpriteButtonCtrl* group = h.engine()->ButtonGroup();
    ASSERT_NE(group, nullptr);
    CButton* b = group->Button(0);
    ASSERT_NE(b, nullptr);
    EXPECT_GE(b->GetWidth(), 120);
    EXPECT_GE(b->GetHeight(), 36);
    EXPECT_EQ(b->label.sourceText, "nothere.png");
    plat::test::SetMouse(110, 160, 0);
    h.RunFrames(40);
    EXPECT_NE(Pixel(110, 160), 0u) << "the box is drawn";
    plat::test::SetMouse(112, 162, 1);
    h.RunFrames(1);
    plat::test::SetMouse(112, 162, 0);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("V"), 0.0);
    EXPECT_EQ(h.engine()->GetVariable("N"), 7.0);
}

}  // namespace
