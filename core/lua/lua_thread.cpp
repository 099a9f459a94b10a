// The coroutine slots of a host and CLuaThread, the coroutine the engine resumes once a frame.
#include <lua.hpp>

#include <string>

#include "core/lua/lua_guard.h"

namespace {

struct NewThreadData {
    lua_State* thread;
    int ref;
};

void CreateThread(lua_State* L, void* data) {
    auto* d = static_cast<NewThreadData*>(data);
    d->thread = lua_newthread(L);
    d->ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

struct PushGlobalData {
    const char* name;
    lua_State* thread;
};

// Reads the global on the main state (its metatable may raise errors) and moves it over.
void PushGlobalOnThread(lua_State* L, void* data) {
    auto* d = static_cast<PushGlobalData*>(data);
    lua_getglobal(L, d->name);
    lua_xmove(L, d->thread, 1);
}

// Moves a value pushed on the main state over to a thread. Values are pushed onto a thread only
// before a resume, a few at a time: the room Lua keeps on a suspended thread takes them without
// growing its stack, which outside a resume would not be protected.
struct PushValue {
    lua_State* thread;
    const char* text;  // nullptr: the number
    double number;
};

void PushOnThread(lua_State* L, void* data) {
    auto* v = static_cast<PushValue*>(data);
    if (lua_gettop(v->thread) >= LUA_MINSTACK / 2 || !lua_checkstack(v->thread, 1))
        luaL_error(L, "too many arguments");
    if (v->text)
        lua_pushstring(L, v->text);
    else
        lua_pushnumber(L, v->number);
    lua_xmove(L, v->thread, 1);
}

void ReleaseRef(lua_State* L, void* data) {
    luaL_unref(L, LUA_REGISTRYINDEX, *static_cast<int*>(data));
}

}  // namespace

lua_State* CLua::NewThread() {
    if (!state_ || usedSlots_ >= kThreadSlots) return nullptr;
    NewThreadData d{nullptr, LUA_NOREF};
    if (!Protected(state_, CreateThread, &d) || !d.thread) return nullptr;
    if (freeSlots_.empty()) {
        freeSlots_.push_back(static_cast<int>(slots_.size()));
        slots_.emplace_back();
    }
    const int at = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[size_t(at)] = ThreadSlot{true, d.thread, d.ref};
    slotOf_[d.thread] = at;
    ++usedSlots_;
    return d.thread;
}

void CLua::ReleaseThread(lua_State* thread) {
    if (!state_ || !thread) return;
    const auto found = slotOf_.find(thread);
    if (found == slotOf_.end()) return;
    ThreadSlot& slot = slots_[size_t(found->second)];
    if (slot.ref >= 0) Protected(state_, ReleaseRef, &slot.ref);
    slot = ThreadSlot{};
    freeSlots_.push_back(found->second);
    slotOf_.erase(found);
    --usedSlots_;
}

int CLua::UsedThreadSlots() const {
    return usedSlots_;
}

// ---------------------------------------------------------------------------------------------

CLuaThread::CLuaThread(CLua* owner, const char* functionName)
    : owner_(owner), function_(functionName ? functionName : "") {
    // Where a script asked for it (the line of its StgEnemy_Create, System_CreateThread...), for
    // the reports; "" when the engine made it.
    char where[256] = "";
    if (lua_State* running = RunOnThisThread().running) WhereRaised(running, 0, where, sizeof where);
    askedAt_ = where;
    thread_ = CLua::IsLive(owner) ? owner->NewThread() : nullptr;
    alive_ = thread_ != nullptr;
    if (!alive_) {
        if (CLua::IsLive(owner) && owner->IsOpen())
            LuaFaultMessage(
                "CLuaThread", "slots" + function_,
                "コルーチンの作成に失敗しました: %s%sfunction '%s' was not started (all %d coroutines "
                "are in use)",
                askedAt_.c_str(), askedAt_.empty() ? "" : " ", function_.c_str(), CLua::kThreadSlots);
        else
            LuaMessage("%s", "コルーチンの作成に失敗しました");
        return;
    }
    PushGlobalData d{function_.c_str(), thread_};
    if (!Protected(owner->State(), PushGlobalOnThread, &d)) lua_pushnil(thread_);
    // What the name holds (a misspelt name, or a global table whose __index gives nothing): told
    // by name at the first resume, rather than as "attempt to call a nil value" naming nothing.
    const int type = lua_type(thread_, -1);
    if (type != LUA_TFUNCTION) notCallable_ = lua_typename(thread_, type);
    if (LuaGuard* guard = GuardOf(thread_)) functionTime_ = FunctionTimeSlot(guard, function_);
}

CLuaThread::~CLuaThread() {
    if (thread_ && CLua::IsLive(owner_)) owner_->ReleaseThread(thread_);
}

void CLuaThread::PushNumber(double value) {
    if (!alive_ || !CLua::IsLive(owner_)) return;
    PushValue v{thread_, nullptr, value};
    if (Protected(owner_->State(), PushOnThread, &v)) ++argCount_;
}

void CLuaThread::PushString(const char* text) {
    if (!alive_ || !CLua::IsLive(owner_)) return;
    PushValue v{thread_, text ? text : "", 0};
    if (Protected(owner_->State(), PushOnThread, &v)) ++argCount_;
}

bool CLuaThread::Resume() {
    if (!alive_) return false;
    if (!CLua::IsLive(owner_)) {
        alive_ = false;
        return false;
    }
    if (notCallable_) {
        LuaFaultMessage("CLuaThread", function_ + askedAt_,
                        "CLuaThread:%s%sfunction '%s' is not defined (the global of that name is a %s value)",
                        askedAt_.c_str(), askedAt_.empty() ? "" : " ", function_.c_str(), notCallable_);
        alive_ = false;
        return false;
    }
    LuaGuard* guard = GuardOf(thread_);
    if (guard && FrameSpent(guard)) {
        ++guard->deferred[function_];  // the frame's steps or time are spent: it waits for the next
        return true;
    }
    int status;
    bool timeUp = false;
    long spent = 0;
    {
        RunScope run(guard, thread_);
        status = lua_resume(thread_, argCount_);
        if (guard) {
            timeUp = guard->timeUp;
            spent = guard->budget - guard->steps;
        }
    }
    if (guard && functionTime_) *functionTime_ += guard->lastRunNanoseconds;
    char text[400];
    // The fault's source: the coroutine's function and the place that raised it, so that many
    // objects failing the same way raise one box.
    std::string source = function_;
    if (status != LUA_YIELD && status != 0) {
        char where[256];
        WhereRaised(thread_, 0, where, sizeof where);
        source += where;
    }
    switch (status) {
        case LUA_YIELD:
            argCount_ = 0;
            heavyFrames_ = guard && guard->framed && spent > guard->frameBudget / 2 ? heavyFrames_ + 1 : 0;
            if (heavyFrames_ < kLuaHeavyFramesStopped) return true;
            LuaFaultMessage(
                "CLuaThread", source,
                "CLuaThread:function '%s' spent more than half of a frame's steps %d frames in a row and "
                "was stopped",
                function_.c_str(), heavyFrames_);
            break;
        case 0:
            returned_ = true;
            break;
        case LUA_ERRRUN:
            if (lua_isstring(thread_, -1)) {
                LuaFaultMessage("CLuaThread", source, "CLuaThread:%s", lua_tostring(thread_, -1));
            } else {
                DescribeErrorValue(thread_, 0, lua_type(thread_, -1), text, sizeof text);
                LuaFaultMessage("CLuaThread", source, "CLuaThread:%s", text);
            }
            break;
        case LUA_ERRSYNTAX:
            LuaMessage("Line(%d) : Syntax error", CurrentLine());
            break;
        case LUA_ERRMEM:
            if (timeUp) {
                TimeLimitText(guard, text, sizeof text);
                LuaFaultMessage("CLuaThread", source, "CLuaThread:%s in function '%s'", text,
                                function_.c_str());
            } else {
                LuaFaultMessage("CLuaThread", source, "%s", "CLuaThread::メモリ確保エラー");
            }
            owner_->CollectGarbage();  // see RunChunk
            break;
        default:
            LuaMessage("%s", "CLuaThread::エラーハンドラ関数実行中のエラー");
            break;
    }
    alive_ = false;
    return false;
}

int CLuaThread::CurrentLine() {
    if (!thread_ || !CLua::IsLive(owner_)) return -1;
    int line = -1;
    lua_Debug ar;
    if (lua_getstack(thread_, 1, &ar) && lua_getinfo(thread_, "l", &ar)) line = ar.currentline;
    lua_settop(thread_, 0);
    return line;
}
