#include "frontend/option/option_screen.h"

#include "adv/screens/slots/settings_screen.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/file/file_preload.h"
#include "core/input/input.h"
#include "frontend/title/title.h"
#include "media/sound/sound_objects.h"
#include "shooting/hud/banners.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {
constexpr int32_t kPreloadKey = 1;
constexpr int32_t kClosedKinds[] = {32, COption2::kTaskKind, CMenuBack::kTaskKind, CInformation::kTaskKind};
}  // namespace

COption2::COption2() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    SetLoadingFlag(true);
    bar.Load(true, false, true, false, kBarSprite);
    information = (new CInformation(kInformationPicture, kInformationY))->Handle();
    if (g_Main) {
        g_Main->fadeValue = -1.0f;
        g_Main->FadeToClear(kFadeSpeed);
    }
    new CMenuBack();
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(kMusic, true, 0);
    voice.Load(kVoice);
    SetLoadingFlag(false);
    // The settings page is laid out in the game's own screen pixels: inside the front-end's
    // smaller view it is scaled to fit (its tabs open their pages in the same view).
    TaskViewScope view(CMain::kLayoutView);
    new CSetting2(false, false, kSettingsPage);
}

COption2::~COption2() {
    for (int32_t k : kClosedKinds) KillOthersOfKind(k);
    ReleasePreloadedFiles(kPreloadKey);
    if (g_Main) g_Main->globalFlag.Save();
    // The settings chosen here are kept at once, not only when the program ends.
    if (g_GlobalConfig) g_GlobalConfig->Save();
}

void COption2::Update() {
    ++frame;
    if (!g_Main) return;
    // Cancel leaves, and so does the settings page closing by its own back button: the frame
    // never stands empty.
    if (!leaving && (g_Main->input.IsPushedCancel() || !FindTaskOfKind(CSetting2::kKind))) {
        leaving = 1;
        g_Main->FadeToBlack(kFadeSpeed);
        if (g_ShootingWorld) g_ShootingWorld->Sound(WorldSound::kCancel).Play(false, 0);
    }
    if (leaving && g_Main->fadeValue == -1.0f) {
        OpenTitle(true);
        KillOthersOfKind(CInformation::kTaskKind);
        delete this;
    }
}

void COption2::Draw() {
    bar.Draw(frame, 0, 8, 1.0f, 1.0f, 1.0f, 0.0f, kBlendNormal);
}

void OpenOptionScreen() {
    new COption2();
}

std::vector<std::string> OptionScreenFiles() {
    return {COption2::kBarSprite, COption2::kInformationPicture, COption2::kMusic, COption2::kVoice};
}

namespace {
struct Installer {
    Installer() { g_TitleDestinations.option = OpenOptionScreen; }
};
const Installer g_installer;
}  // namespace

}  // namespace tolvimar

extern "C" const int vg_frontend_option_installed = 1;
