// The one argument reader of the script functions. Arguments are read by position (1 first); a
// missing or wrong-typed argument shows "incorrect argument" and yields the neutral value (0,
// false, ""), and nothing raises a Lua error, so no binding leaves a C++ frame by longjmp.
//
//     int Sprite_Release(lua_State* L) {
//         ScriptArgs a{L};
//         ...Release(a.Int(1));
//         return 0;
//     }
#pragma once

#include <cstdint>

struct lua_State;

// Truncation toward zero that saturates: NaN gives 0, values beyond the int range its ends.
int32_t ToInt(double value);

class ScriptArgs {
public:
    explicit ScriptArgs(lua_State* L) : L_(L) {}

    int Count() const;
    // A number, or a string that reads as one (decimal or 0x hexadecimal).
    double Num(int i) const;
    float Float(int i) const { return static_cast<float>(Num(i)); }
    // A number truncated toward zero (see ToInt).
    int32_t Int(int i) const { return ToInt(Num(i)); }
    // Only true and false pass silently; nil or missing counts as false, any other value as true.
    bool Bool(int i) const;
    // A string, or a number converted to its text in place; "" for anything else. Never null.
    const char* Str(int i) const;

private:
    lua_State* L_;
};

// Results: at most one value, a number or a boolean. The binding returns what these return.
int ReturnNumber(lua_State* L, double value);
int ReturnBool(lua_State* L, bool value);
