// The effects, filters, transition and picture dialog join the engine through its factories.
#include "adv/screens/effects/graphic_dialog.h"
#include "adv/screens/effects/screen_filters.h"
#include "adv/screens/effects/small_effects.h"
#include "adv/screens/effects/transition.h"

namespace {

// Fills the engine's screen factory table with creators for this module's effects, filters,
// transition, picture dialog and picture cursor. Each creator passes its arguments to the
// constructor unchanged and returns the new task. The return value of 1 exists only so that the
// constant below has an initializer.
int InstallAdvEffects() {
    AdvScreenFactories& f = g_AdvScreenFactories;
    f.createEffectController = []() -> Task* { return new CAdvEffectControler(); };
    f.createFilterMono = [](float cb, float cr, float alpha) -> Task* {
        return new CScreenFilterMono(cb, cr, alpha);
    };
    f.createFilterHsb = [](float r, float g, float b, float s, float v, float alpha) -> Task* {
        return new CScreenFilterHSB(r, g, b, s, v, alpha);
    };
    f.createFilterGauss = [](float alpha, int strength) -> Task* {
        return new CScreenFilterGauss(alpha, strength);
    };
    f.createFilterGaussFast = [](float alpha, int strength) -> Task* {
        return new CScreenFilterGaussFast(alpha, strength);
    };
    f.createTransition = [](int length, int border, bool keep, const std::string& rule) -> Task* {
        return new CTransition(length, border, keep, rule);
    };
    f.createGraphicDialog = [](int x, int y, bool release, const std::string& background) -> Task* {
        return new CAdvGraphicDialog(x, y, release, background);
    };
    f.createGraphicMouseCursor = [](const std::string& picture, float ox, float oy) -> Task* {
        return new CAdvGraphicMouseCursor(picture, ox, oy);
    };
    return 1;
}

}  // namespace

// The constant is initialized dynamically, so the factories are installed while this translation
// unit's statics are initialized. The extern "C" linkage keeps the symbol reachable by an
// unmangled name.
extern "C" const int vg_adv_effects_installed = InstallAdvEffects();
