// Writes the pictures of the demo's widget scene: the level meter's panel (a glass tube on the
// left that the bar fills from the bottom, beside a dark panel with a badge), its bar, the
// calendar card with a window the day picture shows through, and the gauge of two heroines with
// the pictures of its value boxes (empty and full bars, the heroines' marks, the box's frame),
// which the engine finds under their fixed names in "updates\bar".
//
//   vgdemowidgets <data folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Box;
using vgdemo::Picture;
using vgdemo::Save;

// 240 x 220: the tube (40 wide, clear inside a light rim) and the panel with a round badge.
std::vector<uint8_t> Meter() {
    return Picture(240, 220, [](int x, int y) -> uint32_t {
        if (x < 40) return (x < 2 || x >= 38 || y < 2 || y >= 218) ? 0xFFE6E6F0u : 0x00000000u;
        if ((x - 140) * (x - 140) + (y - 60) * (y - 60) <= 30 * 30) return 0xFFF0B43Cu;
        return 0xFF283070u;
    });
}

// 40 x 220: orange at the top going to red at the bottom, one colour a row.
std::vector<uint8_t> Bar() {
    return Picture(40, 220, [](int, int y) {
        return 0xFF000000u | 0xF0u << 16 | uint32_t(200 - 150 * y / 219) << 8 | 0x28u;
    });
}

// 200 x 150: a paper card with a dark rim and a red header; its window (40..160, 50..120) is clear.
std::vector<uint8_t> Calendar() {
    return Picture(200, 150, [](int x, int y) -> uint32_t {
        if (x < 2 || y < 2 || x >= 198 || y >= 148) return 0xFF5A3C28u;
        if (y < 36) return 0xFFC82832u;
        if (x >= 40 && x < 160 && y >= 50 && y < 120) return 0x00000000u;
        return 0xFFFAF5E6u;
    });
}

// 120 x 70: the day, a blue block with a lighter stripe.
std::vector<uint8_t> Day() {
    return Picture(120, 70, [](int, int y) { return y >= 30 && y < 40 ? 0xFF96BEFFu : 0xFF2850C8u; });
}

// 144 x 224: the gauge, a purple panel inside a light rim.
std::vector<uint8_t> Gauge() {
    return Box(144, 224, 3, 0xFF6A3A8Cu, 0xFFE0C0F0u);
}

// 232 x 52: the value box's frame, a light rim of 4 pixels, clear inside (the bars and the mark
// show through it).
std::vector<uint8_t> BoxFrame() {
    return Picture(232, 52, [](int x, int y) {
        return (x < 4 || y < 4 || x >= 228 || y >= 48) ? 0xFFF0F0F0u : 0x00000000u;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemowidgets <data folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/demo/widgets/";
    bool ok = Save(dir + "meter.png", Meter());
    ok = ok && Save(dir + "bar.png", Bar());
    ok = ok && Save(dir + "calendar.png", Calendar());
    ok = ok && Save(dir + "day.png", Day());
    ok = ok && Save(dir + "gauge.png", Gauge());
    // The value boxes: 96 x 20 bars (a heroine's first value on the left, filled from its right
    // end; her second on the right, filled from its left end), 56 x 12 marks above them.
    const std::string bar = std::string(argv[1]) + "/updates/bar/otomebar_";
    ok = ok && Save(bar + "min_left.png", Box(96, 20, 1, 0xFF404048u, 0xFF202024u));
    ok = ok && Save(bar + "max_left.png", Box(96, 20, 1, 0xFFE85090u, 0xFF202024u));
    ok = ok && Save(bar + "min_right.png", Box(96, 20, 1, 0xFF404048u, 0xFF202024u));
    ok = ok && Save(bar + "max_right.png", Box(96, 20, 1, 0xFF40C0B0u, 0xFF202024u));
    ok = ok && Save(bar + "icon_orihane.png", Box(56, 12, 1, 0xFFF070A0u, 0xFF202024u));
    ok = ok && Save(bar + "icon_tamira.png", Box(56, 12, 1, 0xFF60D0C0u, 0xFF202024u));
    ok = ok && Save(bar + "icon.png", BoxFrame());
    if (!ok) std::fprintf(stderr, "vgdemowidgets: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
