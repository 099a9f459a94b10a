-- expect: is not a usable number (nan)
-- boxes: at most 1
-- Three hundred enemies pass NaN to a bullet call each frame: the report was merged within a
-- frame only, so each frame raised a box again (each modal in a window).
function AimsAtNothing(motion, x, y, z, param)
  while true do
    Bullet_Aiming(1, 0/0, 100, 0, 3)
    coroutine.yield()
  end
end

function Stage1()
  StgPlayer_Create()
  for i = 1, 300 do
    StgEnemy_Create("AimsAtNothing", 0, 100 + i, 200, i)
  end
  while true do coroutine.yield() end
end
