-- expect: incorrect argument: [string "scripts\script.x"]:
-- expect: argument #1 to 'GameMath_Add' (number expected, got nil)
-- boxes: at most 1
-- Four nils each frame: the box said only "incorrect argument", once for each argument and each
-- frame, naming neither the function nor the line.
function Stage1()
  StgPlayer_Create()
  while true do
    GameMath_Add(nil, nil, nil, nil)
    coroutine.yield()
  end
end
