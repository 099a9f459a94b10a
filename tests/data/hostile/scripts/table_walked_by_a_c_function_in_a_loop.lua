-- expect: instruction budget spent in function 'Stage1'
-- Each call walks a table, calling a C function for every element: few instructions, much work, and
-- no instruction or allocation in the walk to look at the budget or the clock.
function Stage1()
  StgPlayer_Create()
  local t = {}
  for i = 1, 1000 do t[i] = i end
  while true do
    table.foreachi(t, math.randomseed)
    table.foreach(t, math.randomseed)
    table.maxn(t)
  end
end
