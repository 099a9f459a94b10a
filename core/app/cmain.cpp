/*
 * Sets up and tears down the application object and switches its screen geometry between the views
 * tasks run in. The constructor makes itself g_Main before installing the replay and task-view
 * hooks that read it, and the destructor clears those hooks only while it is still g_Main.
 * CentreView makes a smaller game view once; after that, SwitchTaskView, reached through
 * g_TaskViewHook, moves between the shooting view (a 1024x576 screen centred, clipped, with the
 * mouse offset) and the layout view (the game's full size, drawn off-screen and then stretched
 * over the view). The fade and shake setters only record targets and counts.
 */
#include "core/app/cmain.h"

#include "core/app/screen_draw.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "platform/plat.h"

CMain* g_Main = nullptr;
uint8_t g_LoadingFlag = 0;
CShootingWorld* g_ShootingWorld = nullptr;
EngineSeams g_EngineSeams;

CMain::CMain(int width, int height, int fps, int surface)
    : mainSurface(surface), screenWidth(width), screenHeight(height) {
    // Set first because the hooks installed below reach the application through g_Main.
    g_Main = this;
    SyncInputSettings(true);
    // The save records reach the input streams through these seams.
    g_ReplayStreams = &input.replays;
    // True only while a CMain exists and its current input stream is in playback.
    g_IsReplayPlaying = [] {
        return g_Main && g_Main->input.replays[g_Main->input.currentStream].playback;
    };
    frameTimer.Reset();
    g_TaskViewHook = [](uint8_t from, uint8_t to) {
        if (g_Main) g_Main->SwitchTaskView(from, to);
    };
    // The screen mode of the last run: a window, full screen or a window covering the monitor.
    if (g_GlobalConfig) g_GlobalConfig->ApplySavedScreenMode();
    SeamPresentMainScreen(*this);
    quitRequest = 0;
    measuredFps = fps;
    interpreterEnabled = 1;
    coordinateOverlay = 0;
    frameTimer.SetFps(fps);
    InitTaskSystem();
    g_GameData = new CGameData();
    if (g_EngineSeams.createMediaObjects) g_EngineSeams.createMediaObjects(*this);
}

CMain::~CMain() {
    if (viewTarget >= 0) plat::DeleteImage(viewTarget);
    if (layoutTarget_ >= 0) plat::DeleteImage(layoutTarget_);
    delete g_GameData;
    g_GameData = nullptr;
    if (g_EngineSeams.destroyMediaObjects) g_EngineSeams.destroyMediaObjects(*this);
    // Only the current g_Main clears the globals, so destroying any other CMain leaves the current
    // one's hooks in place.
    if (g_Main == this) {
        g_ReplayStreams = nullptr;
        g_IsReplayPlaying = nullptr;
        g_TaskViewHook = nullptr;
        g_Main = nullptr;
    }
    // Members are destroyed in reverse order; destroying globalFlag writes the system save.
}

CShootingWorld* CMain::StartShootingWorld(int number) {
    if (g_GlobalConfig) g_GlobalConfig->storySkip = 1;
    // The world and what it makes live in the shooting view.
    TaskViewScope view(kShootingView);
    // The first call builds the world through the seam; later calls restart the existing world
    // with the new number. Without the matching seam, g_ShootingWorld stays as it was and may be
    // null.
    if (!g_ShootingWorld) {
        if (g_EngineSeams.createShootingWorld) g_ShootingWorld = g_EngineSeams.createShootingWorld(number);
    } else if (g_EngineSeams.restartShootingWorld) {
        g_EngineSeams.restartShootingWorld(g_ShootingWorld, number);
    }
    return g_ShootingWorld;
}

bool CMain::CentreView(int width, int height) {
    // On a 1280x720 screen, CentreView(1024, 576) gives viewX 128 and viewY 72, a 1024x576 screen
    // size, and layoutSize_ 1280x720, which the layout view later returns to.
    if (viewTarget >= 0 || width <= 0 || height <= 0 || width > screenWidth || height > screenHeight ||
        (width == screenWidth && height == screenHeight))
        return false;
    const int target = plat::CreateTarget(width, height, false);
    if (target < 0) return false;
    viewTarget = target;
    layoutSize_[0] = screenWidth;
    layoutSize_[1] = screenHeight;
    viewX = (screenWidth - width) / 2;
    viewY = (screenHeight - height) / 2;
    screenWidth = width;
    screenHeight = height;
    // Refreshes only the view offset and the present settings; the pad masks are kept.
    SyncInputSettings(false);
    return true;
}

