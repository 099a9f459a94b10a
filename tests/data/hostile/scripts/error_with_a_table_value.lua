-- expect: error raised with a table value instead of a message
-- The stage ends with an error value that is no message: it used to end without a word.
function Stage1()
  StgPlayer_Create()
  for i = 1, 30 do coroutine.yield() end
  error({reason = "no message"})
end
