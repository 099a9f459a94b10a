-- expect: function 'Stage1' made more enemies than
-- boxes: at most 1
-- The stage tries a million enemies before each yield, three frames running: each enemy is engine
-- memory outside the scripts' cap, and only the run's step budget stopped the first frame, after
-- some 400,000 enemies (300 MB) that the next frame threw away for want of coroutines.
function Lingers(motion, x, y, z, param)
  while true do coroutine.yield() end
end

function Stage1()
  StgPlayer_Create()
  for frame = 1, 3 do
    for i = 1, 1000000 do StgEnemy_Create("Lingers", 0, 300, 100, 0) end
    coroutine.yield()
  end
  while true do coroutine.yield() end
end
