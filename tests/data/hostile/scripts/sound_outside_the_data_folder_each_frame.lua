-- expect: "..\..\outside.ogg" is outside the data folder and is not read
-- boxes: at most 1
-- One enemy plays a sound named outside the data folder each frame: the refusal was merged within
-- a frame only, so each frame raised a box again (each modal in a window).
function PlaysOutside(motion, x, y, z, param)
  while true do
    SE_PlayFile("..\\..\\outside.ogg")
    coroutine.yield()
  end
end

function Stage1()
  StgPlayer_Create()
  StgEnemy_Create("PlaysOutside", 0, 300, 200, 0)
  while true do coroutine.yield() end
end
