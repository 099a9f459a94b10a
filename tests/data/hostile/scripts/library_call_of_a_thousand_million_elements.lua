-- expect: instruction budget spent in function 'Stage1'
-- One instruction that would be a great deal of work inside the library: joining a thousand million
-- elements of a table. It is charged before it works, so it is refused at once by the budget.
-- Loops of library calls that each do a great deal of work (shifting a long table, sorting it,
-- collecting a large heap) are stopped by the Lua host's tests with a narrower budget: reaching
-- this one by such real work took long enough that on a loaded machine the time limit came first.
function Stage1()
  local t = {}
  for i = 1, 1000 do t[i] = "x" end
  while true do
    table.insert(t, 1, "y")
    local joined = table.concat(t, ",", 1, 1e9)
  end
end
