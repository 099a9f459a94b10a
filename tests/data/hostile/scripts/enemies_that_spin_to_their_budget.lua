-- expect: these waited for the next frame: Spin (19)
-- Twenty enemies each spin until their run's budget is spent: one frame held them all.
function Spin(motion, x, y, z, param)
  coroutine.yield()
  while true do end
end

function Stage1()
  StgPlayer_Create()
  for i = 1, 20 do StgEnemy_Create("Spin", 0, 300, 100 + 10 * i, 0) end
  while true do coroutine.yield() end
end
