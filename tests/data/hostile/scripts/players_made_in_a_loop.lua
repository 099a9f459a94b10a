-- expect: function 'Stage1' made more players than
-- boxes: at most 1
-- The stage brings a player in again and again without yielding: each call made one more player,
-- with its options and effects, and the world kept only the newest.
function Stage1()
  while true do StgPlayer_Create() end
end
