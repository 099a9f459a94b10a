-- expect: instruction budget spent in function 'Zako'
-- Every enemy of the stage loops without end.
function Zako()
  while true do end
end
