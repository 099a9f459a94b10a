// The menu bars: the slide curves, the trigger area and its hide timer, what slides an open bar
// out, the information hint, the sliders, the inert bar, the drawing; then the buttons read from
// the layout, what each chosen button does, the follow-up of each chain by answer and the enable
// states; last a quick save with the mouse in the frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/adv_menu.h"
#include "adv/screens/close_text_window.h"
#include "adv/screens/effects/small_effects.h"
#include "adv/screens/plain_dialog.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/app/engine_seams.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"
#include "media/functions/media_functions.h"
#include "media/media_objects.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "platform/plat_test_display.h"
#include "tests/adv_screens/chain_recorder.h"
#include "tests/adv_screens/screens_fixture.h"
#include "tests/support/audio_encode.h"
#include "tests/support/task_scan.h"

namespace {

using vgtest::ChainRecorder;
using vgtest::CountTasks;
using vgtest::DeleteTasks;
using vgtest::RecordingPictureDialog;

// Each color paints one kind of test picture (the bar, the buttons, the on marks, the indicators),
// so a pixel read tells which picture covers a spot; the colors must differ from each other and
// from the black that DrawBarAlone clears to.
constexpr uint32_t kBarColor = 0x206020;
constexpr uint32_t kButtonColor = 0x3040A0;
constexpr uint32_t kMarkColor = 0xF0E020;
constexpr uint32_t kInfoColor = 0xE040E0;
// kBarX is the bar's x from the position element. A button's screen x is kBarX plus SlotX, and
// kButtonY is its y inside the bar, which is also its screen y while the bar rests at offset 0.
constexpr int kBarX = 100;
constexpr int kButtonY = 4;
// Button k of the bar stands at x = 22 k (relative to the bar), 20 x 20.
constexpr int SlotX(int id) {
    // The id alone places a button, so the ids used in a layout never overlap. For example, quit
    // (7) sits at 154 inside the bar, at 254 on screen.
    return 22 * id;
}
// The trigger area (strict): x 100 .. 200, y 0 .. 10 (exclusive).
constexpr int kAreaLeft = 100, kAreaRight = 200, kAreaTop = 0, kAreaBottom = 10;

// Builds one button element: the id gives x, extra is pasted inside the opening tag as more
// attributes, and kids go between the tags. Button("quit", 7) gives <quit x="154" y="4"
// normal="b.png" over="b.png"></quit>.
std::string Button(const char* element, int id, const std::string& extra = "", const std::string& kids = "") {
    return std::string("<") + element + " x=\"" + std::to_string(SlotX(id)) + "\" y=\"" +
           std::to_string(kButtonY) + "\" normal=\"b.png\" over=\"b.png\"" + extra + ">" + kids + "</" +
           element + ">";
}

// A bar with every button of the table, the sliders, the indicators and two confirmations.
std::string FullBar(const std::string& position) {
    // The tip picture is nested under several buttons. The info children of automode and
    // dramaticmode give the screen places of the auto and dramatic indicators (600,400 and
    // 600,440) that the drawing test reads.
    const std::string tip = "<tips x=\"0\" y=\"30\" file=\"tip.png\"/>";
    // The position element goes between the base and the buttons. The dialog part gives pictures
    // only to the title and quickload confirmations. Exit and quick save get none, so those
    // confirmations come up as the engine's plain dialog.
    return "<advtopmenu><base file=\"bar.png\"/>" + position + "<button>" + Button("save", 1) +
           Button("load", 2) + Button("quicksave", 3) + Button("quickload", 4) + Button("config", 5) +
           Button("title", 6) + Button("quit", 7) + Button("skip", 13, " on=\"on.png\"", tip) +
           Button("automode", 12, " on=\"on.png\"", tip + "<info x=\"600\" y=\"400\" file=\"info.png\"/>") +
           Button("backlog", 14, "", tip) + Button("systemmenu", 18) +
           Button("soundvolume", 8, "",
                  "<slider x=\"176\" y=\"30\" margin=\"2\" normal=\"track.png\" cursor=\"knob.png\" "
                  "bar=\"fill.png\"/>") +
           Button("alphavolume", 10, "",
                  "<slider x=\"220\" y=\"30\" margin=\"2\" normal=\"track.png\" cursor=\"knob.png\" "
                  "bar=\"fill.png\"/>") +
           Button("color", 19) + Button("calendar", 20, "", tip) + Button("voicerepeat", 22, "", tip) +
           Button("voicekeep", 23, "", tip) +
           Button("dramaticmode", 15, "", tip + "<info x=\"600\" y=\"440\" file=\"info.png\"/>") +
           Button("windowmode", 16, "", tip) +
           Button("emergencymode", 17, " file=\"warn.png\" soundfile=\"warn.ogg\"", tip) +
           "<sound click=\"se\\click.wav\" over=\"se\\over.wav\" cancel=\"se\\cancel.wav\" "
           "open=\"se\\open.wav\" close=\"se\\close.wav\"/>"
           "</button><dialog>"
           "<title x=\"120\" y=\"80\" file=\"dlg.png\"><yes x=\"10\" y=\"60\" normal=\"yes.png\" over=\"yeso.png\"/>"
           "<no x=\"90\" y=\"60\" normal=\"no.png\" over=\"noo.png\"/></title>"
           "<quickload x=\"5\" y=\"6\" file=\"q.png\"><yes normal=\"y.png\"/><no normal=\"n.png\"/></quickload>"
           "</dialog></advtopmenu>";
}

// The default information child makes the hint play with time 3 from hint.png. The
// information-hint test reads its timing from these values.
std::string DefaultPosition(const std::string& info = "<information x=\"10\" y=\"10\" time=\"3\" "
                                                      "file=\"hint.png\"/>") {
    // The area bounds come from the shared constants, so PointInArea and the edge checks match
    // what the layout declares.
    return "<position x=\"" + std::to_string(kBarX) + "\" y=\"0\"><area left=\"" + std::to_string(kAreaLeft) +
           "\" right=\"" + std::to_string(kAreaRight) + "\" top=\"" + std::to_string(kAreaTop) + "\" bottom=\"" +
           std::to_string(kAreaBottom) + "\"/>" + info + "</position>";
}

std::string Layout(const std::string& bars) {
    // Only the bars passed in are added, and the default has no bottom bar element. The tests
    // therefore find the bottom bar suppressed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
           "  <messagewindow file=\"win.png\" x=\"40\" y=\"300\" alpha=\"100\" width=\"400\" height=\"100\">"
           "<facewindow x=\"10\" y=\"5\"/></messagewindow>\n" +
           bars + "\n</system>\n";
}

// A calendar widget that records only Toggle calls; every other call does nothing. Tests put its
// Handle into widget slot 21 and delete it themselves once the check is done.
struct RecordingCalendar : Task, IAdvCalendar {
    void Update() override {}
    void Draw() override {}
    void Show() override {}
    void Hide() override {}
    void Leave() override {}
    void Toggle() override { ++toggles; }
    void SetDayPicture(int, int, const std::string&) override {}
    int toggles = 0;
};

class MenuBar : public vgtest::ScreensTest {
protected:
    // The default scenario increments N once after LABEL TITLE, then waits long enough that the
    // script keeps running for the whole test. TitleAnswerRestartsAtTheTitleLabel relies on N
    // being 1 here.
    void StartBar(const std::string& bars = FullBar(DefaultPosition()),
                  const std::string& scenario = "LABEL TITLE\r\nN = N + 1\r\nWAIT 100000\r\n") {
        // The pictures must be on disk before Start, because the layout is read while the harness
        // starts.
        vgtest::WriteDialogPictures();
        vgtest::WriteSolidPicture("bar.png", kBarColor, 600, 24);
        vgtest::WriteSolidPicture("b.png", kButtonColor, 20, 20);
        vgtest::WriteSolidPicture("on.png", kMarkColor, 20, 20);
        vgtest::WriteSolidPicture("info.png", kInfoColor, 30, 10);
        vgtest::WriteSolidPicture("hint.png", 0xFFFFFF, 8, 8);
        vgtest::WriteSolidPicture("tip.png", 0x808080, 40, 10);
        vgtest::WriteSolidPicture("track.png", 0x101010, 16, 100);
        vgtest::WriteSolidPicture("knob.png", 0x808080, 16, 8);
        vgtest::WriteSolidPicture("fill.png", 0x404040, 16, 100);
        Start(Layout(bars), scenario);
        h.RunFrames(1);
        // Confirmations are asked by default. The rows of the action tests lower this where they
        // need the direct path.
        g_GlobalConfig->dialogCheck = 1;
        // The loader gives every owner the layout's system menu.
        const char* names[] = {"close", "title", "save", "load", "config", "exit"};
        // kSystemMenuButtons must not exceed the six names below, or the loop reads past the
        // array. Button i stands 30 i below the menu's top.
        Bar().SetSystemMenuBase("menu.png", 200, 100);
        for (int i = 0; i < kSystemMenuButtons; ++i)
            Bar().SetSystemMenuButton(i, std::string(names[i]) + ".png", "", 10, 30 * i);
    }

