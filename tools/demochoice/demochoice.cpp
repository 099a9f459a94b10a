// Writes the pictures and the jingle of the demo's choice scene: a base panel and two picture
// choices, the blue and the red ribbon (each a normal and a pointed picture, and the bow the endings
// show), two medals whose halves differ so their spin shows, the medal jingle, and the knob pictures
// of the backlog's scroll bar.
//
//   vgdemochoice <data folder>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/audio_encode.cpp"
#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Box;
using vgdemo::Picture;
using vgdemo::Save;

// A disc, one colour on the left half and another on the right (gold and amber for the first
// medal), with a dark star-like notch on the left.
std::vector<uint8_t> Medal(int size, uint32_t left = 0xFFF0D040u, uint32_t right = 0xFFE08020u) {
    return Picture(size, size, [size, left, right](int x, int y) -> uint32_t {
        const double r = size / 2.0, dx = x + 0.5 - r, dy = y + 0.5 - r;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > r - 1) return 0x00000000u;
        if (d > r - 5) return 0xFF806020u;
        if (dx < -r / 3 && std::fabs(dy) < r / 6) return 0xFF403010u;
        return dx < 0 ? left : right;
    });
}

// A ribbon's picture button, 400 x 56 (as wide as the text choices' bars, so that both stand
// centred on the screen): a band of its colour inside a dark rim, with the bow drawn on its right
// end (the rest stays the plain colour).
std::vector<uint8_t> Ribbon(uint32_t fill, uint32_t rim, uint32_t bow) {
    const double w = 400, b = w - 34;  // the bow's knot
    vgdemo::Canvas c(int(w), 56);
    c.Clear(rim);
    c.Rect(3, 3, w - 6, 50).Colour(fill).Fill();
    const uint32_t ink = 0xFF201820u;
    c.Poly({b, 28, b - 24, 12, b - 24, 44});
    c.Colour(bow).FillKeep();
    c.Colour(ink).Stroke(2);
    c.Poly({b, 28, b + 24, 12, b + 24, 44});
    c.Colour(bow).FillKeep();
    c.Colour(ink).Stroke(2);
    c.Poly({b - 4, 30, b - 12, 50, b - 6, 48, b, 34, b + 6, 48, b + 12, 50, b + 4, 30});
    c.Colour(bow).FillKeep();
    c.Colour(ink).Stroke(1.5);
    c.Circle(b, 28, 6);
    c.Colour(bow).FillKeep();
    c.Colour(ink).Stroke(2);
    return c.Png();
}

// The ribbon itself as the endings show it in the middle of the screen, 260 x 180: a bow of two
// loops and two tails round a knot in the ribbon's colour (the knot's middle, (130, 28), plain).
std::vector<uint8_t> Bow(uint32_t fill, uint32_t light) {
    vgdemo::Canvas c(260, 180);
    const uint32_t ink = 0xFF201820u;
    const auto shape = [&](std::initializer_list<double> xy, uint32_t colour) {
        c.Poly(xy);
        c.Colour(colour).FillKeep();
        c.Colour(ink).Stroke(2.5);
    };
    // The tails end 128 down: the ending shows the bow with its knot at (640, 328), and longer
    // tails would hang over the message window's name plate (from (672, 437) on the screen).
    shape({112, 60, 84, 124, 102, 114, 114, 128, 128, 70}, fill);  // the tails
    shape({148, 60, 176, 124, 158, 114, 146, 128, 132, 70}, fill);
    shape({118, 30, 20, 4, 6, 40, 20, 84, 118, 58}, fill);  // the loops
    shape({142, 30, 240, 4, 254, 40, 240, 84, 142, 58}, fill);
    shape({118, 36, 40, 20, 34, 44, 44, 68, 118, 52}, light);  // their light insides
    shape({142, 36, 220, 20, 226, 44, 216, 68, 142, 52}, light);
    c.RoundRect(112, 18, 36, 52, 8);
    c.Colour(fill).FillKeep();
    c.Colour(ink).Stroke(2.5);
    return c.Png();
}

// Notes of `ms` milliseconds each, fading out, at 22050 Hz.
std::vector<int> Jingle(const std::vector<double>& notes, int ms) {
    const int per = 22050 * ms / 1000;
    std::vector<int> out;
    for (double hz : notes)
        for (int i = 0; i < per; ++i)
            out.push_back(static_cast<int>(7000.0 * std::sin(6.283185307179586 * hz * i / 22050.0) *
                                           (1.0 - static_cast<double>(i) / per)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemochoice <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string dir = data + "/demo/choice/";
    bool ok = Save(dir + "base.png", Box(440, 240, 4, 0xE0182848u, 0xFFB0C0E0u));
    ok = ok && Save(dir + "left.png", Ribbon(0xFF2E6FD0u, 0xFF101010u, 0xFF5A9AF0u));
    ok = ok && Save(dir + "left_on.png", Ribbon(0xFF90B8F0u, 0xFFFFFFFFu, 0xFF5A9AF0u));
    ok = ok && Save(dir + "right.png", Ribbon(0xFFC05030u, 0xFF101010u, 0xFFF07A5Au));
    ok = ok && Save(dir + "right_on.png", Ribbon(0xFFF0A890u, 0xFFFFFFFFu, 0xFFF07A5Au));
    ok = ok && Save(dir + "bow_left.png", Bow(0xFF2E6FD0u, 0xFF5A9AF0u));
    ok = ok && Save(dir + "bow_right.png", Bow(0xFFC05030u, 0xFFF07A5Au));
    ok = ok && Save(data + "/demo/medal/medal00.png", Medal(96));
    ok = ok && Save(data + "/demo/medal/medal01.png", Medal(96, 0xFF90D0F0u, 0xFF4080C8u));
    ok = ok &&
         Save(data + "/Parts/gss/get.wav", audiotest::MakeWav(1, 22050, 16, Jingle({784, 988, 1175}, 150)));
    ok = ok && Save(data + "/System/slider/vslider_u.png", Box(8, 6, 1, 0xFFD0D0D8u, 0xFF606068u));
    ok = ok && Save(data + "/System/slider/vslider_m.png", Box(8, 8, 1, 0xFFB0B0B8u, 0xFF606068u));
    ok = ok && Save(data + "/System/slider/vslider_l.png", Box(8, 6, 1, 0xFFD0D0D8u, 0xFF606068u));
    if (!ok) std::fprintf(stderr, "vgdemochoice: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
