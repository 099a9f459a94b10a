// The shooting game's sample data: every file the shooting world loads (both preload lists, the
// character files and voices of the four player types, the dark type's charge glow), the stage
// script and the four BulletML documents. Pictures are drawn with Cairo (sample_art.h), sounds and
// music synthesised (sample_sound.h); sprites are profiles over one sheet whose part-animation
// motions show a cell (or its frames) and carry a hit-box part sized to the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vgshooting {

// Hands every file (its data name, Windows-style and lower-cased but for the top folder "System",
// and its bytes) to `put`; false as soon as put answers false.
using PutFile = std::function<bool(const std::string& name, const std::vector<uint8_t>& bytes)>;
// kDrawn: the pictures, sounds and music a player sees and hears. kPlain: the same files as plain
// stand-ins for tests of how the engine places, scrolls and times them, quick to make: every
// picture 32 x 32 in PlainColour(name) inside a 2-pixel dark rim, every sprite motion that picture
// centred for 8 frames with a 24 x 24 hit box, every sound a moment of silence.
enum class Look { kDrawn, kPlain };
bool WriteSampleData(const PutFile& put, Look look = Look::kDrawn);

// The colour (0xRRGGBB) inside the rim of the plain picture written for `name`, the data name as
// the game spells it.
uint32_t PlainColour(const std::string& name);

// A fully opaque pixel of the drawn picture written for `name` (the data name as the game spells
// it), the one nearest its middle amid the widest square of its own colour: where it stands and
// its colour (0xRRGGBB). A frame that shows the picture 1:1 with its top-left corner at (x, y) has
// that colour at (x + point.x, y + point.y); for a sprite (".ssf") the point is relative to the
// origin of its first motion. `found` is false for a picture without an opaque pixel.
struct PicturePoint {
    int x = 0, y = 0;
    uint32_t rgb = 0;
    bool found = false;
};
PicturePoint OpaquePointOf(const std::string& name);
// The pixel (x, y) of the drawn picture `name`; `found` only when it is fully opaque.
PicturePoint PicturePixel(const std::string& name, int x, int y);

// The stage script written as "scripts\script.x".
std::string SampleScript();

}  // namespace vgshooting
