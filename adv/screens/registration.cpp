// The adventure screens join the engine: the factories of the screens this layer builds, the
// hooks for later parts, and what the screens ask of the engine.
#include <cstdint>
#include <cstring>
#include "adv/screens/adv_menu.h"
#include "adv/screens/adv_select.h"
#include "adv/screens/adv_text.h"
#include "adv/screens/backlog_window.h"
#include "adv/screens/close_text_window.h"
#include "adv/screens/get_medal.h"
#include "adv/screens/niko_niko_text.h"
#include "adv/screens/screen_hooks.h"

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"

AdvScreenHooks g_AdvScreenHooks;

namespace {
// The one message window: the latest the factory made, checked on every use.
TaskHandle g_TextWindow;

Task* CreateTextWindow() {
    auto* window = new CAdvText();
    if (window) g_TextWindow = window->Handle();
    return window;
}
Task* CreateMenuBar(const char* elementName) {
    return new CAdvMenu(elementName ? elementName : "");
}
Task* CreateBacklogWindow() {
    return new CBacklogWindow();
}
Task* CreateCloseTextWindow() {
    return new CCloseTextWindow();
}
Task* CreateSelect(int x, int y, bool veil, const std::string& basePicture) {
    return new CAdvSelect(x, y, veil, basePicture);
}
Task* CreateCommentText(const std::string& text) {
    return new CNikoNikoText(text);
}
Task* CreateMedalPopup(int medal, const std::string& picture, const std::string& caption, int captionSize) {
    return CGetMedal::Award(medal, picture, caption, captionSize);
}
}  // namespace

CAdvScript* AdvEngine() {
    // The application object may hold the engine inside a wrapper (the demo's showcase).
    return g_Main && g_Main->advScript ? CAdvScript::Current() : nullptr;
}

bool AdvScriptOrStoryRunning() {
    const CAdvScript* engine = AdvEngine();
    if (engine && (engine->scriptRunning || engine->storySequence)) return true;
    return g_AdvScreenHooks.isStorySequence && g_AdvScreenHooks.isStorySequence();
}

bool ShootingWorldActive() {
    return ShootingEpisodeRuns();
}

TaskHandle HoldRunningChoice() {
    const CAdvScript* engine = AdvEngine();
    auto* choice = engine ? engine->buttonControl.As<CSpriteButtonCtrl>() : nullptr;
    if (!choice) return {};
    // Holds count: a dialog asked from the slot screen (or a menu still sliding out when the
    // screen it opened comes up) lets go of its own hold only.
    if (choice->frozen < UINT8_MAX) ++choice->frozen;
    return choice->Handle();
}

void ReleaseRunningChoice(TaskHandle& held) {
    if (auto* choice = held.As<CSpriteButtonCtrl>(); choice && choice->frozen > 0) --choice->frozen;
    held = TaskHandle();
}

// The engine's system sounds: over, click, cancel (the first three of its screen sounds).
void PlayAdvSystemSound(const char* which) {
    if (g_AdvScreenHooks.playSystemSound) {
        g_AdvScreenHooks.playSystemSound(which);
        return;
    }
    CAdvScript* engine = AdvEngine();
    if (!engine) return;
    static const char* const kNames[] = {"over", "click", "cancel"};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(which, kNames[i]) == 0) engine->systemSounds[size_t(i)].Play(false, 0);
}

IAdvTextWindow* AdvTextWindow() {
    return g_TextWindow.As<CAdvText>();
}

int InstallAdvScreens() {
    g_AdvScreenFactories.createTextWindow = CreateTextWindow;
    g_AdvScreenFactories.createBacklogWindow = CreateBacklogWindow;
    g_AdvScreenFactories.createMenuBar = CreateMenuBar;
    g_AdvScreenFactories.createCloseTextWindow = CreateCloseTextWindow;
    g_AdvScreenFactories.createSelect = CreateSelect;
    g_AdvScreenFactories.createCommentText = CreateCommentText;
    g_AdvScreenFactories.createMedalPopup = CreateMedalPopup;
    return 1;
}

extern "C" const int vg_adv_screens_installed = InstallAdvScreens();
