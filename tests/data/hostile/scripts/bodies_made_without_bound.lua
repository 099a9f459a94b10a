-- expect: function 'Stage1' made more enemies with physics bodies than
-- boxes: at most 1
-- Enemies with physics bodies made in one place, a few hundred a frame: each is a body the physics
-- world steps and tests against every other.
function Heavy(motion, x, y, z, param)
  while true do coroutine.yield() end
end

function Stage1()
  StgPlayer_Create()
  while true do
    for i = 1, 300 do StgEnemy_CreateDynamicCircleBody("Heavy", 0, 0, 0, 0) end
    coroutine.yield()
  end
end
