// The message window on a headless game: the slide curve and its reversals, the typewriter, the
// order of the update's early returns, what P and the hidden text hide, the name picture's fade,
// the page end, and a layout that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/close_text_window.h"
#include "adv/screens/layers/adv_layer.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "platform/text/encoding.h"
#include "tests/adv_screens/screens_fixture.h"
#include "tests/support/audio_encode.h"

namespace {

using vgtest::kFaceColor;
using vgtest::kFrameColor;
using vgtest::kNameColor;
using vgtest::kWindowX;
using vgtest::kWindowY;
using vgtest::ScreensTest;
using vgtest::WriteSolidPicture;

constexpr int kHalf = vgtest::AdvHarness::kHeight / 2;  // 240

Task* TaskOfKind(int32_t kind) {
    TaskNode* n = g_TaskListHead;
    for (int guard = 0; n && guard < 100000; ++guard) {
        if (n->alive && n->task && n->task->kind == kind) return n->task;
        n = n->next;
        if (n == g_TaskListHead) break;
    }
    return nullptr;
}

// H x T / 465 by hand: opening T = (61 - n) n / 2, closing T = (n + 1) n / 2.
TEST(MessageWindowSlide, CurveAtChosenFrames) {
    struct Row {
        int64_t n;
        float opening, closing;
    };
    const Row rows[] = {
        {1, 300.0f - 300.0f * 30 / 465, 300.0f * 1 / 465},
        {15, 300.0f - 300.0f * 345 / 465, 300.0f * 120 / 465},
        {29, 300.0f - 300.0f * 464 / 465, 300.0f * 435 / 465},
        {30, 0.0f, 300.0f},
        {9999, 0.0f, 300.0f},  // the page skip's counter finishes the slide
        {int64_t(UINT32_MAX), 0.0f, 300.0f},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(CAdvText::OpeningOffset(r.n, 300), r.opening, 0.01f) << r.n;
        EXPECT_NEAR(CAdvText::ClosingOffset(r.n, 300), r.closing, 0.01f) << r.n;
    }
    EXPECT_NEAR(CAdvText::OpeningOffset(1, 300), 280.645f, 0.001f);
}

TEST_F(ScreensTest, OpensAndClosesOverThirtyFramesInTheTaskLoop) {
    Start();
    CAdvText& w = Window();
    EXPECT_EQ(w.state, CAdvText::kClosed);
    EXPECT_EQ(w.slideOffset, float(kHalf));
    w.Open();
    h.RunFrames(1);
    EXPECT_NEAR(w.slideOffset, kHalf - kHalf * 30.0f / 465, 0.01f);
    h.RunFrames(14);
    EXPECT_NEAR(w.slideOffset, kHalf - kHalf * 345.0f / 465, 0.01f);
    EXPECT_EQ(w.state, CAdvText::kOpening);
    h.RunFrames(15);
    EXPECT_EQ(w.state, CAdvText::kOpen);
    EXPECT_EQ(w.slideOffset, 0.0f);

    w.Close();
    h.RunFrames(1);
    EXPECT_NEAR(w.slideOffset, kHalf * 1.0f / 465, 0.01f);
    h.RunFrames(28);
    EXPECT_EQ(w.state, CAdvText::kClosing);
    h.RunFrames(1);
    EXPECT_EQ(w.state, CAdvText::kClosed);
    EXPECT_EQ(w.slideOffset, float(kHalf));
}

TEST_F(ScreensTest, ReversalsSnapAndPageSkipFinishesASlideEvenWhileModal) {
    Start();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(5);
    w.Close();  // closing while opening: fully down at once
    EXPECT_EQ(w.state, CAdvText::kClosed);
    EXPECT_EQ(w.slideOffset, float(kHalf));

    w.Open();
    h.RunFrames(30);
    w.Close();
    h.RunFrames(10);
    w.Open();  // opening while closing: fully up at once
    EXPECT_EQ(w.state, CAdvText::kOpen);
    EXPECT_EQ(w.slideOffset, 0.0f);

    w.Close();
    h.RunFrames(30);
    w.OpenAndClear();
    h.RunFrames(3);
    h.main().modal = 1;  // the open state's reset of the offset does not run while modal
    w.SkipToPageEnd();
    UpdateWith(0);
    EXPECT_EQ(w.state, CAdvText::kOpen);
    EXPECT_EQ(w.slideOffset, 0.0f);
}

TEST_F(ScreensTest, TypewriterTicksPerFrameBySpeed) {
    Start();
    CAdvText& w = Window();
    struct Row {
        int speed;
        float afterOne, afterTwo;
    };
    const Row rows[] = {{60, 3.0f, 6.0f},       {20, 1.0f, 2.0f},        {97, 4.85f, 9.7f},
                        {98, 9999.0f, 9999.0f}, {100, 9999.0f, 9999.0f}, {0, 0.0f, 0.0f}};
    for (const Row& r : rows) {
        g_GlobalConfig->messageSpeed = r.speed;
        w.SetPageText(0xFFFFFF, "あいうえお");
        UpdateWith(0);
        EXPECT_NEAR(w.typewriterCount, r.afterOne, 0.001f) << r.speed;
        UpdateWith(0);
        EXPECT_NEAR(w.typewriterCount, r.afterTwo, 0.001f) << r.speed;
    }
    // A count that reaches the whole-page value stays there.
    g_GlobalConfig->messageSpeed = 60;
    w.typewriterCount = 9998.0f;
    UpdateWith(0);
    EXPECT_EQ(w.typewriterCount, 9999.0f);
}

// Each row freezes a different part of the update: the slide stops only for P; the name fade
// stops for P and modal; the typewriter stops for all four.
TEST_F(ScreensTest, EarlyReturnsKeepTheirOrder) {
    Start();
    CAdvText& w = Window();
    g_GlobalConfig->messageSpeed = 60;
    struct Row {
        const char* what;
        uint32_t input;
        uint8_t modal, dialog, running;
        bool slides, fades, types;
    };
    const Row rows[] = {
        {"nothing", 0, 0, 0, 1, true, true, true},
        {"P held", inputbit::kP, 0, 0, 1, false, false, false},
        {"modal", 0, 1, 0, 1, true, false, false},
        {"script stopped", 0, 0, 0, 0, true, true, false},
        {"picture dialog", 0, 0, 1, 1, true, true, false},
    };
    for (const Row& r : rows) {
        w.Close();
        h.main().modal = 0;
        h.main().dialogOpen = 0;
        w.state = CAdvText::kClosed;
        w.Open();
        w.SetNameImage("name.png");
        w.SetNameText("", 0);  // the picture stays, fading
        w.typewriterCount = 0;
        h.main().modal = r.modal;
        h.main().dialogOpen = r.dialog;
        h.engine()->scriptRunning = r.running;
        UpdateWith(r.input, r.input);
        EXPECT_EQ(w.frameCounter, 1u) << r.what;  // the counter always runs
        EXPECT_EQ(w.slideOffset < float(kHalf), r.slides) << r.what;
        EXPECT_EQ(w.nameAlpha < 1.0f, r.fades) << r.what;
        EXPECT_EQ(w.typewriterCount > 0.0f, r.types) << r.what;
    }
    h.main().modal = 0;
    h.main().dialogOpen = 0;
    h.engine()->scriptRunning = 1;
}

// A pending quick load whose load makes the game modal: the open state's handling does not run
// in that update, so the cancel press of the same frame does not hide the window.
TEST_F(ScreensTest, ModalFromTheButtonStepEndsTheUpdateBeforeTheOpenState) {
    Start();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    ASSERT_EQ(w.state, CAdvText::kOpen);
    const auto engineLoad = g_AdvScreenHooks.loadFromSlot;  // put back for the later tests
    g_AdvScreenHooks.loadFromSlot = [](int) {
        g_Main->modal = 1;
        return true;
    };
    for (const bool loadMakesModal : {false, true}) {
        SCOPED_TRACE(loadMakesModal);
        h.main().modal = 0;
        w.state = CAdvText::kOpen;  // the hide of the first round started the closing
        w.slideOffset = 7.0f;
        w.chain.pendingAction = CAdvText::kQuickLoadButton;
        h.main().dialogResult = loadMakesModal ? 0 : 1;  // "no" reopens the window, loads nothing
        UpdateWith(inputbit::kCancel);
        Task* hide = TaskOfKind(CCloseTextWindow::kKind);
        EXPECT_EQ(hide == nullptr, loadMakesModal);
        EXPECT_EQ(w.slideOffset, loadMakesModal ? 7.0f : 0.0f);
        delete hide;
    }
    g_AdvScreenHooks.loadFromSlot = engineLoad;
    h.main().modal = 0;
}

TEST_F(ScreensTest, PHidesTheFrameButNotTheFaceAndHiddenTextKeepsTheFrame) {
    Start();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    w.SetFaceSprite("face.png");
    w.SetNameImage("name.png");
    w.namePlateX = 100;
    w.namePlateY = -30;
    const int frameX = kWindowX + 150, frameY = kWindowY + 40;
    const int faceX = kWindowX + 15, faceY = kWindowY + 10;
    const int nameX = kWindowX + 110, nameY = kWindowY - 20;

    DrawWindowAlone();
    EXPECT_EQ(Pixel(frameX, frameY), kFrameColor);
    EXPECT_EQ(Pixel(nameX, nameY), kNameColor);
    EXPECT_NE(Pixel(faceX, faceY), kFrameColor);  // the face covers the frame (alpha 1.5 clamps)
    const uint32_t face = Pixel(faceX, faceY);
    EXPECT_EQ(face & 0x00FF00, kFaceColor & 0x00FF00);

    h.main().input.inputWord = inputbit::kP;
    DrawWindowAlone();
    EXPECT_EQ(Pixel(frameX, frameY), 0u);
    EXPECT_EQ(Pixel(nameX, nameY), 0u);
    EXPECT_EQ(Pixel(faceX, faceY), kFaceColor);
    h.main().input.inputWord = 0;

    w.SetTextHidden(true);
    DrawWindowAlone();
    EXPECT_EQ(Pixel(frameX, frameY), kFrameColor);
    EXPECT_EQ(Pixel(nameX, nameY), 0u);
    w.SetTextHidden(false);

    // The window's alpha setting scales the frame.
    g_GlobalConfig->windowAlpha = 50;
    DrawWindowAlone();
    EXPECT_NEAR(int(Pixel(frameX, frameY) >> 16), 0x60, 2);
    g_GlobalConfig->windowAlpha = 100;
}

TEST_F(ScreensTest, NamePictureFadesAfterTheNameIsClearedAndGoesAtOnceForANameText) {
    Start();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    w.namePlateX = 100;
    w.namePlateY = -30;
    const int nameX = kWindowX + 110, nameY = kWindowY - 20;
    w.SetNameImage("name.png");
    w.SetNameText("", 0);
    for (int k = 0; k < 10; ++k) UpdateWith(0);
    EXPECT_NEAR(w.nameAlpha, 0.5f, 0.001f);
    DrawWindowAlone();
    EXPECT_NEAR(int(Pixel(nameX, nameY) & 0xFF), 128, 3);

    w.SetNameText("ナナ", 0xFFFFFF);
    EXPECT_EQ(w.namePicture, nullptr);
    EXPECT_EQ(w.nameAlpha, 1.0f);
    DrawWindowAlone();
    EXPECT_NE(Pixel(nameX, nameY), kNameColor);
}

TEST_F(ScreensTest, PageFinishesOnlyWhenDrawnAndThePromptFollowsTheText) {
    Start();
    CAdvText& w = Window();
    w.SetFaceSprite("face.png");
    w.SetPageText(0xFFFFFF, "");
    EXPECT_FALSE(w.IsPageFinished());
    EXPECT_EQ(w.faceSprite, nullptr);  // an empty page takes the face with it

    w.Open();
    h.RunFrames(30);
    w.SetPromptImage("prompt.png");
    g_GlobalConfig->messageSpeed = 60;
    w.SetPageText(0xFFFFFF, "あいう");
    EXPECT_FALSE(w.IsPageFinished());
    int frames = 0;
    while (!w.IsPageFinished() && frames < 200) frames += h.RunFrames(1);
    EXPECT_TRUE(w.IsPageFinished());
    EXPECT_GT(frames, 1);

    DrawWindowAlone();
    // The prompt sits at the end of the text drawn, inside the window.
    EXPECT_GT(w.messageText.endX, kWindowX);
    EXPECT_EQ(Pixel(w.messageText.endX + 2, w.messageText.endY + 2), 0xFFFFFFu);

    w.SetPageText(0xFFFFFF, "かきく");
    w.SkipToPageEnd();
    DrawWindowAlone();
    EXPECT_TRUE(w.IsPageFinished());
}

TEST_F(ScreensTest, CancelHidesTheWindowAndDecideBringsItBack) {
    Start();
    const auto wav = audiotest::MakeWav(1, 22050, 16, std::vector<int>(2205, 1000));
    h.WriteDataFile("se\\sys.wav", std::string(wav.begin(), wav.end()));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.engine()->systemSounds[size_t(i)].Load("se\\sys.wav"));
    CAdvText& w = Window();
    int viewing = -1;
    g_AdvScreenHooks.setPictureViewing = nullptr;
    w.Open();
    h.RunFrames(30);
    ASSERT_EQ(w.state, CAdvText::kOpen);

