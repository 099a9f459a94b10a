-- expect: sprite slots are in use (Sprite_Release frees one) (Sprite_Load at [string "scripts\script.x"]:
-- boxes: at most 1
-- A stage that loads a sprite every frame and never releases one: from the hundred and first on,
-- each load answered -1 and nothing said why.
function Stage1()
  StgPlayer_Create()
  while true do
    Sprite_Load("enemy\\zako\\zako.ssf")
    coroutine.yield()
  end
end
