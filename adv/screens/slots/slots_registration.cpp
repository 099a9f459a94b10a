// The slot screen and the settings screen join the engine through its factories.
#include "adv/screens/slots/data_selector.h"
#include "adv/screens/slots/settings_screen.h"
#include "adv/screens/slots/window_return.h"
#include "adv/script/screen_seams.h"

namespace {
// Holds one pending request: RequestWindowReturn sets it, and the first TakeWindowReturnRequest
// clears it.
bool g_WindowReturn = false;

// Fills the engine's factory slots so the slot and settings screens can be made from there; a null
// name becomes "".
int InstallSlotScreens() {
    AdvScreenFactories& f = g_AdvScreenFactories;
    f.createDataSelector = [](const char* element) -> Task* {
        return new CGameDataSelector(element ? element : "");
    };
    f.createSettings = [](bool pageSwitch, bool keepWindow, const char* page) -> Task* {
        return new CSetting2(pageSwitch, keepWindow, page ? page : "");
    };
    return 1;
}
}  // namespace

void RequestWindowReturn() {
    g_WindowReturn = true;
}

bool TakeWindowReturnRequest() {
    const bool asked = g_WindowReturn;
    g_WindowReturn = false;
    return asked;
}

// Initialising this exported constant runs InstallSlotScreens while the program's globals are set
// up.
extern "C" const int vg_adv_slot_screens_installed = InstallSlotScreens();
