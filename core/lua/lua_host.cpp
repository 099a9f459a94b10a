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

// A precompiled chunk starts with the escape byte of Lua's signature. Lua 5.1 does not verify
// bytecode, so a crafted chunk could read and write anywhere: only source text is loaded.
bool IsPrecompiled(const char* data, size_t size) {
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

constexpr const char* kPrecompiledRefused = "precompiled chunks are not loaded";

// The chunk as a function, or nil and the reason (also for a precompiled chunk).
int LoadSourceOnly(lua_State* L, const char* text, size_t size, const char* name) {
    if (IsPrecompiled(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, text, size, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// loadstring(text [, chunkname]) for scripts: source text only.
int SafeLoadString(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    return LoadSourceOnly(L, text, size, luaL_optstring(L, 2, text));
}

// load(function [, chunkname]) for scripts: the pieces are joined (within the script size bound),
// then loaded as source text only.
int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t total = 0;
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        size_t size = 0;
        lua_tolstring(L, -1, &size);
        total += size;
        if (total > kMaxScriptSize) return luaL_error(L, "chunk too large");
        if (size == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    return LoadSourceOnly(L, text, size, name);
}

// Scripts get the base library (with coroutines), string, table and math: no files, programs,
// native modules or debug access. dofile and loadfile would read the disk beside the data
// archive and are removed; load and loadstring accept source text only.
void OpenState(lua_State* L, void*) {
    static const luaL_Reg kLibraries[] = {{"", luaopen_base},
                                          {LUA_TABLIBNAME, luaopen_table},
                                          {LUA_STRLIBNAME, luaopen_string},
                                          {LUA_MATHLIBNAME, luaopen_math},
                                          {nullptr, nullptr}};
    for (const luaL_Reg* lib = kLibraries; lib->func; ++lib) {
        lua_pushcfunction(L, lib->func);
        lua_pushstring(L, lib->name);
        lua_call(L, 1, 0);
    }
    for (const char* name : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_pushcfunction(L, SafeLoadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, SafeLoad);
    lua_setglobal(L, "load");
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

bool CLua::LoadChunk(const void* data, size_t size, const std::string& chunkName) {
    lua_State* L = state_;
    const int top = lua_gettop(L);
    if (IsPrecompiled(static_cast<const char*>(data), size)) {
        lua_pushfstring(L, "%s: %s", chunkName.c_str(), kPrecompiledRefused);
        ReportError(L);
        lua_settop(L, top);
        return false;
    }
    Chunk chunk{static_cast<const char*>(data), size};
    if (lua_load(L, ReadChunk, &chunk, chunkName.c_str()) != 0) {
        ReportError(L);
        lua_settop(L, top);
        return false;
    }
    return true;
}

bool CLua::CheckSyntax(const void* data, size_t size, const std::string& chunkName) {
    if (!state_) return false;
    const int top = lua_gettop(state_);
    const bool loaded = LoadChunk(data, size, chunkName);
    lua_settop(state_, top);
    return loaded;
}

bool CLua::DoBuffer(const void* data, size_t size, const std::string& chunkName) {
    if (!state_) return false;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    if (!LoadChunk(data, size, chunkName)) return false;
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

bool CLua::IsScriptFunction(const std::string& name) const {
    if (!state_ || name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
    }
    if (!lua_checkstack(state_, 1)) return false;
    lua_pushlstring(state_, name.data(), name.size());
    lua_rawget(state_, LUA_GLOBALSINDEX);
    const bool script = lua_isfunction(state_, -1) && !lua_iscfunction(state_, -1);
    lua_pop(state_, 1);
    return script;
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

void CLua::CollectGarbage() {
    if (state_) lua_gc(state_, LUA_GCCOLLECT, 0);
}