    // The cast is not checked: the top menu task must exist and be a CAdvMenu whenever a test
    // calls this.
    CAdvMenu& Bar() const { return *dynamic_cast<CAdvMenu*>(h.engine()->topMenu.GetTask()); }

    // Writes the mouse position straight into the engine's input state, not through the platform
    // mouse. The bar sees it at its next Update.
    void PointAt(int x, int y) {
        h.main().input.mouseX = x;
        h.main().input.mouseY = y;
    }
    // PointInArea lands at (110, 5), strictly inside the area. PointAway lands at (620, 470),
    // outside the area and off every button.
    void PointInArea() { PointAt(kAreaLeft + 10, kAreaTop + 5); }
    void PointAway() { PointAt(620, 470); }
    // One update of the bar with nothing pressed (or the given word pressed this frame).
    void Quiet(uint32_t word = 0) {
        // With the previous word at zero, every bit in word counts as a fresh press on this
        // update.
        h.main().input.prevInputWord = 0;
        h.main().input.inputWord = word;
        // Calls the bar's Update alone, not the frame loop, so each call advances only the bar and
        // the tests can count single updates.
        Bar().Update();
    }
    // The bar fully out, with the pointer resting in its area.
    void OpenFully() {
        // Keeping the pointer in the area stops the hide timer. The opening curve reaches 0 at n =
        // 2 x slide time (60 for the default of 30), so 61 updates are enough to reach kOpen.
        PointInArea();
        Bar().Open();
        for (int i = 0; i < 2 * CAdvMenu::kDefaultSlideTime + 1; ++i) Quiet();
        ASSERT_EQ(Bar().state, CAdvMenu::kOpen);
    }
    void Decide(int id) {
        // Setting decided directly stands for the control having chosen that button. The following
        // update is the one that acts on it.
        CSpriteButtonCtrl* ctrl = Bar().Buttons();
        ASSERT_NE(ctrl, nullptr);
        ctrl->decided = id;
        Quiet();
    }
    void FollowUp(int32_t pending, int32_t result) {
        // Puts the chain in the state of waiting on pending with the given answer, then one update
        // runs the follow-up.
        vgtest::AnswerChain(Bar().chain, pending, result);
        Quiet();
    }
    void ClearDialogs() {
        // Removes the dialogs a row opened, so that the counts in the next row start from zero.
        vgtest::ClearChainDialogs();
        DeleteTasks<CCloseTextWindow>();
    }
    void DrawBarAlone() {
        // The main surface is cleared to black and tint and blend state are reset, then only the
        // bar draws. Any pixel that is not black came from the bar or its indicators.
        plat::SetRenderTarget(h.main().mainSurface);
        plat::SetClearColor(0, 0, 0);
        plat::ClearTarget();
        plat::SetTint(255, 255, 255);
        g_BlendMode = -1;
        Bar().Draw();
    }
};

// With height 32 and time 30, the opening curve rises from -32 at n = 0, overshoots past 0 near n
// = 40, and settles at 0 at n = 60. The closing curve runs the same path backwards.
TEST(MenuBarSlide, CurvesOvershootAndMirrorEachOther) {
    struct Row {
        int n;
        float opening, closing;
    };
    // At n = 30 both curves give 4.0, the point where they cross. The table is rounded to three
    // decimals, which is why the checks use a 0.01 tolerance.
    const Row rows[] = {
        {0, -32.0f, 0.0f}, {10, -15.556f, 5.778f}, {20, -3.556f, 7.111f},
        {30, 4.0f, 4.0f},  {40, 7.111f, -3.556f},  {60, 0.0f, -32.0f},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(CAdvMenu::OpeningOffset(r.n, 32, 30), r.opening, 0.01f) << "frame " << r.n;
        EXPECT_NEAR(CAdvMenu::ClosingOffset(r.n, 32, 30), r.closing, 0.01f) << "frame " << r.n;
    }
    // The peak of the overshoot, (h + 16)^2 / (8h + 64), at n = 42 for the defaults.
    float peak = -100.0f;
    int peakAt = -1;
    // The strict comparison keeps the first frame that reaches the maximum. For h = 32: 48 squared
    // is 2304, 8h + 64 is 320, and 2304 / 320 = 7.2.
    for (int n = 0; n <= 60; ++n)
        if (CAdvMenu::OpeningOffset(n, 32, 30) > peak) peak = CAdvMenu::OpeningOffset(n, 32, 30), peakAt = n;
    EXPECT_EQ(peakAt, 42);
    EXPECT_NEAR(peak, 7.2f, 0.01f);
    // Another height and time: closing at u equals opening at 2 - u.
    for (int n = 0; n <= 40; n += 5)
        EXPECT_NEAR(CAdvMenu::ClosingOffset(n, -24, 20), CAdvMenu::OpeningOffset(40 - n, -24, 20), 1e-3f) << n;
}

TEST_F(MenuBar, OpensInTheAreaStaysOnAButtonAndSlidesBack30UpdatesAfterLeavingBoth) {
    StartBar();
    CAdvMenu& bar = Bar();
    EXPECT_EQ(bar.state, CAdvMenu::kClosed);
    // A closed bar rests at -32, the same offset both curves give at their far end.
    EXPECT_EQ(bar.slideOffset, -32.0f);
    // The area is strict: its edge does not count.
    PointAt(kAreaLeft, kAreaTop + 5);
    Quiet();
    EXPECT_EQ(bar.state, CAdvMenu::kClosed);
    PointInArea();
    Quiet();
    EXPECT_EQ(bar.state, CAdvMenu::kOpening);
    EXPECT_EQ(bar.openedOnce, 1);
    for (int i = 0; i < 60; ++i) Quiet();
    EXPECT_EQ(bar.state, CAdvMenu::kOpen);
    EXPECT_EQ(bar.slideOffset, 0.0f);
    // The bar's buttons run one priority step above the bar itself.
    EXPECT_EQ(bar.Buttons()->GetPriority(), CAdvMenu::kPriority + 1.0f);

    // Resting on the quit button, outside the area: out for good.
    PointAt(kBarX + SlotX(CAdvMenu::kQuitButton) + 10, kButtonY + 15);
    // Guards the premise: if the button row moved up into the area, the test would no longer show
    // that a button alone keeps the bar out.
    ASSERT_GE(kButtonY + 15, kAreaBottom);
    // 200 updates is far past the 30-update hide timer, so staying open here comes from the
    // button, not from the timer.
    for (int i = 0; i < 200; ++i) Quiet();
    EXPECT_EQ(bar.state, CAdvMenu::kOpen);

    // Leaving both: the hide timer runs out and the 31st update starts the slide back.
    PointInArea();
    Quiet();
    PointAway();
    for (int i = 0; i < 30; ++i) {
        Quiet();
        ASSERT_EQ(bar.state, CAdvMenu::kOpen) << "update " << i + 1;
    }
    Quiet();
    EXPECT_EQ(bar.state, CAdvMenu::kClosing);
    for (int i = 0; i < 60; ++i) Quiet();
    EXPECT_EQ(bar.state, CAdvMenu::kClosed);
    // The offset comes from float curve steps, so it is compared with a tolerance.
    EXPECT_NEAR(bar.slideOffset, -32.0f, 1e-4f);
}

TEST_F(MenuBar, ReversingASlideKeepsTheFrameCount) {
    StartBar();
    CAdvMenu& bar = Bar();
    PointInArea();
    // The first update switches to kOpening. The next 20 advance the frame counter to 20.
    for (int i = 0; i < 21; ++i) Quiet();  // the first opens, the next 20 slide
    ASSERT_EQ(bar.state, CAdvMenu::kOpening);
    ASSERT_EQ(bar.frameCounter, 20);
    // Reversing keeps the counter, so the bar goes on from the same point on the other curve
    // instead of restarting.
    bar.Close();
    EXPECT_EQ(bar.state, CAdvMenu::kClosing);
    EXPECT_EQ(bar.frameCounter, 20);
    PointAway();
    // With the pointer away and the timer cleared, nothing on this update sends the bar back out.
    bar.hideTimer = 0;
    Quiet();
    EXPECT_NEAR(bar.slideOffset, CAdvMenu::ClosingOffset(21, 32, 30), 1e-4f) << "on the other curve";
    bar.Open();
    EXPECT_EQ(bar.state, CAdvMenu::kOpening);
    EXPECT_EQ(bar.frameCounter, 21);
}

// Each row holds one cause that must slide an open bar back and keep it closed, even with the
// pointer resting in the area.
TEST_F(MenuBar, WhatSlidesAnOpenBarOutWithThePointerInside) {
    StartBar();
    struct Row {
        const char* what;
        uint32_t word;
        uint8_t modal, enabled, running;
    };
    // In order: the P key held, a modal screen, the bar disabled as the ADVMENUOFF row names it,
    // and the script no longer running.
    const Row rows[] = {
        {"P held", inputbit::kP, 0, 1, 1},
        {"a modal screen", 0, 1, 1, 1},
        {"ADVMENUOFF", 0, 0, 0, 1},
        {"the script stopped", 0, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The previous row left the bar closed, so each row opens it fully again.
        OpenFully();
        h.main().modal = r.modal;
        Bar().SetEnabled(r.enabled != 0);
        h.engine()->scriptRunning = r.running;
        PointInArea();
        Quiet(r.word);
        EXPECT_EQ(Bar().state, CAdvMenu::kClosing);
        // 80 updates run past the 60 of a full slide, and the bar must not reopen while the cause
        // holds.
        for (int i = 0; i < 80; ++i) Quiet(r.word);
        EXPECT_EQ(Bar().state, CAdvMenu::kClosed) << "kept out";
        // Clears all three causes before the next row. The pointer is left in the area, which the
        // last check after the loop relies on.
        h.main().modal = 0;
        Bar().SetEnabled(true);
        h.engine()->scriptRunning = 1;
    }
    // Enabled again, the bar reacts to its area again.
    Quiet();
    EXPECT_EQ(Bar().state, CAdvMenu::kOpening);
}

TEST_F(MenuBar, InformationHintPlaysEveryTwoPeriodsPlusOneUntilTheFirstOpen) {
    StartBar();
    CAdvMenu& bar = Bar();
    // Clearing the effects and the counter gives a known start, because the hint is seen only as a
    // CNormalEffect task appearing.
    DeleteTasks<CNormalEffect>();
    bar.infoCounter = 0;
    PointAway();
    std::vector<int> playedAt;
    // Each play is recorded and then deleted. With infoTime 3 the first play comes at update 3 and
    // the next ones every 7 updates (2 x 3 + 1): 10, 17, 24.
    for (int update = 1; update <= 24; ++update) {
        Quiet();
        if (CountTasks<CNormalEffect>() > 0) {
            playedAt.push_back(update);
            DeleteTasks<CNormalEffect>();
        }
    }
    EXPECT_EQ(playedAt, (std::vector<int>{3, 10, 17, 24})) << "infoTime 3: at 3, then every 7";

    // Never while the shooting world plays.
    static int dummyWorld = 0;
    // The seam reports any world as active, so a non-null global is all the engine needs to treat
    // the shooting world as playing. 14 updates cover two hint periods.
    g_ShootingWorld = reinterpret_cast<CShootingWorld*>(&dummyWorld);
    g_EngineSeams.isShootingWorldActive = [](const CShootingWorld*) { return true; };
    for (int i = 0; i < 14; ++i) Quiet();
    EXPECT_EQ(CountTasks<CNormalEffect>(), 0);
    // Both are cleared so the rest of the test sees no shooting world.
    g_EngineSeams.isShootingWorldActive = nullptr;
    g_ShootingWorld = nullptr;

    // Never again once the bar has been opened.
    PointInArea();
    Quiet();
    PointAway();
    for (int i = 0; i < 40; ++i) Quiet();
    EXPECT_EQ(bar.openedOnce, 1);
    EXPECT_EQ(CountTasks<CNormalEffect>(), 0);
}

TEST_F(MenuBar, VolumeSliderWritesOnlyWhileHoveredAndSnapsBackToTheSetting) {
    StartBar();
    ChainRecorder rec;
    OpenFully();
    CAdvMenu& bar = Bar();
    CSpriteButtonCtrl* ctrl = bar.Buttons();
    // The two sliders have button ids of their own, apart from the buttons that show them.
    CButton* volume = ctrl->Button(CAdvMenu::kVolumeSlider);
    CButton* alpha = ctrl->Button(CAdvMenu::kAlphaSlider);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(alpha, nullptr);
    // A slider stays inactive until its button is hovered.
    EXPECT_EQ(volume->active, 0);
    g_GlobalConfig->auxVolume = 80;
    g_GlobalConfig->auxMute = 0;

    // Hovering the volume button shows the slider and writes the setting.
    PointAt(kBarX + SlotX(CAdvMenu::kVolumeButton) + 10, kButtonY + 10);
    Quiet();
    EXPECT_EQ(volume->active, 1);
    volume->SetValue(30.0f);
    Quiet();
    EXPECT_EQ(g_GlobalConfig->auxVolume, 30);

    // Away from both, the slider shows the setting again (0 while muted) and hides after 15.
    PointInArea();
    volume->SetValue(55.0f);
    g_GlobalConfig->auxMute = 1;
    Quiet();
    EXPECT_EQ(g_GlobalConfig->auxVolume, 30) << "not written while not hovered";
    EXPECT_EQ(volume->GetValue(), 0) << "muted: back to 0";
    g_GlobalConfig->auxMute = 0;
    Quiet();
    EXPECT_EQ(volume->GetValue(), 30);
    // Counting this update, the slider has been away for 15 updates and is still active. The 16th
    // update away hides it.
    for (int i = 0; i < 13; ++i) Quiet();
    EXPECT_EQ(volume->active, 1);
    Quiet();
    EXPECT_EQ(volume->active, 0);

    // The alpha slider writes on every update, hovered or not.
    alpha->SetValue(45.0f);
    Quiet();
    EXPECT_EQ(g_GlobalConfig->windowAlpha, 45);
}

// The top bar of this layout has no position, the bottom one no element at all.
TEST_F(MenuBar, MissingElementOrPositionLeavesTheBarInert) {
    // Only a top bar with a base and one quit button, with no position element.
    StartBar("<advtopmenu><base file=\"bar.png\"/><button>" + Button("quit", 7) + "</button></advtopmenu>");
    auto* bottom = dynamic_cast<CAdvMenu*>(h.engine()->bottomMenu.GetTask());
    ASSERT_NE(bottom, nullptr);
    for (CAdvMenu* bar : {&Bar(), bottom}) {
        EXPECT_EQ(bar->suppressed, 1);
        PointInArea();
        bar->Open();
        // The frame loop runs first. The counter must then stay the same across a direct Update,
        // which shows that Update returns at once.
        h.RunFrames(5);
        const int32_t frames = bar->frameCounter;
        bar->Update();
        EXPECT_EQ(bar->frameCounter, frames) << "no update";
        // Even the quit button is not created when the bar is inert.
        EXPECT_EQ(bar->Buttons()->Button(CAdvMenu::kQuitButton), nullptr);
    }
    // At offset 0 a drawn bar would cover (105, 5), so a black pixel there means nothing was
    // drawn.
    Bar().slideOffset = 0;
    DrawBarAlone();
    EXPECT_EQ(Pixel(kBarX + 5, 5), 0u) << "nothing drawn, though the picture was read";
}

TEST_F(MenuBar, DrawsAtTheSlideOffsetWithIndicatorsAtTheirScreenPlaces) {
    StartBar();
    CAdvMenu& bar = Bar();
    struct Row {
        float offset;
        bool autoOn, dramaticOn;
    };
    const Row rows[] = {{0.0f, true, false}, {-12.0f, false, true}, {-32.0f, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "offset " << r.offset);
        bar.slideOffset = r.offset;
        h.engine()->autoMode = r.autoOn ? 1 : 0;
        g_GlobalConfig->dramaticMode = r.dramaticOn ? 1 : 0;
        DrawBarAlone();
        // bar.png is 24 rows tall, so its last row lies at offset + 23. At -12 that is row 11. At
        // -32 the last row would be at -9, so nothing of the bar is on screen.
        const int barBottom = int(r.offset) + 23;
        if (barBottom >= 0) {
            EXPECT_EQ(Pixel(kBarX + 300, barBottom), kBarColor);
            EXPECT_EQ(Pixel(kBarX + 300, barBottom + 1), 0u);
        } else {
            EXPECT_EQ(Pixel(kBarX + 300, 0), 0u) << "out of the screen";
        }
        // info.png is 30 x 10, placed at (600, 400) and (600, 440), so these points fall inside
        // it. The indicators sit at fixed screen places whatever the slide offset.
        EXPECT_EQ(Pixel(605, 405) == kInfoColor, r.autoOn) << "the auto indicator";
        EXPECT_EQ(Pixel(605, 445) == kInfoColor, r.dramaticOn) << "the dramatic indicator";
    }
    // P held: the bar's picture goes, the indicators stay.
    h.main().input.inputWord = inputbit::kP;
    DrawBarAlone();
    EXPECT_EQ(Pixel(kBarX + 300, 0), 0u);
    EXPECT_EQ(Pixel(605, 445), kInfoColor);
    h.main().input.inputWord = 0;
    g_GlobalConfig->dramaticMode = 0;
    h.engine()->autoMode = 0;
}

TEST_F(MenuBar, SkipAndAutoMarksBlinkOnlyWhileOpen) {
    StartBar();
    g_GlobalConfig->skipMode = 1;  // the text is unread: the skip mode must be allowed to skip it
    CAdvMenu& bar = Bar();
    const int skipX = kBarX + SlotX(CAdvMenu::kSkipButton) + 5;
    const int autoX = kBarX + SlotX(CAdvMenu::kAutoButton) + 5;
    const int y = kButtonY + 5;
    struct Row {
        int32_t frame, state;
        uint8_t skip, autoMode;
        bool skipShown, autoShown;
    };
    // The marks blink on a 60-frame cycle: shown for frames 0 to 29, hidden for 30 to 59, shown
    // again at 61. A mark appears only while its mode is on, which is why frame 29 shows auto and
    // not skip.
    const Row rows[] = {
        {0, CAdvMenu::kOpen, 1, 0, true, false},  {29, CAdvMenu::kOpen, 0, 1, false, true},
        {30, CAdvMenu::kOpen, 1, 1, false, false}, {61, CAdvMenu::kOpen, 1, 1, true, true},
        {5, CAdvMenu::kOpening, 1, 1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "frame " << r.frame << " state " << r.state);
        bar.frameCounter = r.frame;
        bar.state = r.state;
        bar.slideOffset = 0;
        h.engine()->skipMode = r.skip;
        h.engine()->autoMode = r.autoMode;
        DrawBarAlone();
        EXPECT_EQ(Pixel(skipX, y) == kMarkColor, r.skipShown);
        EXPECT_EQ(Pixel(autoX, y) == kMarkColor, r.autoShown);
    }
    h.engine()->skipMode = 0;
    h.engine()->autoMode = 0;
}

TEST_F(MenuBar, ReadsItsButtonsSoundsAndConfirmationsFromTheLayout) {
    StartBar();
    CAdvMenu& bar = Bar();
    CSpriteButtonCtrl* ctrl = bar.Buttons();
    // Every id the layout declares. 21 is not declared, so it must stay empty; 9 and 11 are
    // checked only as the slider ids.
    const int ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23};
    for (int id : ids) {
        CButton* b = ctrl->Button(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->x, float(SlotX(id))) << id;
        EXPECT_EQ(b->y, float(kButtonY)) << id;
    }
    EXPECT_EQ(ctrl->Button(21), nullptr);
    EXPECT_NE(ctrl->Button(CAdvMenu::kVolumeSlider), nullptr);
    EXPECT_NE(ctrl->Button(CAdvMenu::kAlphaSlider), nullptr);
    EXPECT_EQ(bar.emergencyPicture, "warn.png");
    EXPECT_EQ(bar.emergencySound, "warn.ogg");
    EXPECT_EQ(bar.autoInfoLoaded, 1);
    EXPECT_EQ(bar.autoInfoX, 600);
    EXPECT_EQ(bar.dramaticInfoY, 440);
    EXPECT_EQ(bar.row.skipMark.x, SlotX(CAdvMenu::kSkipButton));
    EXPECT_EQ(bar.infoTime, 3);
    EXPECT_EQ(bar.infoFile, "hint.png");
    // The control's decide sound points at the bar's click sound, which the layout's sound element
    // fills.
    EXPECT_EQ(ctrl->decideSound, &bar.row.clickSound) << "the layout's sounds replace none";
    // The title confirmation is read from the dialog's title element. Exit has no element, so it
    // cannot be answered with pictures.
    const ConfirmDialogDef& title = bar.chain.confirms[kConfirmTitle];
    EXPECT_EQ(title.base, "dlg.png");
    EXPECT_EQ(title.buttons[1].over, "noo.png");
    EXPECT_FALSE(bar.chain.confirms[kConfirmExit].Answerable());
    // The other bar has no element in this layout.
    auto* bottom = dynamic_cast<CAdvMenu*>(h.engine()->bottomMenu.GetTask());
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->suppressed, 1);
}

