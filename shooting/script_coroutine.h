// A script coroutine owned by a shooting task (the stage, an enemy, a worker, a story sequence).
// A script can delete the coroutine's owner from inside the coroutine (clearing every enemy,
// moving to the next stage): the owner's destructor then releases the coroutine while it runs.
// Such a release only marks it; the coroutine is freed when its resume returns, and the owner,
// which the deletion has already destroyed, tests its own handle right after Resume:
//
//     TaskHandle self = Handle();
//     const bool yielded = coroutine->Resume();
//     if (!self) return;  // deleted by its own script
#pragma once

#include <memory>
#include <string>

#include "core/lua/lua_host.h"
#include "shooting/deferred_release.h"

class CScriptCoroutine : public CDeferredRelease {
public:
    // The coroutine of the named global function, or null when none can be made (every slot
    // taken, no host); a missing function gives a coroutine whose first resume fails, as the
    // host reports it.
    static CScriptCoroutine* Create(CLua* lua, const char* function);
    void PushNumber(double value) { thread_.PushNumber(value); }
    void PushString(const char* text) { thread_.PushString(text); }
    // One resume: true while the coroutine yields; false once it ended, failed or was released
    // during this resume (it is then freed and must not be touched). A yield that leaves the
    // loading flag set, which this resume found clear, is reported and the flag cleared: the frame
    // loop would otherwise stand still for good.
    bool Resume();
    bool IsAlive() const { return thread_.IsAlive(); }
    // The function returned; false while it runs and when it failed or was stopped (the host
    // reported why).
    bool Returned() const { return thread_.Returned(); }
    bool IsResuming() const { return Running(); }

private:
    CScriptCoroutine(CLua* lua, const char* function) : thread_(lua, function) {}
    ~CScriptCoroutine() override = default;

    CLuaThread thread_;
    std::string function_;  // for reports
};

// How an owner holds its coroutine: the owner's destructor releases it (CDeferredRelease::Release).
using ScriptCoroutinePtr = std::unique_ptr<CScriptCoroutine, DeferredReleaseDeleter>;

class Task;
// The frame's resume of a task that lives as long as its coroutine: the owner is deleted when it
// has no coroutine or the coroutine ends or fails. True while the owner lives on (false also when
// its own script deleted it during the resume).
bool ResumeOwnedCoroutine(Task* owner, ScriptCoroutinePtr& coroutine);
