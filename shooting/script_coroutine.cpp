#include "shooting/script_coroutine.h"

#include "core/task/task.h"

CScriptCoroutine* CScriptCoroutine::Create(CLua* lua, const char* function) {
    auto* c = new CScriptCoroutine(lua, function);
    if (!c->thread_.IsAlive()) {
        delete c;
        return nullptr;
    }
    return c;
}

bool CScriptCoroutine::Resume() {
    if (Running()) return false;  // a coroutine cannot resume itself
    BeginStep();
    const bool yielded = thread_.Resume();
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
