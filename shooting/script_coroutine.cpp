#include "shooting/script_coroutine.h"

#include "core/app/cmain.h"
#include "core/task/task.h"
#include "shooting/world.h"

CScriptCoroutine* CScriptCoroutine::Create(CLua* lua, const char* function) {
    auto* c = new CScriptCoroutine(lua, function);
    c->function_ = function ? function : "";
    if (!c->thread_.IsAlive()) {
        delete c;
        return nullptr;
    }
    return c;
}

bool CScriptCoroutine::Resume() {
    if (Running()) return false;  // a coroutine cannot resume itself
    const bool loadingBefore = g_LoadingFlag != 0;
    BeginStep();
    const bool yielded = thread_.Resume();
    // The frame loop stands still while the loading flag is set, so a script that waits for a
    // frame inside its loading stretch would never be resumed to end it.
    if (yielded && !loadingBefore && g_LoadingFlag) {
        LuaMessage(
            "%s: the script waited for a frame between System_StartDrawLoaded and "
            "System_StopDrawLoaded; the loading stretch ends here",
            function_.c_str());
        SetLoadingFlag(false);
    }
    if (EndStep()) return false;
    return yielded;
}

bool ResumeOwnedCoroutine(Task* owner, ScriptCoroutinePtr& coroutine) {
    if (!coroutine) {
        delete owner;
        return false;
    }
    TaskHandle self = owner->Handle();
    const bool yielded = coroutine->Resume();
    if (!self) return false;  // its own script deleted it
    if (!yielded) {
        delete owner;
        return false;
    }
    return true;
}
