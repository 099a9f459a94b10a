// The interpreter step: runs statements in this frame until one waits or ends the frame.
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"

bool CAdvScript::RunStep() {
    if (!runFlag_ || !scriptRunning) return false;
    for (;;) {
        if (g_Main && (!g_Main->interpreterEnabled || g_Main->modal)) return true;
        if (!runFlag_) return false;
        // At the end of the text nothing is left to run: the script rests there (a scan would
        // only give the end again, for ever).
        if (token_ == tok::kEnd && current_ == '\0') return true;
        // Statements are dispatched on the token code; a token that starts none (an end of line,
        // a label, a number or a string on its own) is stepped over.
        Scan();
        if (g_Main) g_Main->input.Update();
    }
}