    static int* s_viewing = nullptr;
    s_viewing = &viewing;
    g_AdvScreenHooks.setPictureViewing = [](bool on) { *s_viewing = on ? 1 : 0; };
    UpdateWith(inputbit::kCancel);
    Task* hide = TaskOfKind(CCloseTextWindow::kKind);
    ASSERT_NE(hide, nullptr);
    EXPECT_GT(h.engine()->systemSounds[2].restartGuard, 0) << "the cancel sound played";
    EXPECT_EQ(h.engine()->systemSounds[1].restartGuard, 0);
    TaskHandle handle = hide->Handle();
    EXPECT_EQ(h.main().modal, 1);
    EXPECT_EQ(w.state, CAdvText::kClosing);
    EXPECT_EQ(h.main().input.lockCounter, 30);

    h.main().input.prevInputWord = 0;
    h.main().input.inputWord = 0;
    hide->Update();
    EXPECT_EQ(viewing, 1);
    EXPECT_TRUE(handle);

    h.main().input.lockCounter = 0;
    h.main().input.inputWord = inputbit::kDecide;
    hide->Update();
    EXPECT_FALSE(handle);
    EXPECT_GT(h.engine()->systemSounds[1].restartGuard, 0) << "the click sound played";
    EXPECT_EQ(viewing, 0);
    EXPECT_EQ(h.main().modal, 0);
    EXPECT_EQ(w.state, CAdvText::kOpen);  // it was still closing: up at once
    EXPECT_EQ(h.main().input.lockCounter, 30);
    EXPECT_EQ(h.main().input.inputWord, 0u);
    g_AdvScreenHooks.setPictureViewing = nullptr;
}

