local s = string.rep("ab", 100)
function f(n) if n > 0 then return f(n - 1) end error("deep") end
pcall(f, 50)
main = function() error({}) end
