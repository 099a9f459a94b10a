// Script text through the Lua host: loading (precompiled chunks refused), its error reports and
// running under the game's own instruction budget and memory cap (the host's kLuaStepBudget and
// kLuaMemoryCap), so an endless or greedy script shows up as a slow or large input here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lua/lua_host.h"

namespace {

size_t g_used = 0;

// Blocks carry their size in a 16-byte header so that every block is seen freed at the end.
void* Allocate(size_t size) {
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
    const size_t before = *old;
    auto* p = static_cast<size_t*>(std::realloc(old, size + 16));
    if (!p) return nullptr;
    g_used = g_used - before + size;
    *p = size;
    return reinterpret_cast<char*>(p) + 16;
}

void Ignore(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LuaMemoryFunctions memory = {Allocate, Reallocate, Free};
    SetLuaMemoryFunctions(&memory);
    SetLuaMessageSink(Ignore);
    {
        CLua lua;
        if (lua.IsOpen()) {
            lua.DoBuffer(data, size, "fuzz");
            if (lua.MemoryInUse() > kLuaMemoryCap + (size_t(1) << 20)) __builtin_trap();
            CLuaThread thread(&lua, "main");
            for (int i = 0; i < 4 && thread.Resume(); ++i) {
            }
            lua.CollectGarbage();
        }
    }
    if (g_used != 0) __builtin_trap();
    SetLuaMemoryFunctions(nullptr);
    SetLuaMessageSink(nullptr);
    return 0;
}