// While the window is hidden the layer in the event-picture slot is viewed as a picture; the
// flag goes when the hide-window screen goes, and a layer in another slot is never touched.
TEST_F(ScreensTest, HiddenWindowViewsOnlyTheEventPictureLayer) {
    Start();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    WriteSolidPicture("cg.png", 0x808080, 32, 32);
    g_GameData->SetInt(gameblock::kCgLayer, 7);
    ASSERT_TRUE(h.engine()->CreateLayer(7, "cg.png"));
    ASSERT_TRUE(h.engine()->CreateLayer(8, "cg.png"));
    auto* event = dynamic_cast<CAdvLayer*>(h.engine()->LayerAt(7));
    auto* other = dynamic_cast<CAdvLayer*>(h.engine()->LayerAt(8));
    ASSERT_NE(event, nullptr);
    ASSERT_NE(other, nullptr);
    const float eventX = event->baseX, eventAlpha = event->alpha;

    auto* hide = new CCloseTextWindow();
    TaskHandle handle = hide->Handle();
    EXPECT_EQ(event->pictureViewing, 0) << "set by the updates, not at creation";
    h.main().input.prevInputWord = 0;
    h.main().input.inputWord = 0;
    hide->Update();
    EXPECT_EQ(event->pictureViewing, 1);
    EXPECT_EQ(other->pictureViewing, 0);
    EXPECT_EQ(event->baseX, eventX);
    EXPECT_EQ(event->alpha, eventAlpha);

    h.main().input.inputWord = inputbit::kP;
    hide->Update();
    EXPECT_FALSE(handle);
    EXPECT_EQ(event->pictureViewing, 0);
    EXPECT_EQ(w.state, CAdvText::kOpen);

    // An empty event-picture slot: nothing to view, nothing else touched.
    g_GameData->SetInt(gameblock::kCgLayer, 9);
    hide = new CCloseTextWindow();
    h.main().input.prevInputWord = 0;
    h.main().input.inputWord = 0;
    hide->Update();
    EXPECT_EQ(other->pictureViewing, 0);
    delete hide;
    g_GameData->SetInt(gameblock::kCgLayer, 0);
}

