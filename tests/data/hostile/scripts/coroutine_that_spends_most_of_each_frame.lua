-- expect: function 'Stage1' spent more than half of a frame's steps 3 frames in a row and was stopped
-- Each resume spends most of a run's budget and yields, so no run is ever stopped by it.
function Stage1()
  while true do
    for i = 1, 40000000 do end
    coroutine.yield()
  end
end
