-- expect: instruction budget spent in function 'Stage1'
-- Comparing two long strings is one instruction however long they are: the bytes compared are
-- charged to the budget, which stops the loop after about fifty comparisons.
function Stage1()
  local a = ("x"):rep(2^24) .. "a"
  local b = ("x"):rep(2^24) .. "b"
  local n = 0
  while true do
    if a < b then n = n + 1 end
  end
end
