#include "shooting/script_coroutine.h"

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
