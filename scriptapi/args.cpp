#include "scriptapi/args.h"

#include <lua.hpp>

#include <cmath>
#include <limits>

#include "core/lua/lua_host.h"

int32_t ToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int ScriptArgs::Count() const {
    return lua_gettop(L_);
}

double ScriptArgs::Num(int i) const {
    return CLua::GetNumber(L_, i);
}

bool ScriptArgs::Bool(int i) const {
    return CLua::GetBool(L_, i);
}

const char* ScriptArgs::Str(int i) const {
    const char* s = CLua::GetString(L_, i);
    return s ? s : "";
}

int ReturnNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

int ReturnBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
