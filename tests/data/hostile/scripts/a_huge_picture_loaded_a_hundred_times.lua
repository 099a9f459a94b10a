-- expect: a hundred loads of one huge picture went by
-- huge pictures: 1
-- A picture of a few kilobytes on disk that decodes to 4096 x 4096 (64 MB), loaded into every free
-- sprite slot, a hundred times at most, in one frame: each load decoded its own copy until memory
-- ran out. Decoded once and shared by every load, it takes 64 MB however often it is loaded.
function Stage1()
  StgPlayer_Create()
  coroutine.yield()
  local loads = 0
  for i = 1, 100 do
    if Sprite_Load("hostile\\huge01.png") < 0 then break end
    loads = loads + 1
  end
  for i = 1, 30 do coroutine.yield() end
  error("a hundred loads of one huge picture went by (" .. loads .. " in sprite slots)")
end
