-- expect: huge16.png" is not loaded: the pictures loaded at once would take more than 1024 MB
-- expect: the game went on past the pictures it could not hold
-- huge pictures: 24
-- memory: pictures
-- Twenty-four different pictures of 4096 x 4096 (64 MB each once decoded), one loaded a frame and
-- all kept: those past the cap on decoded pictures are refused before they are decoded, told in one
-- box naming the first, and the game goes on with what fits.
function Stage1()
  StgPlayer_Create()
  coroutine.yield()
  for i = 1, 24 do
    Sprite_Load(string.format("hostile\\huge%02d.png", i))
    coroutine.yield()
  end
  for i = 1, 30 do coroutine.yield() end
  error("the game went on past the pictures it could not hold")
end
