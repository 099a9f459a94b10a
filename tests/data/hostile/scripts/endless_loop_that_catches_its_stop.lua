-- expect: instruction budget spent in function 'Stage1'
-- Each stop is caught and the loop goes on.
function Stage1()
  while true do
    pcall(function() while true do end end)
  end
end
