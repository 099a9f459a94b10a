-- expect: attempt to call global 'print'
-- print wrote whatever it was given to standard output, without bound.
function Stage1()
  local huge = ("x"):rep(2^24)
  while true do print(huge) end
end
