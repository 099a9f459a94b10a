-- expect: function 'Stage1' made more threads than
-- boxes: at most 1
-- Threads made in a loop that never yields: each is a task of the engine, whether or not its
-- coroutine can still be made.
function Waits()
  while true do coroutine.yield() end
end

function Stage1()
  StgPlayer_Create()
  while true do System_CreateThread("Waits") end
end
