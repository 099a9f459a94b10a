// The item shop and the weekly schedule join the engine through its factories.
#include "adv/screens/widgets/schedule.h"
#include "adv/screens/widgets/shop_window.h"
#include "adv/script/adv_script.h"

namespace {

int InstallShopAndSchedule() {
    AdvScreenFactories& f = g_AdvScreenFactories;
    f.createShopWindow = []() -> Task* { return new CShopWindow(); };
    f.createSchedule = [](int a, int b, int c, int d, int e) -> Task* { return new CSchedule(a, b, c, d, e); };
    return 1;
}

}  // namespace

extern "C" const int vg_adv_shop_schedule_installed = InstallShopAndSchedule();
