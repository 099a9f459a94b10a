/*
 * Reads a Lua call's arguments by position through the CLua getters. Each ScriptArgs shares one
 * told_ flag across its reads, so only the first wrong argument of a call is shown. Numbers are
 * narrowed to int and float with saturation, and file names are checked for length and for staying
 * in the data folder. ArgumentsUsable and PushUsable scan every number argument before a binding
 * does anything, and ReturnNumber and ReturnBool push the single result a binding returns.
 */
#include "scriptapi/args.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/base/messages.h"
#include "core/lua/lua_host.h"
#include "core/util/paths.h"

// NaN gives 0. The bounds are compared in double and everything else truncates toward zero, e.g.
// 3e9 gives 2147483647 and -2.7 gives -2.
int32_t ToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

namespace {

// The report of an argument that is refused, and false.
bool Refuse(const char* function, int i, double value) {
    // A finite value is reported as "too large", e.g. 2e9 passed to PushUsable.
    const char* what = "too large";
    if (std::isnan(value)) what = "nan";
    if (std::isinf(value)) what = value > 0 ? "inf" : "-inf";
    LuaMessage("%s: argument %d is not a usable number (%s); the call is skipped", function, i, what);
    return false;
}

// Every number argument of the call within +-limit (NaN never is).
bool NumbersWithin(lua_State* L, const char* function, double limit) {
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        // Only real number arguments are checked; a string that reads as a number has type
        // LUA_TSTRING and is left to Num.
        if (lua_type(L, i) != LUA_TNUMBER) continue;
        const double value = lua_tonumber(L, i);
        // Written as a negated <= so that NaN, for which every comparison is false, is refused; an
        // infinity exceeds any finite limit.
        if (!(std::fabs(value) <= limit)) return Refuse(function, i, value);
    }
    return true;
}

}  // namespace

bool ArgumentsUsable(lua_State* L, const char* function) {
    // A limit of the largest double lets every finite value pass, so only NaN and infinities are
    // refused.
    return NumbersWithin(L, function, std::numeric_limits<double>::max());
}

bool PushUsable(lua_State* L, const char* function) {
    return NumbersWithin(L, function, kLargestPush);
}

int ScriptArgs::Count() const {
    return lua_gettop(L_);
}

double ScriptArgs::Num(int i) const {
    const double value = CLua::GetNumber(L_, i, &told_);
    // Finite values and non-string values are returned unchanged. Only a string reading as NaN or
    // an infinity is reported, sharing told_ with the call's other reads.
    if (std::isfinite(value) || lua_type(L_, i) != LUA_TSTRING) return value;
    // A string such as "nan" or "1e999": a wrong argument like any other.
    CLua::IncorrectArgument(L_, i, "number", &told_);
    return 0;
}

float ScriptArgs::Float(int i) const {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // The clamp to the float range keeps the cast from giving an infinity, e.g. 1e300 becomes the
    // largest float.
    return static_cast<float>(std::clamp(Num(i), -kLargest, kLargest));
}

bool ScriptArgs::Bool(int i) const {
    return CLua::GetBool(L_, i, &told_);
}

const char* ScriptArgs::Str(int i) const {
    const char* s = CLua::GetString(L_, i, &told_);
    // A null from GetString becomes "", so callers never test for null.
    return s ? s : "";
}

const char* ScriptArgs::DataFileName(int i, const char* function) const {
    const char* name = Str(i);
    // The length is checked before the folder rule, and a name that is too long is not printed.
    if (const size_t length = std::strlen(name); length > kMaxDataFileName) {
        ShowFatalError("%s:a file name of %zu bytes is not read (at most %zu)", CalledName(L_, function),
                       length, kMaxDataFileName);
        return nullptr;
    }
    if (StaysInsideFolder(name)) return name;
    ShowFatalError("%s:\"%s\" is outside the data folder and is not read", CalledName(L_, function), name);
    return nullptr;
}

const char* CalledName(lua_State* L, const char* fallback) {
    lua_Debug ar;
    // Stack level 0 is the running C function. Only a "global" call name is used; a call through a
    // local or a table field gives the fallback.
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name && ar.namewhat &&
        std::string_view(ar.namewhat) == "global")
        return ar.name;
    return fallback;
}

int ReturnNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

int ReturnBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
