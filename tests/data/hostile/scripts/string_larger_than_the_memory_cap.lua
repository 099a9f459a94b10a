-- expect: CLuaThread::メモリ確保エラー
-- One concatenation asks for more than the scripts' memory cap (150 copies of a 2 MB block): it is
-- refused before any of it is written, and the game goes on. Growth to the cap step by step is
-- shown with a narrower cap by the Lua host's tests: reaching this one that way writes every page of
-- 256 MB, which on a loaded machine took longer than a run's time limit.
function Stage1()
  local b = string.rep("x", 65536)
  for i = 1, 5 do b = b .. b end
  local s = b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b..b
  return #s
end