TEST_F(ScreensTest, CancelDuringASceneReplayLeavesTheReplay) {
    Start();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    static int s_left = 0;
    s_left = 0;
    g_AdvScreenHooks.isSceneReplay = [] { return true; };
    g_AdvScreenHooks.leaveSceneReplay = [] { ++s_left; };
    auto* hide = new CCloseTextWindow();
    TaskHandle handle = hide->Handle();
    h.main().input.prevInputWord = 0;
    h.main().input.inputWord = inputbit::kCancel;
    hide->Update();
    EXPECT_FALSE(handle);
    EXPECT_EQ(s_left, 1);
    EXPECT_EQ(w.state, CAdvText::kClosing);  // the window stays hidden
    g_AdvScreenHooks.isSceneReplay = nullptr;
    g_AdvScreenHooks.leaveSceneReplay = nullptr;
}

TEST_F(ScreensTest, LayoutPlacesTheWindowAndItsAlphaKeepsTheSavedValueWhenAbsent) {
    g_GlobalConfig->windowAlpha = 73;
    Start(
        "<system><messagewindow file=\"win.png\" x=\"12\" y=\"34\"><facewindow "
        "x=\"5\"/></messagewindow></system>");
    CAdvText& w = Window();
    EXPECT_TRUE(w.layoutRead);
    EXPECT_EQ(w.windowX, 12.0f);
    EXPECT_EQ(w.windowY, 34.0f);
    EXPECT_EQ(w.faceX, 5);
    EXPECT_EQ(w.faceY, 0);
    EXPECT_EQ(w.messageText.areaWidth, 800);
    EXPECT_EQ(w.messageText.areaHeight, 800);
    EXPECT_EQ(g_GlobalConfig->windowAlpha, 73);
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(ScreensTest, UnreadableLayoutShowsTheBoxAndTheWindowStillWorks) {
    Start("<system><messagewindow");  // cut short
    CAdvText& w = Window();
    EXPECT_FALSE(w.layoutRead);
    // The window and the two menu bars each read the layout: one box names the file, the line and
    // the reader's reason.
    const auto boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(plat::SjisToUtf8("system.xml(1行目)\n読み込みに失敗しました(XMLの誤り: ")),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(boxes[0].find('\\'), std::string::npos) << "the path is shown as on disk";
    w.Open();
    h.RunFrames(30);
    EXPECT_EQ(w.state, CAdvText::kOpen);
    w.SetPageText(0xFFFFFF, "あ");
    w.SkipToPageEnd();
    h.RunFrames(1);
    EXPECT_TRUE(w.IsPageFinished());
}

// The loader's name plate and page font reach the window: sizes are taken only from 1 to 255,
// the edge and shadow only when the layout gives them.
TEST_F(ScreensTest, LoaderPlateAndFontSettersKeepSizesInRange) {
    Start();
    CAdvText& w = Window();
    const int nameSize = w.nameText.fontSize;
    const int pageSize = w.messageText.fontSize;
    AdvNamePlateLayout plate;
    plate.x = 5;
    plate.y = -30;
    plate.textX = 7;
    plate.textY = 3;
    plate.color = 0x123456;
    for (int size : {0, 300, -1}) {
        plate.fontSize = size;
        w.SetNamePlateLayout(plate);
        EXPECT_EQ(w.nameText.fontSize, nameSize) << size;
    }
    plate.fontSize = 22;
    w.SetNamePlateLayout(plate);
    EXPECT_EQ(w.nameText.fontSize, 22);
    EXPECT_EQ(w.namePlateX, 5);
    EXPECT_EQ(w.namePlateY, -30);
    EXPECT_EQ(w.nameTextX, 7);
    EXPECT_EQ(w.nameText.textColor, 0x123456u);

    AdvTextFontLayout font;
    font.x = 11;
    font.y = 12;
    font.lineBytes = 40;
    font.size = 300;
    font.weight = 8;
    w.SetTextFontLayout(font);
    EXPECT_EQ(w.messageText.fontSize, pageSize);
    EXPECT_EQ(w.textX, 11);
    EXPECT_EQ(w.messageText.lineByteLimit, 40);
    EXPECT_EQ(w.messageText.thickness, 8);
    EXPECT_EQ(w.messageText.edge, 0);
    font.size = 18;
    font.hasEdge = true;
    font.edgeColor = 0x010203;
    w.SetTextFontLayout(font);
    EXPECT_EQ(w.messageText.fontSize, 18);
    EXPECT_EQ(w.messageText.edge, 1);
    EXPECT_EQ(w.messageText.edgeColor, 0x010203u);
    EXPECT_EQ(w.messageText.shadow, 0);

    w.SetPromptPosition(150, 40);
    EXPECT_EQ(w.promptX, 150);
    w.SetTextHidden(true);
    EXPECT_TRUE(w.IsTextHidden());
}

}  // namespace
