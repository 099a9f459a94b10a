-- expect: the screen shook past the largest count and the game went on
-- The shake is set to the largest count and a large enemy's crash adds to it; an enemy is drawn
-- billions of pixels away. Both overflowed int arithmetic.
function Still(motion, x, y, z, param)
  StgEnemy_SetSprite(g_zako)
  StgEnemy_SetOutFlag(0)
  StgEnemy_SetPosition(x, y)
  while true do coroutine.yield() end
end

function Stage1()
  sprites()
  StgPlayer_Create()
  AddQuake(2^31 - 1)
  Screen_AddQuake(2^31 - 1)
  StgEnemy_CreateLarge("Still", 0, 400, 288, 0)
  StgEnemy_Create("Still", 0, -3e9, 3e9, 0)
  StgEnemy_Create("Still", 0, 3e9, -3e9, 0)
  coroutine.yield()
  coroutine.yield()
  StgEnemy_AllClear()
  for i = 1, 10 do coroutine.yield() end
  error("the screen shook past the largest count and the game went on")
end
