-- expect: instruction budget spent in function 'Stage1'
-- A pattern that backtracks for ever.
function Stage1()
  string.find(("a"):rep(3000), ("a*"):rep(12) .. "b")
end
