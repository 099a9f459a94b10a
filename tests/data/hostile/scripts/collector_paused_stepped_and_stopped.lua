-- expect: collectgarbage("setpause") is held to 100
-- expect: collectgarbage("setstepmul") is held to 100
-- expect: collectgarbage("stop") lasts until the end of this run of the script only
-- boxes: at most 3
-- A pause and a step multiplier of 0 make every allocation a whole collection of the heap, and a
-- stopped collector stayed stopped for every later script. Asked again every frame, told once.
function Stage1()
  StgPlayer_Create()
  local keep = {}
  for i = 1, 1000 do keep[i] = {i} end
  while true do
    collectgarbage("setpause", 0)
    collectgarbage("setstepmul", 0)
    collectgarbage("stop")
    for i = 1, 100 do local t = {i} end
    coroutine.yield()
  end
end