void CMain::SwitchTaskView(uint8_t, uint8_t to) {
    // The layout view is left on every switch except one into it, so its picture is laid over the
    // view before another view's task draws.
    if (to != kLayoutView) LeaveLayoutView();
    const bool entering = to == kShootingView;
    if (entering == inShootingView_) {
        if (to == kLayoutView) EnterLayoutView();
        return;
    }
    if (entering) {
        // Entry needs no game view and a screen at least 1024x576 but not exactly that size. On
        // 1280x720, taskViewX and taskViewY are 128 and 72, and a mouse at (640, 360) reads (512,
        // 288).
        if (viewTarget >= 0 || screenWidth < kShootingScreenWidth || screenHeight < kShootingScreenHeight ||
            (screenWidth == kShootingScreenWidth && screenHeight == kShootingScreenHeight))
            return;
        inShootingView_ = true;
        outerSize_[0] = screenWidth;
        outerSize_[1] = screenHeight;
        taskViewX = (screenWidth - kShootingScreenWidth) / 2;
        taskViewY = (screenHeight - kShootingScreenHeight) / 2;
        screenWidth = kShootingScreenWidth;
        screenHeight = kShootingScreenHeight;
        input.mouseX -= taskViewX;
        input.mouseY -= taskViewY;
        plat::GetClipRect(&outerClip_[0], &outerClip_[1], &outerClip_[2], &outerClip_[3]);
        // Only the clip rectangle adds the letterbox offset; the mouse and the task view offsets
        // do not.
        const int32_t left = taskViewX + (g_GlobalConfig ? g_GlobalConfig->letterboxX : 0);
        const int32_t top = taskViewY + (g_GlobalConfig ? g_GlobalConfig->letterboxY : 0);
        plat::SetClipRect(left, top, left + kShootingScreenWidth, top + kShootingScreenHeight);
    } else {
        inShootingView_ = false;
        screenWidth = outerSize_[0];
        screenHeight = outerSize_[1];
        input.mouseX += taskViewX;
        input.mouseY += taskViewY;
        taskViewX = taskViewY = 0;
        plat::SetClipRect(outerClip_[0], outerClip_[1], outerClip_[2], outerClip_[3]);
        if (to == kLayoutView) EnterLayoutView();
    }
}

namespace {
// A coordinate of a `from`-pixel axis in the pixels of a `to`-pixel one.
int32_t Rescale(int32_t v, int32_t from, int32_t to) {
    // The 64-bit product avoids overflow; with from at 0 or below, v comes back unchanged.
    // Rescale(512, 1024, 1280) gives 640.
    return from > 0 ? static_cast<int32_t>(static_cast<int64_t>(v) * to / from) : v;
}
}  // namespace

void CMain::EnterLayoutView() {
    // Entered only from a game view smaller than the game's screen in both directions; a second
    // entry without leaving is ignored.
    if (inLayoutView_ || viewTarget < 0 || layoutSize_[0] <= screenWidth || layoutSize_[1] <= screenHeight)
        return;
    inLayoutView_ = true;
    layoutOuter_[0] = screenWidth;
    layoutOuter_[1] = screenHeight;
    layoutOuter_[2] = input.mouseX;
    layoutOuter_[3] = input.mouseY;
    input.mouseX = Rescale(input.mouseX, screenWidth, layoutSize_[0]);
    input.mouseY = Rescale(input.mouseY, screenHeight, layoutSize_[1]);
    screenWidth = layoutSize_[0];
    screenHeight = layoutSize_[1];
    // Outside a task draw, only the sizes and the mouse change; the render target stays as it is.
    if (g_TaskDrawDepth <= 0) return;
    if (layoutTarget_ < 0) layoutTarget_ = plat::CreateTarget(layoutSize_[0], layoutSize_[1], true);
    const int saved = plat::GetRenderTarget();
    if (layoutTarget_ < 0 || saved < 0) return;
    plat::GetClipRect(&layoutSavedClip_[0], &layoutSavedClip_[1], &layoutSavedClip_[2], &layoutSavedClip_[3]);
    // When the switch fails, layoutDrawing_ stays false, so leaving restores no target and lays
    // nothing over the view.
    if (plat::SetRenderTarget(layoutTarget_) != 0) return;
    layoutSavedTarget_ = saved;
    layoutDrawing_ = true;
    // Cleared only when something was drawn after the last clear. The write count taken after the
    // clear lets LeaveLayoutView tell whether this visit drew anything.
    if (!layoutClear_) {
        plat::ClearTarget();  // transparent
        layoutClear_ = true;
        layoutClearedAt_ = plat::GetImageWrites(layoutTarget_);
    }
}

