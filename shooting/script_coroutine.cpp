#include "shooting/script_coroutine.h"

CScriptCoroutine* CScriptCoroutine::Create(CLua* lua, const char* function) {
    auto* c = new CScriptCoroutine(lua, function);
    if (!c->thread_.IsAlive()) {
        delete c;
        return nullptr;
    }
    return c;
}

void CScriptCoroutine::Release(CScriptCoroutine* coroutine) {
    if (!coroutine) return;
    if (coroutine->resuming_) {
        coroutine->releasePending_ = true;
        return;
    }
    delete coroutine;
}

bool CScriptCoroutine::Resume() {
    if (resuming_) return false;  // a coroutine cannot resume itself
    resuming_ = true;
    const bool yielded = thread_.Resume();
    resuming_ = false;
    if (releasePending_) {
        delete this;
        return false;
    }
    return yielded;
}
