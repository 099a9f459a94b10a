-- expect: a file name of 1048579 bytes is not read (at most 1024)
-- expect: the gallery lists at most 3064 pictures
-- boxes: at most 2
-- The stage hands the gallery four thousand names a call: first one name of a megabyte (four
-- gigabytes of copies in one call), then names of a kilobyte every frame, which the gallery would
-- keep without end.
function Stage1()
  local names = {}
  local huge = "cg\\" .. string.rep("a", 1024 * 1024)
  for i = 1, 4000 do names[i] = huge end
  Adventure_SetPictureData(unpack(names))
  local long = "cg\\" .. string.rep("b", 1000)
  for i = 1, 4000 do names[i] = long end
  while true do
    Adventure_SetPictureData(unpack(names))
    coroutine.yield()
  end
end
