// GameMath_: movement curves and angles. Angles are in turns except SinFast and CosFast (radians);
// the direction functions read the sine table.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/util/fastmath.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"

namespace {

// Converts turns to radians for the table-based FastSin and FastCos.
constexpr float kTwoPi = static_cast<float>(2.0 * std::numbers::pi);

// n(n + 1) / 2 by an arithmetic shift, in 64 bits so long durations do not overflow.
int64_t Triangle(int64_t n) {
    // n(n + 1) is always even, so the shift is exact even for negative n. Triangle(4) = 10.
    return (n * (n + 1)) >> 1;
}

int GameMath_Flat(lua_State* L) {
    ScriptArgs a{L};
    const float from = a.Float(1), to = a.Float(2);
    // Arguments (from, to, T, t), with times truncated to integers. From 0 to 100 with T 10 and t
    // 3 gives 30.
    const int32_t T = ToInt(a.Float(3)), t = ToInt(a.Float(4));
    return ReturnNumber(L, (to - from) * static_cast<float>(t) / static_cast<float>(T) + from);
}

int GameMath_Add(lua_State* L) {
    ScriptArgs a{L};
    const float from = a.Float(1), to = a.Float(2);
    const int64_t T = ToInt(a.Float(3)), t = ToInt(a.Float(4));
    // Accelerating progress, as the fraction Triangle(t)/Triangle(T). From 0 to 100 with T 4 and t
    // 2 gives 3/10 of the way, that is 30.
    return ReturnNumber(L, static_cast<float>(Triangle(t)) * (to - from) / static_cast<float>(Triangle(T)) + from);
}

int GameMath_Sub(lua_State* L) {
    ScriptArgs a{L};
    const float from = a.Float(1), to = a.Float(2);
    const int64_t T = ToInt(a.Float(3)), t = ToInt(a.Float(4));
    // The sum T + (T-1) + ... + (T-t+1), so progress decelerates. With T 4 and t 2 it is 4 + 3 =
    // 7, giving 70 of 100. At t = T it equals Triangle(T), giving exactly `to`.
    const int64_t done = (t * (2 * T - t + 1)) >> 1;
    return ReturnNumber(L, static_cast<float>(done) * (to - from) / static_cast<float>(Triangle(T)) + from);
}

int GameMath_Bezier(lua_State* L) {
    ScriptArgs a{L};
    const float p0 = a.Float(1), p1 = a.Float(2), p2 = a.Float(3);
    // Arguments (p0, p1, p2, T, t); u is t/T. At u 0.5 the result is 0.25 p0 + 0.5 p1 + 0.25 p2,
    // so p1 is only pulled toward.
    const float u = a.Float(5) / a.Float(4);
    const float v = 1.0f - u;
    return ReturnNumber(L, v * v * p0 + 2.0f * v * u * p1 + u * u * p2);
}

int GameMath_Neville(lua_State* L) {
    ScriptArgs a{L};
    const float p0 = a.Float(1), p1 = a.Float(2), p2 = a.Float(3);
    // g runs 0 to 2 over T. The curve passes through all three points: g 0 gives p0, g 1 (t = T/2)
    // gives p1, and g 2 gives p2.
    const float g = 2.0f * a.Float(5) / a.Float(4);
    const float p01 = (p1 - p0) * (g - 1.0f) + p1;
    const float p12 = (p2 - p1) * (g - 2.0f) + p2;
    return ReturnNumber(L, p12 + (p12 - p01) * (g - 2.0f) / 2.0f);
}

// The exact direction from the first point to the second, in turns (-0.5 .. 0.5).
int GameMath_Direction(lua_State* L) {
    ScriptArgs a{L};
    const double x1 = a.Float(1), y1 = a.Float(2), x2 = a.Float(3), y2 = a.Float(4);
    // Computed in double with the library atan2, not the table. From (0, 0) to (0, 1) the result
    // is 0.25.
    return ReturnNumber(L, static_cast<float>(std::atan2(y2 - y1, x2 - x1) / (2.0 * std::numbers::pi)));
}

int GameMath_GetDirectionX(lua_State* L) {
    ScriptArgs a{L};
    // Turns in, so 0.25 turn becomes pi/2 radians, and the result is about 0.
    return ReturnNumber(L, FastCos(a.Float(1) * kTwoPi));
}

int GameMath_GetDirectionY(lua_State* L) {
    ScriptArgs a{L};
    return ReturnNumber(L, FastSin(a.Float(1) * kTwoPi));
}

int GameMath_CosFast(lua_State* L) {
    ScriptArgs a{L};
    // No conversion: the argument goes straight to the table function as radians.
    return ReturnNumber(L, FastCos(a.Float(1)));
}

int GameMath_SinFast(lua_State* L) {
    ScriptArgs a{L};
    return ReturnNumber(L, FastSin(a.Float(1)));
}

}  // namespace

// Registration exempts this family from the argument check.
const luaL_Reg kGameMathFunctions[] = {
    {"GameMath_Flat", GameMath_Flat},
    {"GameMath_Add", GameMath_Add},
    {"GameMath_Sub", GameMath_Sub},
    {"GameMath_Bezier", GameMath_Bezier},
    {"GameMath_Neville", GameMath_Neville},
    {"GameMath_Direction", GameMath_Direction},
    {"GameMath_GetDirectionX", GameMath_GetDirectionX},
    {"GameMath_GetDirectionY", GameMath_GetDirectionY},
    {"GameMath_CosFast", GameMath_CosFast},
    {"GameMath_SinFast", GameMath_SinFast},
    {nullptr, nullptr},
};
