-- expect: the enemies flew on after their sprites' slots were released
-- Enemies and a boss show sprites of slots that a script releases while they fly: their own
-- script, or the stage's while they wait their turn. No enemy, hit test or corpse may use the
-- freed sprite (the enemies touch the player, so the hit tests run every frame).
function Released(motion, x, y, z, param)
  local slot = Sprite_Load("enemy\\zako\\zako.ssf")
  StgEnemy_SetSprite(slot)
  StgEnemy_SetHitPoint(1)
  StgEnemy_SetDeathMotion(0)
  coroutine.yield()
  Sprite_Release(slot)
  for i = 1, 20 do
    StgEnemy_SetPosition(x - 2 * i, y)
    coroutine.yield()
  end
  StgEnemy_SetHitPoint(0)
  while true do coroutine.yield() end
end

function Shared(motion, x, y, z, param)
  StgEnemy_SetSprite(g_shared)
  StgEnemy_SetDeathMotion(0)
  while true do coroutine.yield() end
end

function ReleasingBoss(motion, x, y, z, param)
  local slot = Sprite_Load("boss\\guardian\\guardian.ssf")
  StgEnemy_SetSprite(slot)
  coroutine.yield()
  Sprite_Release(slot)
  while true do coroutine.yield() end
end

function Stage1()
  StgPlayer_Create()
  coroutine.yield()
  g_shared = Sprite_Load("enemy\\zako\\zako.ssf")
  for i = 0, 4 do
    StgEnemy_Create("Released", 0, 200 + 40 * i, 288, 0)
    StgEnemy_Create("Shared", 0, 200 + 40 * i, 288, 0)
  end
  StgEnemy_CreateBoss("ReleasingBoss", 200, 288)
  coroutine.yield()
  coroutine.yield()
  Sprite_Release(g_shared)
  for i = 1, 10 do coroutine.yield() end
  StgEnemy_AllClear()
  for i = 1, 30 do coroutine.yield() end
  error("the enemies flew on after their sprites' slots were released")
end
