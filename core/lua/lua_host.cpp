#include "core/lua/lua_host.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/memory/allocator.h"
#include "platform/plat.h"

namespace {

// Scripts larger than this are refused rather than read.
constexpr size_t kMaxScriptSize = size_t(64) << 20;

// Lua's memory comes from the main space of the engine's allocator.
const LuaMemoryFunctions kDefaultMemory = {AllocateMemory, ReallocateMemory, FreeMemory};
LuaMemoryFunctions g_memory = kDefaultMemory;

void DefaultSink(const char* text) {
    ShowFatalError("%s", text);
}
LuaMessageSink g_sink = DefaultSink;

std::set<const CLua*>& LiveHosts() {
    static std::set<const CLua*> hosts;
    return hosts;
}

// Lua's allocation contract: size 0 frees, no old block allocates, otherwise reallocates.
void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    const auto* memory = static_cast<const LuaMemoryFunctions*>(ud);
    if (nsize == 0) {
        if (ptr) memory->free(ptr);
        return nullptr;
    }
    if (!ptr) return memory->allocate(nsize);
    return memory->reallocate(ptr, nsize);
}

// Lua raises errors with longjmp; every call that can raise one runs inside lua_cpcall so that
// nothing unwinds through C++ frames and the panic handler (which exits) is never reached.
struct ProtectedCall {
    void (*body)(lua_State* L, void* data);
    void* data;
};

int RunProtected(lua_State* L) {
    auto* call = static_cast<ProtectedCall*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    call->body(L, call->data);
    return 0;
}

bool Protected(lua_State* L, void (*body)(lua_State*, void*), void* data) {
    if (!L) return false;
    const int top = lua_gettop(L);
    ProtectedCall call{body, data};
    const int status = lua_cpcall(L, RunProtected, &call);
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        LuaMessage("lua:%s", message ? message : "error");
    }
    lua_settop(L, top);
    return status == 0;
}

// Removes what a data script must not reach: running programs, ending the game, native code.
void Sandbox(lua_State* L, void*) {
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "execute");
        lua_pushnil(L);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "popen");
    }
    lua_pop(L, 1);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_pushstring(L, "");
        lua_setfield(L, -2, "cpath");
        // Keep the preload and Lua-file searchers; drop the C library searchers.
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 3; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void OpenState(lua_State* L, void*) {
    luaL_openlibs(L);
    Sandbox(L, nullptr);
}

struct GlobalValue {
    const char* name;
    lua_CFunction function;
    double number;
};

void SetGlobalFunction(lua_State* L, void* data) {
    auto* v = static_cast<GlobalValue*>(data);
    lua_pushcfunction(L, v->function);
    lua_setglobal(L, v->name);
}

void SetGlobalNumberValue(lua_State* L, void* data) {
    auto* v = static_cast<GlobalValue*>(data);
    lua_pushnumber(L, v->number);
    lua_setglobal(L, v->name);
}

struct NewThreadData {
    lua_State* thread;
    int ref;
};

