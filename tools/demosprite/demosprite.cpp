// Writes the demo's part-animated sprite: a picture of four tiles, two motions (idle, and the
// hover motion with a badge above the head) and the profile that names them.
//
//   vgdemosprite <folder>     writes walker.png, idle.ssad, hover.ssad and walker.ssf there
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ssad_writer.h"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Save;
using vgtest::SsadWriter;

// 64 x 64: body (blue), head (yellow), arm (red), badge (green), each 32 x 32 with a dark rim.
std::vector<uint8_t> Picture() {
    const uint32_t tiles[4] = {0xFF3060D0u, 0xFFF0D040u, 0xFFD04040u, 0xFF40C060u};
    return vgdemo::Picture(64, 64, [&tiles](int x, int y) {
        const bool rim = x % 32 < 2 || x % 32 > 29 || y % 32 < 2 || y % 32 > 29;
        const uint32_t c = tiles[(y / 32) * 2 + x / 32];
        return rim ? (c & 0xFF000000u) | ((c >> 1) & 0x7F7F7Fu) : c;
    });
}

// Root; body bobbing; head and arm following the body's height; a hit box around the figure.
// The hover motion turns the arm faster, grows the head and shows the badge.
std::string Motion(bool hover) {
    const int frames = 30;
    SsadWriter w(SsadWriter::Header{204800, frames, 0, hover ? 6u : 5u, 30, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Name("body").Area(0, 0, 32, 32).Origin(16, 16).Flags("HIDE", {{0, 0}});
    w.Values("POSY", {{0, 0, 1}, {15, -6000, 1}, {30, 0}});
    w.Values("SCAX", {{0, 2000}}).Values("SCAY", {{0, 2000}}).Values("PRIO", {{0, 0}});
    w.Part(0).Ids(1, 0, 0).Name("head").Area(32, 0, 64, 32).Origin(16, 16).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 0}}, 1, 10000).Values("POSY", {{0, -48000}}, 1, 10000).Values("PRIO", {{0, 1000}});
    if (hover) w.Values("SCAX", {{0, 1300}}).Values("SCAY", {{0, 1300}});
    w.Part(0).Ids(2, 0, 0).Name("arm").Area(0, 32, 32, 64).Origin(4, 16).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 30000}}, 1, 10000).Values("POSY", {{0, -10000}}, 1, 10000);
    w.Values("SCAX", {{0, 1500}}).Values("SCAY", {{0, 500}}).Values("PRIO", {{0, 2000}});
    // The arm swings between -swing and +swing (radians x 1000) with flat Hermite tangents.
    const int32_t swing = hover ? 1200 : 500;
    const int half = hover ? 5 : 15;
    std::vector<SsadWriter::ValueKey> arm;
    for (int k = 0; k * half <= frames; ++k) {
        const int32_t v = k % 2 ? swing : -swing;
        arm.push_back({k * half, v, 2, {0, v, 0, -v}});
    }
    w.Values("ANGL", arm);
    w.Part(3).Ids(3, -1, 0).Name("hit").Area(0, 0, 90, 120).Origin(45, 80).Flags("HIDE", {{0, 0}});
    if (hover) {
        w.Part(0).Ids(4, -1, 0).Name("badge").Area(32, 32, 64, 64).Origin(16, 16).Flags("HIDE", {{0, 0}});
        w.Values("POSY", {{0, -100000, 1}, {15, -106000, 1}, {30, -100000}}).Values("PRIO", {{0, 3000}});
    }
    return w.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemosprite <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const std::string profile =
        "# The demo's walker: idle, and the hover motion the demo shows under the mouse.\r\n"
        "[Source]\r\nlist_max=1\r\n1=.\\walker.png\r\n"
        "[Motion]\r\nlist_max=2\r\n1=.\\idle.ssad\r\n2=.\\hover.ssad\r\n";
    const bool ok = Save(dir + "walker.png", Picture()) && Save(dir + "idle.ssad", Motion(false)) &&
                    Save(dir + "hover.ssad", Motion(true)) && Save(dir + "walker.ssf", profile);
    if (!ok) std::fprintf(stderr, "vgdemosprite: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
