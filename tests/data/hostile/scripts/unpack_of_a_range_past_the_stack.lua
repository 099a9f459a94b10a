-- expect: too many results to unpack
-- Lua's own unpack counted the range 0 .. 2^31 - 1 in int arithmetic and wrote past the stack.
local ok, message = pcall(unpack, {}, 0, 2147483647)
error(message)
