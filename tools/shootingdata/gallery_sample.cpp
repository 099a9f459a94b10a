#include "tools/shootingdata/gallery_sample.h"

#include "tools/democommon/demo_files.h"

namespace vgshooting {

std::vector<std::pair<std::string, std::vector<uint8_t>>> GalleryPictures() {
    const int w = kGalleryPictureWidth, h = kGalleryPictureHeight;
    return {
        {"gallery\\sample01.png", vgdemo::Box(w, h, 6, kGalleryPictureColour, 0xFFFFFFFFu)},
        {"gallery\\sample02.png", vgdemo::Box(w, h, 6, 0xFFE06030u, 0xFFFFFFFFu)},
        {"gallery\\sample03.png", vgdemo::Box(w, h, 6, 0xFF30C060u, 0xFFFFFFFFu)},
        {"thumbnail\\sample01.png", vgdemo::Box(160, 90, 3, kGalleryPictureColour, 0xFFFFFFFFu)},
        {"thumbnail\\sample03.png", vgdemo::Box(160, 90, 3, 0xFF30C060u, 0xFFFFFFFFu)},
        {"thumbnail\\scene01.png", vgdemo::Box(160, 90, 3, 0xFFC0A020u, 0xFFFFFFFFu)},
    };
}

std::string GallerySampleScript() {
    return R"(
-- The bonus menu's galleries: two picture entries and one scene, filled once per run.
if not sample_galleries then
  sample_galleries = true
  Adventure_SetPictureData("gallery\\sample01.png", "gallery\\sample02.png")
  Adventure_SetPictureData("gallery\\sample03.png")
  Adventure_SetSceneData("SampleScene", "scene01.png", "sample_scene")
end

-- The scene the scene gallery replays: a short talk in the stage's message box.
function SampleScene()
  Adventure_SetScene("sample_scene")
  NamePlate("text\\face\\navigator.png")
  Text("A scene of the story, watched again.")
  while not GetPrompt() do coroutine.yield() end
  CloseTextWindow()
end

-- The bonus menu's tutorial and "gohan" entries: one line each in the stage's message box.
function tutorial()
  Text("Arrow keys move, Z shoots, X bombs.")
  while not GetPrompt() do coroutine.yield() end
  CloseTextWindow()
end

function gohan()
  Text("Time for a meal before the next flight.")
  while not GetPrompt() do coroutine.yield() end
  CloseTextWindow()
end
)";
}

}  // namespace vgshooting