TEST_F(MenuBar, NoSlideTimeTakesTheDefault) {
    // A time of 0 falls back to the default slide time. A height of -20 makes the closed bar rest
    // at +20, below its place.
    StartBar(FullBar("<position x=\"100\" y=\"0\" height=\"-20\" time=\"0\"/>"));
    EXPECT_EQ(Bar().slideTime, CAdvMenu::kDefaultSlideTime);
    EXPECT_EQ(Bar().barHeight, -20);
    EXPECT_EQ(Bar().slideOffset, 20.0f) << "a negative height rests below";
    Bar().Open();
    // 61 updates run through a whole opening, and no offset may turn into infinity or NaN.
    for (int i = 0; i < 61; ++i) {
        Quiet();
        ASSERT_TRUE(std::isfinite(Bar().slideOffset));
    }
}

// ---------------------------------------------------------------- the buttons' actions

TEST_F(MenuBar, ChoosingAButtonActsByIdLocksTheInputAndIsConsumed) {
    // Each row gives the button, the confirmation setting, the scene-replay flag, then the pending
    // chain action (-1 for none), whether the bar slides out, what the recorder saw, the counts of
    // picture and plain dialogs, and whether a quit was requested.
    StartBar();
    struct Row {
        int id;
        uint8_t dialogCheck;
        bool replay;
        int32_t pending;
        bool closes;
        std::vector<int> saves, loads;
        std::vector<std::string> selectors;
        int pictureDialogs, plainDialogs;
        bool quits;
    };
    // Quick save with confirmation has no pictures, so it asks with a plain dialog. Without
    // confirmation it saves slot 0, and in a replay it does nothing. Quick load has pictures in
    // the layout, so it asks with a picture dialog. Title asks even with confirmation off. Quit
    // without confirmation quits at once.
    const Row rows[] = {
        {CAdvMenu::kSaveButton, 1, false, -1, true, {}, {}, {"save"}, 0, 0, false},
        {CAdvMenu::kLoadButton, 1, false, -1, true, {}, {}, {"load"}, 0, 0, false},
        {CAdvMenu::kQuickSaveButton, 1, false, 3, true, {}, {}, {}, 0, 1, false},  // no pictures: asks
        {CAdvMenu::kQuickSaveButton, 0, false, -1, false, {0}, {}, {}, 0, 0, false},
        {CAdvMenu::kQuickSaveButton, 0, true, -1, false, {}, {}, {}, 0, 0, false},
        {CAdvMenu::kQuickLoadButton, 1, false, 4, true, {}, {}, {}, 1, 0, false},  // the layout draws it
        {CAdvMenu::kQuickLoadButton, 0, false, -1, false, {}, {0}, {}, 0, 0, false},
        {CAdvMenu::kQuickLoadButton, 1, true, -1, false, {}, {}, {}, 0, 0, false},
        {CAdvMenu::kConfigButton, 1, false, 5, false, {}, {}, {}, 0, 0, false},
        {CAdvMenu::kTitleButton, 0, false, 6, true, {}, {}, {}, 1, 0, false},  // asks whatever the setting
        {CAdvMenu::kQuitButton, 1, false, 7, true, {}, {}, {}, 0, 1, false},
        {CAdvMenu::kQuitButton, 0, false, -1, false, {}, {}, {}, 0, 0, true},
        {CAdvMenu::kSystemMenuButton, 1, false, 18, true, {}, {}, {}, 1, 0, false},
        {CAdvMenu::kColorButton, 1, false, 19, false, {}, {}, {}, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "button " << r.id << " check " << int(r.dialogCheck)
                                        << (r.replay ? " in a replay" : ""));
        // A new recorder in each row keeps the rows' saves, loads and dialogs apart.
        ChainRecorder rec;
        OpenFully();
        g_GlobalConfig->dialogCheck = r.dialogCheck;
        h.engine()->sceneReplay = r.replay ? 1 : 0;
        h.main().quitRequest = 0;
        // The lock, the quit request and the screenshot are cleared first, so whatever follows the
        // Decide is this row's doing.
        h.main().input.lockCounter = 0;
        DeleteScreenshot();
        plat::SetRenderTarget(h.main().mainSurface);
        Decide(r.id);
        EXPECT_EQ(Bar().chain.pendingAction, r.pending);
        EXPECT_EQ(Bar().state == CAdvMenu::kClosing, r.closes);
        EXPECT_EQ(rec.saves, r.saves);
        EXPECT_EQ(rec.loads, r.loads);
        EXPECT_EQ(rec.selectors, r.selectors);
        EXPECT_EQ(rec.dialogsMade, r.pictureDialogs);
        EXPECT_EQ(CountTasks<CAdvPlainDialog>(), r.plainDialogs);
        EXPECT_EQ(h.main().quitRequest != 0, r.quits);
        // The system menu takes the press (held until let go) instead of a lock.
        EXPECT_EQ(h.main().input.lockCounter, r.id == CAdvMenu::kSystemMenuButton ? 0 : 30);
        // -1 shows the decision was consumed and will not fire again on the next update.
        EXPECT_EQ(Bar().Buttons()->decided, -1);
        // A screenshot is taken for the paths that can go on to write a slot: save, the system
        // menu, and a quick save that asks first.
        if (r.id == CAdvMenu::kSaveButton || r.id == CAdvMenu::kSystemMenuButton ||
            (r.id == CAdvMenu::kQuickSaveButton && r.dialogCheck && !r.replay)) {
            EXPECT_TRUE(HasScreenshot()) << "taken for the slot thumbnail";
        }
        // A direct quick save leaves no screenshot behind.
        if (!r.saves.empty()) {
            EXPECT_FALSE(HasScreenshot()) << "deleted so that the slot writer takes a fresh one";
        }
        ClearDialogs();
        h.engine()->sceneReplay = 0;
        // Clearing the pending action keeps this row's chain from running its follow-up in the
        // next row.
        Bar().chain.pendingAction = 0;
    }
}

