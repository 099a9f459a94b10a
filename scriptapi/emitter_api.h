// The Bullet_ functions that make emitters tied to the current enemy rather than firing a bullet
// themselves. They join the Bullet_ family's table between Bullet_Font and Bullet_HorizonalLaser1.
#pragma once

struct lua_State;

namespace emitterapi {

int Bullet_StarPlaced(lua_State* L);
int Bullet_StarPlaced2(lua_State* L);
int Bullet_StarPlacedTwice(lua_State* L);
int Bullet_StarPlacedTwice2(lua_State* L);
int Bullet_Pattern1(lua_State* L);
int Bullet_Pattern2(lua_State* L);
int Bullet_Pattern3(lua_State* L);
int Bullet_Pattern4(lua_State* L);
int Bullet_Pattern5(lua_State* L);
int Bullet_Pattern6(lua_State* L);
int Bullet_Placed(lua_State* L);
int Bullet_BiDirectionalSpiral(lua_State* L);
int Bullet_BiDirectionalSpiral2(lua_State* L);
int Bullet_BiDirectionalSpiral3(lua_State* L);
int Bullet_BiDirectionalSpiral4(lua_State* L);
int Bullet_EvenOvertaking(lua_State* L);
int Bullet_EvenOvertaking2(lua_State* L);
int Bullet_EvenOvertaking3(lua_State* L);
int Bullet_EvenOvertaking4(lua_State* L);

}  // namespace emitterapi
