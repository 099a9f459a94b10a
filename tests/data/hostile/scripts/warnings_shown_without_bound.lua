-- expect: function 'Stage1' made more banners than
-- boxes: at most 1
-- The stage raises the boss warning in a loop that never yields: each call made one more warning
-- banner, with its pictures and sound, until the run's budget was spent.
function Stage1()
  StgPlayer_Create()
  while true do Shooting_Warning() end
end
