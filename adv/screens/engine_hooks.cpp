// What the screens ask of the engine's saves and scene replay: the window's and the menu bars'
// save and load buttons, and the replay's close button.
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"

namespace {

int InstallEngineHooks() {
    AdvScreenHooks& k = g_AdvScreenHooks;
    k.saveToSlot = [](int slot) {
        CAdvScript* engine = AdvEngine();
        return engine && engine->SaveToSlot(slot);
    };
    k.loadFromSlot = [](int slot) {
        CAdvScript* engine = AdvEngine();
        return engine && engine->LoadFromSlot(slot);
    };
    k.isSceneReplay = [] {
        const CAdvScript* engine = AdvEngine();
        return engine && engine->sceneReplay != 0;
    };
    k.leaveSceneReplay = [] {
        if (CAdvScript* engine = AdvEngine()) engine->LeaveSceneReplay();
    };
    return 1;
}

}  // namespace

extern "C" const int vg_adv_engine_hooks_installed = InstallEngineHooks();
