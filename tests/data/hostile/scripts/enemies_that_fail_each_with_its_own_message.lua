-- expect: failed, each with a message of its own
-- boxes: at most 1
-- Six thousand enemies fail one after another, each with a message of its own: the boxes merged
-- only when their text repeated, so each raised a box (each modal in a window).
function FailsAlone(motion, x, y, z, param)
  coroutine.yield()
  error(("enemy %d failed, each with a message of its own"):format(param))
end

function Stage1()
  StgPlayer_Create()
  local made = 0
  for frame = 1, 30 do
    for i = 1, 200 do
      made = made + 1
      StgEnemy_Create("FailsAlone", 0, 300 + i, 200, made)
    end
    coroutine.yield()
  end
  while true do coroutine.yield() end
end
