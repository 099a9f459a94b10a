-- expect: instruction budget spent in function 'Stage1'
-- Lua reads a position as an int: -2^63 is 0 (the whole table moves up; the charge's own arithmetic
-- on the number overflowed), and -2^31 moves two thousand million slots in one call, which the
-- charge refuses before any work.
function Stage1()
  StgPlayer_Create()
  local t = {}
  for i = 1, 10 do t[i] = i end
  table.insert(t, -2^63, 0)
  coroutine.yield()
  table.insert(t, -2^31, 0)
  while true do coroutine.yield() end
end
