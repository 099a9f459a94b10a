-- expect: function 'Stage1' made more effects than
-- boxes: at most 1
-- The stage makes effects and explosions in a loop that never yields: every one is engine memory
-- outside the scripts' cap; the run's budget alone would let it make millions.
function Stage1()
  StgPlayer_Create()
  local slot = Sprite_Load("enemy\\zako\\zako.ssf")
  while true do
    Effect_Create(slot, 0, 1100, 0, 0)
    StgExplosion_Create(0, 0, 1, 0)
  end
end
