// Script text through the Lua host: loading (precompiled chunks refused), its error reports and
// running under an instruction budget and a memory cap.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lua/lua_host.h"

namespace {

constexpr size_t kMemoryCap = size_t(32) << 20;
size_t g_used = 0;

// Blocks carry their size in a 16-byte header so that the cap can be kept.
void* Allocate(size_t size) {
    if (size > kMemoryCap - g_used) return nullptr;
    auto* p = static_cast<size_t*>(std::malloc(size + 16));
    if (!p) return nullptr;
    *p = size;
    g_used += size;
    return reinterpret_cast<char*>(p) + 16;
}
void Free(void* block) {
    auto* p = reinterpret_cast<size_t*>(static_cast<char*>(block) - 16);
    g_used -= *p;
    std::free(p);
}
void* Reallocate(void* block, size_t size) {
    auto* old = reinterpret_cast<size_t*>(static_cast<char*>(block) - 16);
    if (size > *old && size - *old > kMemoryCap - g_used) return nullptr;
    auto* p = static_cast<size_t*>(std::realloc(old, size + 16));
    if (!p) return nullptr;
    g_used = g_used - *p + size;
    *p = size;
    return reinterpret_cast<char*>(p) + 16;
}

void Ignore(const char*) {}

void Budget(lua_State* L, lua_Debug*) {
    luaL_error(L, "instruction budget spent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LuaMemoryFunctions memory = {Allocate, Reallocate, Free};
    SetLuaMemoryFunctions(&memory);
    SetLuaMessageSink(Ignore);
    {
        CLua lua;
        if (lua.IsOpen()) {
            lua_State* L = lua.State();
            lua_sethook(L, Budget, LUA_MASKCOUNT, 200000);
            lua.DoBuffer(data, size, "fuzz");
            CLuaThread thread(&lua, "main");
            for (int i = 0; i < 4 && thread.Resume(); ++i) {
            }
        }
    }
    if (g_used != 0) __builtin_trap();
    SetLuaMemoryFunctions(nullptr);
    SetLuaMessageSink(nullptr);
    return 0;
}
