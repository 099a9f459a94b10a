// What the adventure screens need of parts that are built later (the layout loader's system
// sounds, scene replay, the image layers' picture viewing, the companion meter, the story
// sequences of the shooting game). Each entry is filled by the issue that builds that part; an
// empty entry means the part is not in this build, and the screen skips the step that needs it
// (no sound, no replay, no meter).
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"

class CAdvScript;

// The meter shown with the message window (a widget slot of the engine; may be empty).
class IAdvCompanionMeter {
public:
    virtual ~IAdvCompanionMeter() = default;
    virtual void Appear() = 0;  // unless already shown or appearing
    virtual void Leave() = 0;   // unless already hidden or leaving
};

struct AdvScreenHooks {
    // Plays one of the system sounds ("over", "click", "cancel") in place of the engine's own.
    void (*playSystemSound)(const char* which) = nullptr;
    bool (*isSceneReplay)() = nullptr;
    void (*leaveSceneReplay)() = nullptr;
    // Sets the picture-viewing flag of the event-picture layer in place of the screens' own
    // (which find the layer through the engine).
    void (*setPictureViewing)(bool on) = nullptr;
    // The meter in the engine's widget slot, or null while the slot is empty.
    IAdvCompanionMeter* (*companionMeter)() = nullptr;
    // Whether a story sequence of the shooting game runs.
    bool (*isStorySequence)() = nullptr;

    // ---- what the window's buttons and the menu bars call
    // Saves the game into a slot / loads it from one (false: the slot could not be read).
    bool (*saveToSlot)(int slot) = nullptr;
    bool (*loadFromSlot)(int slot) = nullptr;
    // The warning screen covering the game with a picture and its music until cancel.
    Task* (*createEmergency)(const std::string& picture, const std::string& music) = nullptr;

    // ---- the engine's routines that the gauge and the warning screen call
    // The interpreter goes on at the label, by GOSUB when `gosub` (else by GOTO).
    void (*jumpToLabel)(const std::string& label, bool gosub) = nullptr;
    // Every script layer but layer 0 fades out and leaves its slot.
    void (*releaseAllLayers)() = nullptr;
    // The music, background sounds and background voice the game record remembers play again.
    void (*restoreSounds)() = nullptr;
};

extern AdvScreenHooks g_AdvScreenHooks;

// The engine as the screens see it (null when the scenario engine is not the adventure engine).
CAdvScript* AdvEngine();
// The script-running flag or the story-sequence flag: the message window is live.
bool AdvScriptOrStoryRunning();
// The shooting world exists and its active flag is set.
bool ShootingWorldActive();
void PlayAdvSystemSound(const char* which);

// A modal dialog or screen holds the running choice's button group still (frozen: drawn, no
// input) while it is up; the handle it keeps lets go of its own hold again. Holds count, so the
// group plays again only once every holder has let go.
TaskHandle HoldRunningChoice();
void ReleaseRunningChoice(TaskHandle& held);

// The one message window (the latest made by the factory), or null.
IAdvTextWindow* AdvTextWindow();

// Fills g_AdvScreenFactories with the screens of this layer; runs at start-up.
int InstallAdvScreens();
