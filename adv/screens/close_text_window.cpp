#include "adv/screens/close_text_window.h"

#include "adv/screens/layers/adv_layer.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"

namespace {
constexpr int kInputLockFrames = 30;

// The picture-viewing flag of the layer in the event-picture slot (the record's setting), when
// that slot holds a layer; no other field of the layer changes.
void SetPictureViewing(bool on) {
    if (g_AdvScreenHooks.setPictureViewing) {
        g_AdvScreenHooks.setPictureViewing(on);
        return;
    }
    CAdvScript* engine = AdvEngine();
    if (!engine || !g_GameData) return;
    if (auto* layer = dynamic_cast<CAdvLayer*>(engine->LayerAt(g_GameData->GetInt(gameblock::kCgLayer))))
        layer->pictureViewing = on ? 1 : 0;
}
}  // namespace

CCloseTextWindow::CCloseTextWindow() {
    kind = kKind;
    SetPriority(kPriority);
    if (g_Main) g_Main->modal = 1;
    if (IAdvTextWindow* window = AdvTextWindow()) {
        windowWasShown = window->IsShown();
        window->Close();
    }
    PlayAdvSystemSound("cancel");
}

// The event-picture layer is shown as a picture again only while this screen lives.
CCloseTextWindow::~CCloseTextWindow() {
    SetPictureViewing(false);
}

void CCloseTextWindow::Update() {
    ++frameCounter;
    SetPictureViewing(true);
    if (!g_Main) return;
    CInput& input = g_Main->input;
    const bool cancel = input.IsPushedCancel();
    if (!cancel && !input.IsPushedDecide() && !input.IsPushedP()) return;

    PlayAdvSystemSound("click");
    g_Main->modal = 0;
    if (cancel && g_AdvScreenHooks.isSceneReplay && g_AdvScreenHooks.isSceneReplay()) {
        if (g_AdvScreenHooks.leaveSceneReplay) g_AdvScreenHooks.leaveSceneReplay();
    } else if (IAdvTextWindow* window = AdvTextWindow(); window && windowWasShown) {
        window->Open();
        window->ShowCompanion();
    }
    input.lockCounter = kInputLockFrames;
    input.inputWord = 0;
    input.rawWord = 0;
    delete this;
}
