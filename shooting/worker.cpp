#include "shooting/worker.h"

#include "core/app/cmain.h"
#include "shooting/world.h"

namespace tolvimar {

CWorker::CWorker(const char* function) {
    kind = kTaskKind;
    SetPriority(kPriority);
    SetScript(function);
}

void CWorker::SetScript(const char* function) {
    coroutine_.reset();
    CLua* lua = g_ShootingWorld ? g_ShootingWorld->Lua() : nullptr;
    coroutine_.reset(CScriptCoroutine::Create(lua, function));
}

void CWorker::Update() {
    if (g_Main && (g_Main->modal || g_Main->timeStop > 0)) return;
    ++frameCounter;
    // A coroutine that could not be made ends the worker (a resume that cannot happen).
    ResumeOwnedCoroutine(this, coroutine_);
}

}  // namespace tolvimar