// What the layout view drew is laid over the view, scaled to fit it.
void CMain::LeaveLayoutView() {
    if (!inLayoutView_) return;
    inLayoutView_ = false;
    screenWidth = layoutOuter_[0];
    screenHeight = layoutOuter_[1];
    input.mouseX = layoutOuter_[2];
    input.mouseY = layoutOuter_[3];
    if (!layoutDrawing_) return;
    layoutDrawing_ = false;
    plat::SetRenderTarget(layoutSavedTarget_);
    plat::SetClipRect(layoutSavedClip_[0], layoutSavedClip_[1], layoutSavedClip_[2], layoutSavedClip_[3]);
    // layoutClear_ stays true, so the next visit skips its clear.
    if (plat::GetImageWrites(layoutTarget_) == layoutClearedAt_) return;  // nothing drawn
    layoutClear_ = false;
    // The caller's blend mode and sampling are saved and put back, so compositing the picture
    // leaves them as they were.
    const plat::BlendMode mode = plat::GetBlendMode();
    const int param = plat::GetBlendParam();
    const plat::Sampling sampling = plat::GetSampling();
    plat::SetBlendMode(plat::BlendMode::Alpha, 255);
    plat::SetSampling(plat::Sampling::Bilinear);
    // Stretched to the restored view size, which scales the game-sized picture down into the view.
    plat::DrawImageStretched(0, 0, screenWidth, screenHeight, layoutTarget_, true);
    plat::SetSampling(sampling);
    plat::SetBlendMode(mode, param);
}

CShootingWorld* CMain::StartShootingFrontEnd() {
    interpreterEnabled = 0;
    // The result is ignored: on a screen no larger than 1024x576, the front end is built with no
    // view.
    CentreView(kShootingScreenWidth, kShootingScreenHeight);
    if (!g_ShootingWorld && g_EngineSeams.createShootingFrontEnd)
        g_ShootingWorld = g_EngineSeams.createShootingFrontEnd();
    return g_ShootingWorld;
}

void CMain::DrawLoadingSprite() {
    // The frame counter advances even when no drawing seam is set.
    if (g_EngineSeams.drawLoadingSprite) g_EngineSeams.drawLoadingSprite(*this, loadingX, loadingY, loadingSpriteFrame);
    ++loadingSpriteFrame;
}

void CMain::SyncInputSettings(bool masks) {
    input.viewX = viewX;
    input.viewY = viewY;
    const CGlobalConfig* config = g_GlobalConfig;
    // With no config, only the view offset is copied.
    if (!config) return;
    if (masks) {
        input.shotMask = static_cast<uint32_t>(config->shotButton);
        input.bombMask = static_cast<uint32_t>(config->bombButton);
        input.rapidMask = static_cast<uint32_t>(config->rapidShotButton);
        input.skipMask = static_cast<uint32_t>(config->skipButton);
    }
    input.padEnabled = config->padEnable != 0;
    input.presentX = config->presentX;
    input.presentY = config->presentY;
    input.presentScale = config->presentScale;
}

void CMain::FadeToBlack(float speed) {
    // These setters only record the speed and the target: -1 for black, 0 for clear, 1 for white.
    fadeSpeed = speed;
    fadeTarget = -1.0f;
}

void CMain::FadeToClear(float speed) {
    fadeSpeed = speed;
    fadeTarget = 0.0f;
}

void CMain::FadeToWhite(float speed) {
    fadeSpeed = speed;
    fadeTarget = 1.0f;
}

// Immediate: the value and the target are set together, so no fade follows.
void CMain::SetScreenBlack() { fadeValue = fadeTarget = -1.0f; }

void CMain::SetScreenWhite() { fadeValue = fadeTarget = 1.0f; }

void CMain::StartTimedFade(int frames, float to) {
    // The count starts at the full length and fadeFrom takes the current value. For example,
    // StartTimedFade(30, 1.0f) from 0 records 0 to 1 over 30 frames.
    fadeTimedCount = fadeTimedLength = frames;
    fadeTo = to;
    fadeFrom = fadeValue;
}

void CMain::ShakeScreen(int frames, int amplitude) {
    shakeFrames = frames;
    shakeAmplitude = amplitude;
}
