#include "adv/screens/close_text_window.h"

#include "adv/screens/screen_hooks.h"
#include "core/app/cmain.h"

namespace {
constexpr int kInputLockFrames = 30;
}

CCloseTextWindow::CCloseTextWindow() {
    kind = kKind;
    SetPriority(kPriority);
    if (g_Main) g_Main->modal = 1;
    if (IAdvTextWindow* window = AdvTextWindow()) window->Close();
    PlayAdvSystemSound("cancel");
}

// The event-picture layer is shown as a picture again only while this screen lives.
CCloseTextWindow::~CCloseTextWindow() {
    if (g_AdvScreenHooks.setPictureViewing) g_AdvScreenHooks.setPictureViewing(false);
}

void CCloseTextWindow::Update() {
    ++frameCounter;
    if (g_AdvScreenHooks.setPictureViewing) g_AdvScreenHooks.setPictureViewing(true);
    if (!g_Main) return;
    CInput& input = g_Main->input;
    const bool cancel = input.IsPushedCancel();
    if (!cancel && !input.IsPushedDecide() && !input.IsPushedP()) return;

    PlayAdvSystemSound("click");
    g_Main->modal = 0;
    if (cancel && g_AdvScreenHooks.isSceneReplay && g_AdvScreenHooks.isSceneReplay()) {
        if (g_AdvScreenHooks.leaveSceneReplay) g_AdvScreenHooks.leaveSceneReplay();
    } else if (IAdvTextWindow* window = AdvTextWindow()) {
        window->Open();
        window->ShowCompanion();
    }
    input.lockCounter = kInputLockFrames;
    input.inputWord = 0;
    input.rawWord = 0;
    delete this;
}
