// Seams through which the layers above the core join the application object. Each layer fills
// its entries when it is linked in (see its registration function); an empty entry means that
// layer is not part of this build, and the frame loop skips the step that needs it.
#pragma once

#include <cstdint>
#include <string>

class CMain;
class CShootingWorld;

// The scenario engine as the frame loop drives it. The adventure engine implements it.
class IScenarioEngine {
public:
    virtual ~IScenarioEngine() = default;
    // Joins the scenario files and loads the system layout; false ends Run before any frame.
    virtual bool Initialize(const std::string& settingFilePath) = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsCurrentTokenEmpty() const = 0;
    virtual void ScanToken() = 0;
    // Runs statements until one waits.
    virtual void Step() = 0;
    virtual void ToggleAutoMode() = 0;
    // Whether text is being skipped; answering may end skipping on a key or click.
    virtual bool IsSkipping() = 0;
};

struct EngineSeams {
    IScenarioEngine* (*createScenarioEngine)() = nullptr;

    // The shooting world: created once, restarted afterwards; never deleted.
    CShootingWorld* (*createShootingWorld)(int number) = nullptr;
    void (*restartShootingWorld)(CShootingWorld* world, int number) = nullptr;
    bool (*isShootingWorldActive)(const CShootingWorld* world) = nullptr;
    // The world built for the shooting game's own front-end (no episode of the scenario).
    CShootingWorld* (*createShootingFrontEnd)() = nullptr;

    // Media objects of the application object (sounds, sprite and layer handlers, materials):
    // created after the core members, destroyed before them.
    void (*createMediaObjects)(CMain& main) = nullptr;
    void (*destroyMediaObjects)(CMain& main) = nullptr;
    void (*updateAllSounds)() = nullptr;
    // Draws motion 0 of the loading indicator at (x, y) at the given animation time.
    void (*drawLoadingSprite)(CMain& main, int x, int y, int frame) = nullptr;
    // Draws the progress screen's animation (looped) at the centre.
    void (*drawProgressAnimation)(CMain& main, const char* name, int cx, int cy) = nullptr;
    // The media layer's whole-screen drawing: the blend state (kind, alpha 0..255), the colour
    // cover (plat::MakeColor, alpha 0..1) and the present of the main surface into the window.
    // Without that layer the frame draws no cover and presents nothing but the flip.
    void (*setBlend)(int kind, int alpha) = nullptr;
    void (*fadeScreen)(uint32_t color, float alpha) = nullptr;
    void (*presentMainScreen)(CMain& main) = nullptr;
    // The same present, left to be shown once the frame's queued draws are done (plat::FinishPresent).
    void (*presentMainScreenWhenDrawn)(CMain& main) = nullptr;
    // Frees the rows of the keyframe-curve table when Run ends.
    void (*freeCurveRows)() = nullptr;
};

extern EngineSeams g_EngineSeams;
