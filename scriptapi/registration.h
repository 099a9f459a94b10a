// The script API's registration: the families in registration order, each one table of its own
// binding file; then the constants; then TRUE and FALSE. A family joins by adding its table to
// ScriptApiFamilies at its place in the order.
#pragma once

#include <vector>

class CLua;
class CShootingWorld;
struct lua_State;
struct luaL_Reg;

struct ScriptApiFamily {
    const char* prefix;
    const luaL_Reg* functions;  // ended by a null name; a name may repeat an earlier function
};

// The registered families, in registration order.
const std::vector<ScriptApiFamily>& ScriptApiFamilies();

// Defines every function of the families and the constants as globals of the world's host.
void RegisterScriptApi(CShootingWorld& world, CLua& lua);

// Family tables (one per binding file).
extern const luaL_Reg kSystemFunctions[];
extern const luaL_Reg kScreenFunctions[];
extern const luaL_Reg kInputFunctions[];
extern const luaL_Reg kBgmFunctions[];
extern const luaL_Reg kVoiceFunctions[];
extern const luaL_Reg kSeFunctions[];
extern const luaL_Reg kSpriteFunctions[];
extern const luaL_Reg kEffectFunctions[];
extern const luaL_Reg kRandomFunctions[];
extern const luaL_Reg kGameMathFunctions[];
extern const luaL_Reg kShootingFunctions[];
extern const luaL_Reg kBulletFunctions[];
extern const luaL_Reg kStgEnemyFunctions[];
extern const luaL_Reg kExplosionFunctions[];
extern const luaL_Reg kBackGroundFunctions[];
extern const luaL_Reg kStgPlayerFunctions[];
extern const luaL_Reg kLayerFunctions[];
extern const luaL_Reg kAdventureFunctions[];
extern const luaL_Reg kButtonFunctions[];
extern const luaL_Reg kMessageFunctions[];  // the functions without a prefix
