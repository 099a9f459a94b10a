// The shooting game's sample pictures, drawn with Cairo: ships and options, shots, enemies and
// bosses, the bullet set, items, effects as frames, the HUD's labels and digits, banners, tally
// words, backgrounds and the front-end's labelled buttons and panels. Every picture is chosen by
// its data name, so the same name always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vgdemo {
class Canvas;
}

namespace vgshooting {

// One motion of a sprite: a cell of the sheet (its frames laid out to the right, each shown
// `hold` frames), drawn centred on (placeX, placeY) from the origin, and the hit box around the
// origin (none when 0).
struct SpriteMotion {
    int x = 0, y = 0, w = 32, h = 32;
    int frames = 1, hold = 4;
    int hitW = 24, hitH = 24;
    int placeX = 0, placeY = 0;  // for sprites the game draws at the view's corner (banners)
};

struct SpriteArt {
    std::vector<uint8_t> sheet;  // PNG
    std::vector<SpriteMotion> motions;
};

// The sheet and motions of the sprite profile `name` (lower-case data name), `motions` of them.
SpriteArt DrawSprite(const std::string& name, int motions);

// The picture `name` (lower-case data name).
std::vector<uint8_t> DrawPicture(const std::string& name);

// The bullet set's look of motion `m` (0..40): its family and colour, as the sample draws it.
struct BulletLook {
    enum Family { kRound, kBigRound, kRice, kNeedle, kStar, kLaser, kShot, kBeam, kMarker, kCurse } family;
    uint32_t colour;
    int size;  // the cell's side
    int hit;   // the hit box's side
};
BulletLook BulletLookOf(int motion);

// Scenery layers: a sky from `top` to `bottom` (with stars), clouds in a transparent band, and
// hills (or a skyline with lit windows) along the bottom of a transparent band.
std::vector<uint8_t> Sky(int w, int h, uint32_t top, uint32_t bottom, bool stars, uint32_t seed);
std::vector<uint8_t> Clouds(int w, int h, uint32_t colour, uint32_t seed);
// A sky from `top` to `bottom` with faint stars in its upper half and two banks of clouds in
// `clouds` over its lower half: an opaque picture to stand behind a whole screen.
std::vector<uint8_t> CloudySky(int w, int h, uint32_t top, uint32_t bottom, uint32_t clouds, uint32_t seed);
std::vector<uint8_t> Ground(int w, int h, uint32_t fill, uint32_t ridge, double waves, bool towers);

// What the other writers share: a ship of the player's `type` (0..3) `len` pixels long centred
// on (cx, cy) facing right, and a front-end button with its label (`lit`: the pointed-at look).
void DrawShip(vgdemo::Canvas& c, double cx, double cy, double len, int type);
void DrawButton(vgdemo::Canvas& c, double x, double y, double w, double h, const std::string& label,
                bool lit);
// The stage message window's name plate for `speaker`: a small face (its hair in `hair`, goggles
// on the hair when asked) beside the name, 220 x 44, drawn above the message text.
std::vector<uint8_t> SpeakerPlate(const std::string& speaker, uint32_t hair, bool goggles);
// Words as a picture of their own size: `text` at `size` pixels in `fill` with a dark rim.
std::vector<uint8_t> WordsPicture(const std::string& text, double size, uint32_t fill);

}  // namespace vgshooting
