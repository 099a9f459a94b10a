// The application object: owns the shared runtime objects and the per-frame state, runs the
// update check and the main loop, and performs one frame.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/app/engine_seams.h"
#include "core/input/input.h"
#include "core/save/global_flag.h"
#include "core/util/frame_timer.h"
#include "core/util/random.h"

// Sound objects, sprite and layer handlers, materials and the loading sprite: defined by the
// media layer, created through EngineSeams::createMediaObjects.
struct CMediaObjects;

class CMain {
public:
    // The shooting game's own screen, which its front-end and stages are placed for.
    static constexpr int kShootingScreenWidth = 1024;
    static constexpr int kShootingScreenHeight = 576;
    // The task view (core/task/task.h) of the shooting world's tasks. On a screen larger than the
    // shooting screen (and without a game view) they live in a shooting screen centred on it:
    // while one of them runs, screenWidth and screenHeight give that screen's size, the mouse is
    // read and every draw placed in its pixels (taskViewX/Y), and drawing is clipped to it. The
    // margin is left to the other tasks. Elsewhere the view changes nothing.
    static constexpr uint8_t kShootingView = 1;
    // The task view of screens laid out in the game's own screen pixels (its settings page, its
    // message window) shown inside a smaller game view (CentreView): while one of them runs,
    // screenWidth and screenHeight give the game's screen, the mouse is read in its pixels, and
    // what it draws is scaled to fit the view. Elsewhere the view changes nothing.
    static constexpr uint8_t kLayoutView = 2;

    CMain(int width, int height, int fps, int mainSurface);
    virtual ~CMain();
    CMain(const CMain&) = delete;
    CMain& operator=(const CMain&) = delete;

    void Run();
    void Frame(bool full);
    std::string GetSettingFilePath() const { return settingFilePath; }
    CShootingWorld* StartShootingWorld(int number);
    // Builds the shooting world in front-end mode, in the game view centred on a larger screen;
    // the scenario stays stopped.
    CShootingWorld* StartShootingFrontEnd();
    // The game view: on a screen larger than width x height, every later frame is drawn into a
    // target of that size, which the present copies centred onto the screen (the margin black).
    // screenWidth and screenHeight then give the view's size, and the mouse is read in its pixels.
    // Nothing changes (false) on a screen of that size, or narrower or lower, or once a view is set.
    bool CentreView(int width, int height);
    // Where a frame is drawn: the view's target, else the main surface.
    int DrawTarget() const { return viewTarget >= 0 ? viewTarget : mainSurface; }
    void DrawLoadingSprite();
    IScenarioEngine* GetAdvScript() const { return advScript; }

    // Screen fade and shake setters.
    void FadeToBlack(float speed);
    void FadeToClear(float speed);
    void FadeToWhite(float speed);
    void SetScreenBlack();
    void SetScreenWhite();
    void StartTimedFade(int frames, float to);
    void ShakeScreen(int frames, int amplitude);

    int mainSurface;
    int viewTarget = -1;                   // the game view's target, -1 without one
    int32_t viewX = 0, viewY = 0;          // the view's top-left on the main surface
    int32_t taskViewX = 0, taskViewY = 0;  // the current task view's top-left on the screen
    IScenarioEngine* advScript = nullptr;
    CInput input;
    CGlobalFlag globalFlag;
    CFrameTimer frameTimer;
    int32_t measuredFps = 0;
    CMouseCursor mouseCursor;
    CRand random;
    CMediaObjects* media = nullptr;
    b2World* physicsWorld = nullptr;
    b2Body* groundBody = nullptr;
    b2BodyDef groundBodyDef;
    b2PolygonShape groundShape;
    float fadeSpeed = 0;
    float fadeTarget = 0;
    int32_t fadeTimedCount = 0;
    int32_t fadeTimedLength = 0;
    float fadeFrom = 0;
    float fadeTo = 0;
    float fadeValue = 0;
    int32_t hitStop = 0;
    // Set by a player bomb: while above 0 the shooting game's actors, shots, items, effects and
    // stage coroutine stand still; lowered by 1 every full frame.
    int32_t timeStop = 0;
    int32_t skipCount = 0;
    uint8_t drawRequest = 0;
    float cameraX = 0, shakeX = 0, cameraY = 0, shakeY = 0, cameraZ = 0, shakeZ = 0;
    int32_t projectionCentreX = 512;
    int32_t projectionCentreY = 288;
    float focalLength = 1024.0f;
    uint8_t quitRequest = 0;
    // The scenario engine refused the game's data at its start (the report was shown): the game
    // ends with a status that says it failed.
    bool startRefused = false;
    std::string logText;
    int32_t countdown = 0;
    uint8_t dialogOpen = 0;
    int32_t dialogResult = -1;
    int32_t shakeFrames = 0;
    int32_t shakeAmplitude = 8;
    uint8_t interpreterEnabled = 1;
    int32_t progressTime = 0;
    int32_t loadingSpriteFrame = 0;
    int32_t loadingX = 0;
    int32_t loadingY = 0;
    int32_t loadingFrames = 0;
    int32_t screenWidth;
    int32_t screenHeight;
    uint8_t modal = 0;
    // The shooting game's pause menu is up: the screen's fade and shake hold as the game does.
    uint8_t screenHeld = 0;
    uint8_t timerStopped = 1;
    int32_t scriptTimer = 0;
    int32_t frameCount = 0;
    std::string settingFilePath;
    uint8_t coordinateOverlay = 0;
    uint8_t smallPictures = 0;

private:
    // Copies the settings CInput reads: pad masks (with masks) and, every frame, the pad switch
    // and the present placement and view used to map the mouse.
    void SyncInputSettings(bool masks);
    // g_TaskViewHook: enters or leaves the shooting view and the layout view.
    void SwitchTaskView(uint8_t from, uint8_t to);
    void EnterLayoutView();
    void LeaveLayoutView();
    bool inShootingView_ = false;
    int32_t outerSize_[2] = {};  // the screen's size and clip rectangle outside the shooting view
    int32_t outerClip_[4] = {};
    // The game's own screen size when CentreView made a smaller view (0: none), the off-screen
    // picture the layout view draws into, and what leaving the layout view restores.
    int32_t layoutSize_[2] = {};
    int layoutTarget_ = -1;
    bool inLayoutView_ = false, layoutDrawing_ = false;
    // The layout picture's write count after its last clear, and whether it is clear now (a
    // visit that drew nothing neither clears it again nor lays it over the view).
    uint64_t layoutClearedAt_ = 0;
    bool layoutClear_ = false;
    int32_t layoutOuter_[4] = {};  // screen width and height, mouse x and y
    int layoutSavedTarget_ = -1;
    int32_t layoutSavedClip_[4] = {};
    void StepFade();
    void DrawFrame();
    void StepShake();
    bool RunUpdateCheck();  // true: an update was handled and Run must return
    void ReleaseRunObjects();
};

extern CMain* g_Main;
extern uint8_t g_LoadingFlag;
extern CShootingWorld* g_ShootingWorld;

// One frame of the progress screen; false when the window was closed.
bool ShowProgressScreen(float progress, const char* animation);
