// The life-simulation widgets (date card, month calendar, life bars, money panels, icon picker
// and click map) join the engine through its factories.
#include "adv/screens/widgets/date_card.h"
#include "adv/screens/widgets/icon_select.h"
#include "adv/screens/widgets/life_bar.h"
#include "adv/screens/widgets/money_panel.h"
#include "adv/script/screen_seams.h"

namespace {

int InstallLifeSimWidgets() {
    AdvScreenFactories& f = g_AdvScreenFactories;
    f.createDate = []() -> Task* { return new CDate(); };
    f.createMonthCalendar = []() -> Task* { return new CCalender2(); };
    f.createLifeBar = [](int record) -> Task* { return new CLifeBar(record, false); };
    f.createLifeBarFromRecord = [](int record) -> Task* { return new CLifeBar(record, true); };
    f.createMoney = []() -> Task* { return new CMoney(); };
    f.createMiniMoney = []() -> Task* { return new CMiniMoney(); };
    f.createIconSelect = []() -> Task* { return new CIconSelect(); };
    f.createClickMap = []() -> IClickMap* { return new CClickMap(); };
    return 1;
}

}  // namespace

extern "C" const int vg_adv_lifesim_installed = InstallLifeSimWidgets();
