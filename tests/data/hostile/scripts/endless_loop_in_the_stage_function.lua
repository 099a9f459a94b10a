-- expect: instruction budget spent in function 'Stage1'
-- The first stage never yields.
function Stage1()
  while true do end
end
