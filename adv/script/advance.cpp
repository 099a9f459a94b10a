// The tests that end a page: the player's request (click, key, wheel), auto mode's timer, the end
// of the voice on a dramatic page, and skipping (the skip mode or the held skip key).
//
// IsAdvanceRequested has side effects (it opens the backlog and counts auto mode's frames), and
// the frame loop asks IsSkipping once every frame, which asks IsAdvanceRequested while the skip
// mode is on: the frame counts hold for exactly that pattern of calls.
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/functions/media_functions.h"
#include "media/sound/sound_objects.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

bool Modal() {
    return g_Main && g_Main->modal != 0;
}

bool VoicePlaying() {
    const CSoundObjects* sounds = MainSounds();
    return sounds && sounds->voice.IsPlaying();
}

int32_t AutoSpeed() {
    return g_GlobalConfig ? g_GlobalConfig->autoSpeed : 50;
}

}  // namespace

bool CAdvScript::IsAdvanceRequested() {
    if (!g_Main || Modal()) return false;
    IBacklogWindow* backlog = backlogWindow.Get();
    if (backlog && backlog->IsOpen()) return false;
    CInput& input = g_Main->input;
    if (input.IsPushedUp() && backlog) backlog->Open();
    if (input.IsPushedDecideEx()) return true;
    IAdvTextWindow* window = textWindow.Get();
    if (window && window->IsTextHidden()) return !VoicePlaying();
    if (autoMode && !VoicePlaying() && window && window->IsPageFinished()) {
        ++autoCounter;
        if (autoCounter > (100 - AutoSpeed()) * 4) {
            autoCounter = 0;
            return true;
        }
    }
    return false;
}

// Steps 1, 3 and 4 of IsSkipping: the skip mode ends at the first request, decide or cancel; the
// held skip key skips while it is held.
bool CAdvScript::SkipModeOrKey() {
    if (skipMode) {
        if (IsAdvanceRequested()) {
            skipMode = 0;
            return false;
        }
        const CInput* input = g_Main ? &g_Main->input : nullptr;
        if (input && ((input->inputWord & (inputbit::kDecide | inputbit::kCancel)) != 0 || input->IsPushedCancel())) {
            skipMode = 0;
            return false;
        }
        return true;
    }
    return g_Main && (g_Main->input.inputWord & inputbit::kSkip) != 0;
}

bool CAdvScript::IsSkipping() {
    if (Modal()) return false;
    const bool skipUnread = g_GlobalConfig && g_GlobalConfig->skipMode != 0;
    if (!skipUnread && !alreadyRead) return false;
    return SkipModeOrKey();
}

bool CAdvScript::IsSkipRequested() {
    if (Modal()) return false;
    return SkipModeOrKey();
}

bool CAdvScript::CheckAdvance() {
    if (Modal()) return false;
    if (!IsSkipRequested() && !IsAdvanceRequested()) return false;
    if (IAdvTextWindow* window = textWindow.Get()) {
        window->SkipToPageEnd();  // the whole page, and the input read once more
        if (!g_GlobalConfig || !g_GlobalConfig->voiceKeep) StopVoiceFile();
        window->SetPageText(kWhite, "");
        window->SetNameImage("");
        window->SetFaceSprite("");
    } else {
        if (g_Main) g_Main->input.Update();
        if (!g_GlobalConfig || !g_GlobalConfig->voiceKeep) StopVoiceFile();
    }
    return true;
}
