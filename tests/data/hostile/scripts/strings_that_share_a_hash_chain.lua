-- expect: time limit of 2000 ms spent in function 'Stage1'
-- Long strings that differ only where Lua's string hash does not look share one chain of the
-- string table, so making each one compares it with all the others.
function Stage1()
  local s, t = ("x"):rep(4096), {}
  for i = 1, 1e6 do t[i] = s .. (i * 10) end
end
