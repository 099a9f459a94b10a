-- expect: CLuaThread::メモリ確保エラー
-- A table that grows until memory runs out.
function Stage1()
  local t = {}
  while true do t[#t + 1] = {} end
end