TEST_F(MenuBar, TogglesAndTheSmallActions) {
    StartBar();
    g_GlobalConfig->skipMode = 1;  // the text is unread: the skip mode must be allowed to skip it
    ChainRecorder rec;
    OpenFully();
    g_GlobalConfig->dramaticMode = 0;
    g_GlobalConfig->voiceKeep = 0;
    // Each Decide flips one setting, so pressing voice keep twice brings it back to 0.
    Decide(CAdvMenu::kDramaticButton);
    EXPECT_EQ(g_GlobalConfig->dramaticMode, 1);
    Decide(CAdvMenu::kVoiceKeepButton);
    EXPECT_EQ(g_GlobalConfig->voiceKeep, 1);
    Decide(CAdvMenu::kVoiceKeepButton);
    EXPECT_EQ(g_GlobalConfig->voiceKeep, 0);
    Decide(CAdvMenu::kAutoButton);
    EXPECT_EQ(h.engine()->autoMode, 1);
    Decide(CAdvMenu::kSkipButton);
    EXPECT_EQ(h.engine()->skipMode, 1);
    EXPECT_EQ(h.main().input.lockCounter, 30);
    Decide(CAdvMenu::kSkipButton);
    EXPECT_EQ(h.engine()->skipMode, 0) << "off while the engine skips";
    h.engine()->autoMode = 0;

    // Voice repeat: nothing without a voice, the last voice again at gain 1 with one.
    CVoice& voice = h.main().media->sounds.voice;
    h.engine()->lastVoice.clear();
    Decide(CAdvMenu::kVoiceRepeatButton);
    EXPECT_TRUE(voice.voiceName.empty());
    // A quarter second of mono 16-bit sound (11025 samples at 44100) is written as data, so the
    // repeated voice can actually load.
    auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(11025, 1000));
    h.WriteDataFile("voice\\v1.wav", std::string(wav.begin(), wav.end()));
    h.engine()->lastVoice = "voice\\v1.wav";
    Decide(CAdvMenu::kVoiceRepeatButton);
    EXPECT_EQ(voice.voiceName, "voice\\v1.wav");
    EXPECT_EQ(voice.voice.gain, 1.0f);
    // Stopping the voice keeps it from playing into the rest of the test.
    StopVoiceFile();

    // Calendar: toggles the widget of slot 21.
    auto* calendar = new RecordingCalendar;
    h.engine()->widgets[21] = calendar->Handle();
    Decide(CAdvMenu::kCalendarButton);
    EXPECT_EQ(calendar->toggles, 1);
    delete calendar;

    // Emergency: the bar slides out and the warning screen comes with the layout's picture and sound.
    Decide(CAdvMenu::kEmergencyButton);
    // The recorder notes each warning screen as picture|sound, taken here from the emergency
    // button's attributes.
    EXPECT_EQ(rec.emergencies, std::vector<std::string>{"warn.png|warn.ogg"});
    EXPECT_EQ(Bar().state, CAdvMenu::kClosing);

    // A cancel press hides the message window, also while the shooting world plays.
    OpenFully();
    static int dummyWorld = 0;
    g_ShootingWorld = reinterpret_cast<CShootingWorld*>(&dummyWorld);
    g_EngineSeams.isShootingWorldActive = [](const CShootingWorld*) { return true; };
    h.main().input.lockCounter = 0;
    // A cancel press adds one CCloseTextWindow task and sets the 30-update input lock.
    Quiet(inputbit::kCancel);
    EXPECT_EQ(CountTasks<CCloseTextWindow>(), 1);
    EXPECT_EQ(h.main().input.lockCounter, 30);
    g_EngineSeams.isShootingWorldActive = nullptr;
    g_ShootingWorld = nullptr;
    ClearDialogs();
}

