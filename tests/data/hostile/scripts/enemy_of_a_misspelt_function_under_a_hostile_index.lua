-- expect: function 'Shdae' is not defined (the global of that name is a nil value)
-- boxes: at most 1
-- The enemies' function is misspelt, and the globals' __index hides that the name holds nothing:
-- the report said "attempt to call a nil value", naming neither the function nor the line.
function Shade(motion, x, y, z, param)
  while true do coroutine.yield() end
end

setmetatable(_G, {__index = function(t, name) return nil end})

function Stage1()
  StgPlayer_Create()
  for frame = 1, 20 do
    StgEnemy_Create("Shdae", 0, 300, 200, frame)
    coroutine.yield()
  end
  while true do coroutine.yield() end
end
