// Input_: the skip key.
#include <lua.hpp>

#include "core/app/cmain.h"
#include "core/input/input.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"

namespace {

// Shift, Ctrl or the pad's skip button, in this frame's input word.
int Input_IsSkip(lua_State* L) {
    return ReturnBool(L, g_Main && (g_Main->input.inputWord & inputbit::kSkip) != 0);
}

}  // namespace

const luaL_Reg kInputFunctions[] = {
    {"Input_IsSkip", Input_IsSkip},
    {nullptr, nullptr},
};
