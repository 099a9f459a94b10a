-- expect: instruction budget spent in function 'Stage1'
-- Comparing two long strings is one instruction however long they are: the bytes compared are
-- charged to the budget, which stops the loop after about two hundred comparisons of 4 MB. (The
-- strings are made by doubling, so that making them costs little beside the comparisons.)
function Stage1()
  local x = "x"
  for i = 1, 22 do x = x .. x end
  local a = x .. "a"
  local b = x .. "b"
  local n = 0
  while true do
    if a < b then n = n + 1 end
  end
end
