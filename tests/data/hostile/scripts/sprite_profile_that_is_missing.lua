-- expect: missing.ssf" Profile ReadError. (Sprite_Load at [string "scripts\script.x"]:
-- A profile the data does not hold: the box named the file but not the script's line.
function Stage1()
  StgPlayer_Create()
  Sprite_Load("nothing\\missing.ssf")
  while true do coroutine.yield() end
end
