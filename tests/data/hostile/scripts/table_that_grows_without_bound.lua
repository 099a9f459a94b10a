-- expect: CLuaThread::メモリ確保エラー
-- A table that grows until memory runs out: each entry a new 64 KB string, so that the memory cap
-- is reached in a few thousand steps on any machine (a table of small tables ran into the time
-- limit first on a slower processor).
function Stage1()
  local t = {}
  while true do t[#t + 1] = string.rep(tostring(#t), 8192) end
end
