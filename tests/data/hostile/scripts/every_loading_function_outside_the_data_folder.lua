-- expect: BackGround_LoadPicture:"..\..\outside.png" is outside the data folder and is not read
-- expect: BackGround_LoadPicture2:"..\..\outside.png" is outside the data folder
-- expect: BackGround_LoadAdvPicture:"..\..\outside.png" is outside the data folder
-- expect: BG_LoadAdvPicture:"..\..\outside.png" is outside the data folder
-- expect: Shooting_ReadyGo:"..\..\outside.png" is outside the data folder
-- expect: Shooting_ReadyGo:"..\..\outside.ogg" is outside the data folder
-- expect: StgEnemy_LoadLifeGauge:"..\..\outside.png" is outside the data folder
-- expect: Layer_Create:"..\..\outside.png" is outside the data folder
-- expect: Adventure_SetSceneData:"..\..\outside.png" is outside the data folder
-- expect: Adventure_SetPicture:"..\..\outside.png" is outside the data folder
-- expect: Adventure_SetPictureData:"..\..\outside.png" is outside the data folder
-- expect: Button_BG:"..\..\outside.png" is outside the data folder
-- expect: Button_Add:"..\..\outside.png" is outside the data folder
-- expect: Button_AddDisable:"..\..\outside.png" is outside the data folder
-- expect: AdvText:"..\..\outside" is outside the data folder
-- expect: BGM_Play:"..\..\outside.ogg" is outside the data folder
-- expect: Voice_Load:"..\..\outside.ogg" is outside the data folder
-- expect: Voice_PlayFile:"..\..\outside" is outside the data folder
-- expect: Voice_PlayBackgroundFile:"..\..\outside" is outside the data folder
-- expect: SE_Load:"..\..\outside.ogg" is outside the data folder
-- expect: SE_SetFile:"..\..\outside.ogg" is outside the data folder
-- expect: SE_PlayFile:"..\..\outside.ogg" is outside the data folder
-- expect: SE_LoopFile:"..\..\outside.ogg" is outside the data folder
-- expect: System_PreloadSurface:"..\..\outside.png" is outside the data folder
-- expect: System_PreloadSprite:"..\..\outside.png" is outside the data folder
-- expect: System_PreloadSound:"..\..\outside.ogg" is outside the data folder
-- expect: System_PreloadFile:"..\..\outside.png" is outside the data folder
-- expect: System_LoadFileCache:"..\..\outside.png" is outside the data folder
-- expect: System_LoadSurfaceCache:"..\..\outside.png" is outside the data folder
-- expect: Sprite_Load:"..\..\outside.png" is outside the data folder
-- Every function that loads a file by the name a script gives it, given a name that climbs out of
-- the data folder: each must refuse it with its own box.
local picture, sound, bare = "..\\..\\outside.png", "..\\..\\outside.ogg", "..\\..\\outside"
local calls = {
  {"BackGround_LoadPicture", picture, 0, 0, 0, 1, 1},
  {"BackGround_LoadPicture2", picture, 0, 0, 0, 1, 1},
  {"BackGround_LoadAdvPicture", picture},
  {"BG_LoadAdvPicture", picture},
  {"Shooting_ReadyGo", picture, "se\\ready.ogg", "se\\go.ogg"},
  {"Shooting_ReadyGo", "ready.png", sound, "se\\go.ogg"},
  {"Layer_Create", picture},
  {"Adventure_SetSceneData", "LABEL", picture, "key"},
  {"Adventure_SetPicture", picture},
  {"Adventure_SetPictureData", picture},
  {"Button_Create"},
  {"Button_BG", 0, 0, picture},
  {"Button_Add", 0, 0, picture, "over.png"},
  {"Button_AddDisable", 0, 0, "normal.png", picture},
  {"AdvText", "name", "text", bare},
  {"BGM_Play", sound, true, 0},
  {"Voice_Load", sound},
  {"Voice_PlayFile", bare},
  {"Voice_PlayBackgroundFile", bare},
  {"SE_Load", sound},
  {"SE_SetFile", sound},
  {"SE_PlayFile", sound},
  {"SE_LoopFile", sound},
  {"System_PreloadSurface", picture},
  {"System_PreloadSprite", picture},
  {"System_PreloadSound", sound},
  {"System_PreloadFile", picture},
  {"System_LoadFileCache", picture},
  {"System_LoadSurfaceCache", picture},
  {"Sprite_Load", picture},
}
function Stage1()
  StgPlayer_Create()
  for _, call in ipairs(calls) do
    -- Called by its global name, as a stage would, with the arguments of the row.
    local args = {unpack(call, 2)}
    loadstring("local args = ...; " .. call[1] .. "(unpack(args))")(args)
  end
  StgEnemy_Create("Gauge", 0, 500, 200, 0)
  while true do coroutine.yield() end
end
function Gauge()
  StgEnemy_LoadLifeGauge(picture, 0, 1)
  while true do coroutine.yield() end
end
