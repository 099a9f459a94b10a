// Writes the pictures of the demo's widget scene: the level meter's panel (a glass tube on the
// left that the bar fills from the bottom, beside a dark panel with a badge), its bar, and the
// calendar card with a window the day picture shows through.
//
//   vgdemowidgets <data folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"

namespace {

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
    if (!ok) std::fprintf(stderr, "vgdemowidgets: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
