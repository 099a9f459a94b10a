// The one argument reader of the script functions. Arguments are read by position (1 first); a
// missing or wrong-typed argument shows "incorrect argument" (naming the argument, the function and
// the script's line; once a call) and yields the neutral value (0, false, ""), and nothing raises
// a Lua error, so no binding leaves a C++ frame by longjmp.
//
//     int Sprite_Release(lua_State* L) {
//         ScriptArgs a{L};
//         ...Release(a.Int(1));
//         return 0;
//     }
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// Every number a call passes is checked before the function runs: NaN or an infinity would reach
// the world (positions, sizes, scales, speeds, forces, torques, angles) as a place, a size or a
// force that no arithmetic can use, and the physics would spread it from body to body. Such a call
// is reported once, naming the function and the argument, and skipped (false). A string that reads
// as such a number reads as a wrong argument.
bool ArgumentsUsable(lua_State* L, const char* function);
// The same for the pushes on physics bodies and the gravity, whose numbers must also stay within
// +-kLargestPush: a larger force overflows the physics' arithmetic into NaN.
inline constexpr double kLargestPush = 1e9;
bool PushUsable(lua_State* L, const char* function);

// Truncation toward zero that saturates: NaN gives 0, values beyond the int range its ends.
int32_t ToInt(double value);

// The longest file name a script may pass to a loading function (a name that long is no file of a
// game's data; the bound keeps what the engine copies of it small).
constexpr size_t kMaxDataFileName = 1024;

class ScriptArgs {
public:
    explicit ScriptArgs(lua_State* L) : L_(L) {}

    int Count() const;
    // A number, or a string that reads as one (decimal or 0x hexadecimal) other than NaN or an
    // infinity.
    double Num(int i) const;
    // Num held within the range of a float.
    float Float(int i) const;
    // A number truncated toward zero (see ToInt).
    int32_t Int(int i) const { return ToInt(Num(i)); }
    // Only true and false pass silently; nil or missing counts as false, any other value as true.
    bool Bool(int i) const;
    // A string, or a number converted to its text in place; "" for anything else. Never null.
    const char* Str(int i) const;
    // Str as the name of a file of the data folder: null, after a box naming it, when it would
    // reach outside the folder (absolute, a drive, or a ".." part), as the scenario's names may not,
    // or when it is longer than kMaxDataFileName bytes (then the box gives its length only).
    const char* DataFileName(int i, const char* function) const;

private:
    lua_State* L_;
    mutable bool told_ = false;  // a wrong argument of this call was shown: the others are not
};

// The global name the running C function was called by (one C function may stand under several
// names), or the fallback when it was not called as a global.
const char* CalledName(lua_State* L, const char* fallback);

// Results: at most one value, a number or a boolean. The binding returns what these return.
int ReturnNumber(lua_State* L, double value);
int ReturnBool(lua_State* L, bool value);
