-- expect: attempt to call global 'newproxy'
-- A finalizer that fails in a collection the engine starts.
local p = newproxy(true)
getmetatable(p).__gc = function() error("finalizer") end
p = nil
