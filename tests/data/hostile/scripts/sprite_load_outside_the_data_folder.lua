-- expect: Sprite_Load:"..\..\outside.png" is outside the data folder and is not read
-- A name that climbs out of the data folder read a picture beside the game.
function Stage1()
  StgPlayer_Create()
  local slot = Sprite_Load("..\\..\\outside.png")
  coroutine.yield()
  StgEnemy_Create("Zako", 0, 500, 200, 0)
  while true do coroutine.yield() end
end
