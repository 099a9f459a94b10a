/*
 * Makes the bonus menu's sample gallery data: six named PNGs and the Lua that registers them. In
 * drawn mode each picture comes from Drawn, which makes a canvas of the given size, has Painting
 * fill it and encodes it; otherwise each picture is a plain box. The three gallery names are the
 * ones the script passes to Adventure_SetPictureData.
 */
#include "tools/shootingdata/gallery_sample.h"

#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"

namespace vgshooting {

namespace {

// A painting of `w` x `h`: the sky in `sky` (its middle left clear), a sun, hills along the
// bottom and the title in the top-left corner.
void Painting(vgdemo::Canvas& c, double w, double h, uint32_t sky, const std::string& title) {
    // The sky covers the whole canvas first; no later shape reaches the middle, so the middle
    // keeps this colour.
    c.Clear(sky);
    c.Glow(w * 0.82, h * 0.25, h * 0.22, 0xFFFFF0B0);
    c.Colour(0xFFFFF8D0).Circle(w * 0.82, h * 0.25, h * 0.08).Fill();
    // Hills: an outline from the bottom-left corner up the left edge, over four ridge points and
    // down the right edge; at h = 180 the highest ridge lies at y = 129.6.
    c.Colour(0xFF2E6A38)
        .Poly(
            {0, h, 0, h * 0.8, w * 0.2, h * 0.72, w * 0.45, h * 0.84, w * 0.7, h * 0.74, w, h * 0.82, w, h});
    c.Fill();
    // A frame 2 px in, its line h / 45 wide: 4 px at h = 180, and 2 px on a 90-high thumbnail.
    c.Colour(0xFFFFFFFF).Rect(2, 2, w - 4, h - 4).Stroke(h / 45);
    // Size 0.1 h gives 18 px titles on a full picture and 9 px titles on a thumbnail.
    c.OutlinedText(w * 0.04, h * 0.16, h * 0.1, title, 0xFFFFFFFF, 0xFF101018, h / 120);
}

std::vector<uint8_t> Drawn(int w, int h, uint32_t sky, const std::string& title) {
    vgdemo::Canvas c(w, h);
    Painting(c, w, h, sky, title);
    return c.Png();
}

}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> GalleryPictures(bool drawn) {
    const int w = kGalleryPictureWidth, h = kGalleryPictureHeight;
    // Each thumbnail repeats the title and colour of its picture; scene01 has a thumbnail only.
    if (drawn)
        return {
            {"gallery\\sample01.png", Drawn(w, h, kGalleryPictureColour, "Dawn flight")},
            {"gallery\\sample02.png", Drawn(w, h, 0xFFE06030u, "Evening sky")},
            {"gallery\\sample03.png", Drawn(w, h, 0xFF30C060u, "Green valley")},
            {"thumbnail\\sample01.png", Drawn(160, 90, kGalleryPictureColour, "Dawn flight")},
            {"thumbnail\\sample03.png", Drawn(160, 90, 0xFF30C060u, "Green valley")},
            {"thumbnail\\scene01.png", Drawn(160, 90, 0xFFC0A020u, "A scene")},
        };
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
