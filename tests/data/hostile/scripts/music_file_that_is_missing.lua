-- expect: BGM_Play:[string "scripts\script.x"]:
-- expect: missing.ogg" cannot be played
-- boxes: at most 1
-- Music the data does not hold, asked for every frame: nothing said so.
function Stage1()
  StgPlayer_Create()
  while true do
    BGM_Play("bgm\\missing.ogg", true, 0)
    BGM_Stop()
    coroutine.yield()
  end
end