void CreateThread(lua_State* L, void* data) {
    auto* d = static_cast<NewThreadData*>(data);
    d->thread = lua_newthread(L);
    d->ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

struct Chunk {
    const char* data;
    size_t size;
};

const char* ReadChunk(lua_State*, void* ud, size_t* size) {
    auto* chunk = static_cast<Chunk*>(ud);
    *size = chunk->size;
    if (chunk->size == 0) return nullptr;
    chunk->size = 0;
    return chunk->data;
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

void IncorrectArgument() {
    LuaMessage("%s", "incorrect argument");
}

}  // namespace

void SetLuaMemoryFunctions(const LuaMemoryFunctions* functions) {
    g_memory = functions ? *functions : kDefaultMemory;
}

void SetLuaMessageSink(LuaMessageSink sink) {
    g_sink = sink ? sink : DefaultSink;
}

void LuaMessage(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_sink(text);
}

// ---------------------------------------------------------------------------------------------

CLua::CLua() : memory_(g_memory) {
    LiveHosts().insert(this);
    state_ = lua_newstate(LuaAlloc, &memory_);
    if (!state_) {
        LuaMessage("%s", "Luaの初期化エラーです : not enough memory");
        return;
    }
    if (!Protected(state_, OpenState, nullptr)) {
        lua_close(state_);
        state_ = nullptr;
        return;
    }
    lua_gc(state_, LUA_GCSETPAUSE, 100);
    lua_gc(state_, LUA_GCSETSTEPMUL, 200);
}

CLua::~CLua() {
    LiveHosts().erase(this);
    if (state_) lua_close(state_);
}

bool CLua::IsLive(const CLua* host) {
    return host && LiveHosts().count(host) != 0;
}

bool CLua::DoFile(const std::string& name) {
    CFile file;
    if (file.Load((dataFolder_ + name).c_str(), true) || static_cast<size_t>(file.size) > kMaxScriptSize) {
        LuaMessage("%sがオープンできません", name.c_str());
        return false;
    }
    return DoBuffer(file.data, static_cast<size_t>(file.size), name);
}

bool CLua::DoBuffer(const void* data, size_t size, const std::string& chunkName) {
    if (!state_) return false;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    Chunk chunk{static_cast<const char*>(data), size};
    if (lua_load(L, ReadChunk, &chunk, chunkName.c_str()) != 0) {
        ReportError(L);
        lua_settop(L, top);
        return false;
    }
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        LuaMessage("Luaの初期化エラーです : %s", message ? message : "");
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return true;
}

void CLua::Register(lua_CFunction function, const char* name) {
    GlobalValue v{name, function, 0};
    Protected(state_, SetGlobalFunction, &v);
}

void CLua::RegisterFamily(const luaL_Reg* functions) {
    for (; functions && functions->name; ++functions) Register(functions->func, functions->name);
}

void CLua::SetGlobalInt(const char* name, int value) {
    GlobalValue v{name, nullptr, static_cast<double>(value)};
    Protected(state_, SetGlobalNumberValue, &v);
}

void CLua::SetGlobalNumber(const char* name, float value) {
    GlobalValue v{name, nullptr, static_cast<double>(value)};
    Protected(state_, SetGlobalNumberValue, &v);
}

lua_State* CLua::NewThread() {
    if (!state_) return nullptr;
    ThreadSlot* free = nullptr;
    for (auto& slot : slots_) {
        if (!slot.used && !slot.thread) {
            free = &slot;
            break;
        }
    }
    if (!free) return nullptr;
    NewThreadData d{nullptr, LUA_NOREF};
    if (!Protected(state_, CreateThread, &d) || !d.thread) return nullptr;
    free->used = true;
    free->thread = d.thread;
    free->ref = d.ref;
    return d.thread;
}

void CLua::ReleaseThread(lua_State* thread) {
    if (!state_ || !thread) return;
    for (auto& slot : slots_) {
        if (slot.used && slot.thread == thread) {
            if (slot.ref >= 0) luaL_unref(state_, LUA_REGISTRYINDEX, slot.ref);
            slot = ThreadSlot{};
            return;
        }
    }
}

int CLua::UsedThreadSlots() const {
    int n = 0;
    for (const auto& slot : slots_) n += slot.used ? 1 : 0;
    return n;
}

double CLua::GetNumber(lua_State* L, int index) {
    if (!lua_isnumber(L, index)) {
        IncorrectArgument();
        return 0;
    }
    return lua_tonumber(L, index);
}

float CLua::GetFloat(lua_State* L, int index) {
    return static_cast<float>(GetNumber(L, index));
}

bool CLua::GetBool(lua_State* L, int index) {
    if (!lua_isboolean(L, index)) IncorrectArgument();
    return lua_toboolean(L, index) != 0;
}

const char* CLua::GetString(lua_State* L, int index) {
    if (!lua_isstring(L, index)) {
        IncorrectArgument();
        return nullptr;
    }
    return lua_tostring(L, index);
}

int CLua::ReportError(lua_State* L) {
    std::string text = "ERROR: ";
    if (const char* message = lua_tostring(L, -1)) text += message;
    text += "\n\nBacktrace:\n";
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sln", &ar)) break;
        text += "#" + std::to_string(level) + " ";
        if (ar.name) {
            text += "<";
            text += ar.namewhat ? ar.namewhat : "";
            text += "> \"";
            text += ar.name;
            text += "\"";
        } else {
            text += "--";
        }
        text += " (called";
        if (ar.currentline > 0) text += " at line " + std::to_string(ar.currentline);
        text += " in ";
        if (ar.linedefined > 0) {
            text += "function block between line " + std::to_string(ar.linedefined) + ".." +
                    std::to_string(ar.lastlinedefined) + " of ";
        }
        text += ar.short_src;
        text += ")\n";
    }
    LuaMessage("lua:%s", text.c_str());
    lua_pop(L, 1);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// ---------------------------------------------------------------------------------------------

CLuaThread::CLuaThread(CLua* owner, const char* functionName) : owner_(owner) {
    thread_ = CLua::IsLive(owner) ? owner->NewThread() : nullptr;
    alive_ = thread_ != nullptr;
    if (!alive_) {
        LuaMessage("%s", "コルーチンの作成に失敗しました");
        return;
    }
    PushGlobalData d{functionName ? functionName : "", thread_};
    if (!Protected(owner->State(), PushGlobalOnThread, &d)) lua_pushnil(thread_);
}

CLuaThread::~CLuaThread() {
    if (thread_ && CLua::IsLive(owner_)) owner_->ReleaseThread(thread_);
}

void CLuaThread::PushNumber(double value) {
    if (!alive_ || !CLua::IsLive(owner_) || !lua_checkstack(thread_, 1)) return;
    lua_pushnumber(thread_, value);
    ++argCount_;
}

void CLuaThread::PushString(const char* text) {
    if (!alive_ || !CLua::IsLive(owner_) || !lua_checkstack(thread_, 1)) return;
    lua_pushstring(thread_, text ? text : "");
    ++argCount_;
}

bool CLuaThread::Resume() {
    if (!alive_) return false;
    if (!CLua::IsLive(owner_)) {
        alive_ = false;
        return false;
    }
    const int status = lua_resume(thread_, argCount_);
    switch (status) {
        case LUA_YIELD:
            argCount_ = 0;
            return true;
        case 0:
            break;
        case LUA_ERRRUN:
            if (lua_type(thread_, -1) == LUA_TSTRING) LuaMessage("CLuaThread:%s", lua_tostring(thread_, -1));
            break;
        case LUA_ERRSYNTAX:
            LuaMessage("Line(%d) : Syntax error", CurrentLine());
            break;
        case LUA_ERRMEM:
            LuaMessage("%s", "CLuaThread::メモリ確保エラー");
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
