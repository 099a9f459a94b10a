-- expect: instruction budget spent in function 'Stage1'
-- Few instructions, each a great deal of work inside the library: shifting a long table, sorting
-- it, collecting a large heap.
function Stage1()
  local t = {}
  for i = 1, 4000000 do t[i] = i end
  for i = 1, 100 do table.sort(t, nil) collectgarbage() end
  while true do table.insert(t, 1, 0) end
end