TEST_F(MenuBar, FollowUpOfEachChainByAnswer) {
    StartBar();
    struct Row {
        int32_t pending, result;
        bool loadOk;
        std::vector<int> saves, loads;
        std::vector<std::string> selectors, settings;
        bool reopens, quits, titleDialog, exitPlain;
        int32_t pendingAfter;
    };
    // pending is the button id the chain waits on, and result is the answer. For the system menu
    // (18), the answer is the index of its buttons in the order set in StartBar. Title (1) and
    // exit (5) pass on to their own confirmation, leaving 6 or 7 pending. Answer 1 to a
    // confirmation reopens the bar.
    const Row rows[] = {
        {3, 0, true, {0}, {}, {}, {}, true, false, false, false, 0},
        {3, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {4, 0, true, {}, {0}, {}, {}, false, false, false, false, 0},
        {4, 0, false, {}, {0}, {}, {}, true, false, false, false, 0},  // a failed load reopens
        {4, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {5, 2, true, {}, {}, {}, {"mainconfig"}, false, false, false, false, 0},
        {6, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {7, 0, true, {}, {}, {}, {}, false, true, false, false, 0},
        {7, 1, true, {}, {}, {}, {}, true, false, false, false, 0},
        {18, 0, true, {}, {}, {}, {}, true, false, false, false, 0},
        {18, 1, true, {}, {}, {}, {}, false, false, true, false, 6},
        {18, 2, true, {}, {}, {"save"}, {}, false, false, false, false, 0},
        {18, 3, true, {}, {}, {"load"}, {}, false, false, false, false, 0},
        {18, 4, true, {}, {}, {}, {"mainconfig"}, false, false, false, false, 0},
        {18, 5, true, {}, {}, {}, {}, false, false, false, true, 7},
        {12, 0, true, {}, {}, {}, {}, false, false, false, false, 0},  // auto passes through
        {-1, 0, true, {}, {}, {}, {}, false, false, false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "pending " << r.pending << " answer " << r.result);
        ChainRecorder rec;
        rec.loadSucceeds = r.loadOk;
        CAdvMenu& bar = Bar();
        // With the bar closed, the pointer away and the timer at zero, only the follow-up itself
        // can start an opening.
        bar.state = CAdvMenu::kClosed;
        h.main().quitRequest = 0;
        PointAway();
        bar.hideTimer = 0;
        FollowUp(r.pending, r.result);
        EXPECT_EQ(rec.saves, r.saves);
        EXPECT_EQ(rec.loads, r.loads);
        EXPECT_EQ(rec.selectors, r.selectors);
        EXPECT_EQ(rec.settingsPages, r.settings);
        EXPECT_EQ(bar.state == CAdvMenu::kOpening, r.reopens);
        EXPECT_EQ(h.main().quitRequest != 0, r.quits);
        EXPECT_EQ(bar.chain.pendingAction, r.pendingAfter);
        // Only the title confirmation reached from the system menu makes a picture dialog, built
        // from the layout's title element.
        RecordingPictureDialog* d = rec.LastDialog();
        EXPECT_EQ(d != nullptr, r.titleDialog);
        if (d) {
            EXPECT_EQ(d->base, "dlg.png");
            ASSERT_EQ(d->buttons.size(), 2u);
            EXPECT_EQ(d->buttons[0].normal, "yes.png");
        }
        EXPECT_EQ(CountTasks<CAdvPlainDialog>(), r.exitPlain ? 1 : 0) << "exit has no pictures: the engine asks";
        ClearDialogs();
    }
}

TEST_F(MenuBar, TitleAnswerRestartsAtTheTitleLabel) {
    StartBar();
    ChainRecorder rec;
    EXPECT_EQ(h.engine()->GetVariable("N"), 1.0);
    // Answering yes to the title chain sends the script back to LABEL TITLE. One frame later its
    // next line has run again, so N goes from 1 to 2.
    FollowUp(6, 0);
    h.RunFrames(1);
    EXPECT_EQ(h.engine()->GetVariable("N"), 2.0) << "the line after LABEL TITLE ran again";
}

TEST_F(MenuBar, EnableStatesFollowTheCalendarTheScreenModeTheReplayAndTheBuild) {
    StartBar();
    CAdvMenu& bar = Bar();
    CSpriteButtonCtrl* ctrl = bar.Buttons();
    auto enabled = [&](int id) { return ctrl->Button(id)->enabled != 0; };
    {
        ChainRecorder rec;
        // With small pictures the window mode button is disabled. With no widget in slot 21 the
        // calendar button is disabled too.
        h.main().smallPictures = 1;
        Quiet();
        EXPECT_FALSE(enabled(CAdvMenu::kWindowModeButton));
        EXPECT_FALSE(enabled(CAdvMenu::kCalendarButton)) << "no calendar in slot 21";
        h.main().smallPictures = 0;
        // Enable states are worked out again on every update, so adding and then deleting the
        // calendar shows up one update later each time.
        auto* calendar = new RecordingCalendar;
        h.engine()->widgets[21] = calendar->Handle();
        Quiet();
        EXPECT_TRUE(enabled(CAdvMenu::kWindowModeButton));
        EXPECT_TRUE(enabled(CAdvMenu::kCalendarButton));
        delete calendar;
        Quiet();
        EXPECT_FALSE(enabled(CAdvMenu::kCalendarButton));

        // A scene replay disables save, load, quick save and quick load until enabled again.
        for (int id = 1; id <= 4; ++id) EXPECT_TRUE(enabled(id)) << id;
        // Turning save and load off affects only ids 1 to 4. Config stays enabled.
        bar.SetSaveLoadEnabled(false);
        Quiet();
        for (int id = 1; id <= 4; ++id) EXPECT_FALSE(enabled(id)) << id;
        EXPECT_TRUE(enabled(CAdvMenu::kConfigButton));
        bar.SetSaveLoadEnabled(true);
        Quiet();
        for (int id = 1; id <= 4; ++id) EXPECT_TRUE(enabled(id)) << id;
    }
    // Parts not in the build: their buttons are not offered.
    ChainRecorder rec(/*pictureDialogs=*/false, /*slotRoutines=*/false, /*screens=*/false);
    Quiet();
    for (int id : {1, 2, 3, 4, 5, 17, 18}) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {6, 7, 12, 13, 14, 15, 22, 23}) EXPECT_TRUE(enabled(id)) << id;
}

// The whole chain in the frame loop: the pointer brings the bar in, a click on quick save with
// DIALOGCHECK off saves slot 0 once and the bar stays out.
TEST_F(MenuBar, QuickSaveWithoutConfirmationWithTheMouse) {
    StartBar();
    ChainRecorder rec;
    g_GlobalConfig->dialogCheck = 0;
    // The platform mouse is used here because the frame loop reads its input from it. 70 frames
    // are more than the 61 the opening needs.
    plat::test::SetMouse(kAreaLeft + 10, kAreaTop + 5, 0);
    h.RunFrames(70);
    ASSERT_EQ(Bar().state, CAdvMenu::kOpen);
    // The click lands at (176, 8), on the quick save button and inside the area as well, so the
    // bar has a reason to stay out after the save.
    const int bx = kBarX + SlotX(CAdvMenu::kQuickSaveButton) + 10, by = kButtonY + 4;
    ASSERT_LT(by, kAreaBottom);
    Click(bx, by);
    // 40 frames run past the 30-frame input lock, and only one save must come of the click.
    h.RunFrames(40);
    EXPECT_EQ(rec.saves, std::vector<int>{0});
    EXPECT_EQ(Bar().state, CAdvMenu::kOpen);
    EXPECT_EQ(CountTasks<CAdvPlainDialog>(), 0);
}

// The engine's own slot routines behind the bar: a quick save while the script waits, the script
// going on past the wait, and a quick load that brings back the variables as they were saved and
// the script's place before the wait.
TEST_F(MenuBar, QuickLoadBringsBackWhatTheQuickSaveWrote) {
    // The script sets N, waits 200 frames, increments M, and then waits for good. A quick save
    // taken before the wait ends sees M at 0.
    StartBar(FullBar(DefaultPosition()), "N = 1\r\nWAIT 200\r\nM = M + 1\r\nWAIT 100000\r\n");
    ASSERT_NE(g_AdvScreenHooks.saveToSlot, nullptr) << "the engine's slot routines";
    g_GlobalConfig->dialogCheck = 0;
    // Each click gets two frames so the control can decide and the bar can act on it.
    auto click = [&](int id) {
        const int x = kBarX + SlotX(id) + 10, y = kButtonY + 4;
        Click(x, y);
        h.RunFrames(2);
    };
    plat::test::SetMouse(kAreaLeft + 10, kAreaTop + 5, 0);
    h.RunFrames(65);
    ASSERT_EQ(Bar().state, CAdvMenu::kOpen);
    ASSERT_EQ(h.engine()->GetVariable("M"), 0.0) << "still waiting";
    // K is 5 when saved and 9 after, so the value read after loading tells whether it came from
    // the save.
    h.engine()->SetVariable("K", 5.0);
    click(CAdvMenu::kQuickSaveButton);
    h.engine()->SetVariable("K", 9.0);
    h.RunFrames(200);
    ASSERT_EQ(h.engine()->GetVariable("M"), 1.0) << "past the wait";

    // The load brings back K = 5 and M = 0 and puts the script back before its wait. 260 frames
    // then run past that wait again, bringing M back to 1, and the harness's box list stays empty
    // throughout.
    click(CAdvMenu::kQuickLoadButton);
    h.RunFrames(5);
    EXPECT_EQ(h.engine()->GetVariable("K"), 5.0) << "as saved";
    EXPECT_EQ(h.engine()->GetVariable("M"), 0.0) << "as saved";
    h.RunFrames(260);
    EXPECT_EQ(h.engine()->GetVariable("M"), 1.0) << "the wait ran out again";
    EXPECT_EQ(h.engine()->GetVariable("K"), 5.0);
    EXPECT_TRUE(h.Boxes().empty());
}

}  // namespace
