// The extras join the engine: the galleries, the medal screen, the scene replay menus and the
// staff roll the scenario's commands open.
#include "adv/screens/gallery_system.h"
#include "adv/screens/medal_system.h"
#include "adv/screens/scene_menu.h"
#include "adv/screens/staff_roll.h"

namespace {
Task* CreateGallery() {
    return new CGallerySystem();
}
Task* CreateGallery2() {
    return new CGallerySystem2();
}
Task* CreateMedalSystem() {
    return new CMedalSystem();
}
Task* CreateSceneReplay(int32_t returnLine) {
    return new CSceneReplaySystem(returnLine);
}
Task* CreateScene2(int32_t returnLine) {
    return new CSceneSystem2(returnLine);
}
Task* CreateStaffRoll() {
    return new CStaffRoll();
}

int InstallExtras() {
    AdvScreenFactories& f = g_AdvScreenFactories;
    f.createGallery = CreateGallery;
    f.createGallery2 = CreateGallery2;
    f.createMedalSystem = CreateMedalSystem;
    f.createSceneReplay = CreateSceneReplay;
    f.createScene2 = CreateScene2;
    f.createStaffRoll = CreateStaffRoll;
    return 1;
}
}  // namespace

extern "C" const int vg_adv_extras_installed = InstallExtras();
