// Writes the demo's part-animated sprite: a picture of four tiles, two motions (idle, and the
// hover motion with a badge above the head) and the profile that names them.
//
//   vgdemosprite <folder>     writes walker.png, idle.ssad, hover.ssad and walker.ssf there
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ssad_writer.h"
#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Save;
using vgtest::SsadWriter;

// 64 x 64, four tiles of 32 x 32 drawn as a small person: the body (a blue shirt, its middle the
// shirt's plain blue), the head (a face under dark hair, with eyes and cheeks), the arm (a sleeve
// ending in a hand) and the badge (a green disc with a white star); the rest transparent.
std::vector<uint8_t> Picture() {
    vgdemo::Canvas c(64, 64);
    const uint32_t shirt = 0xFF3060D0u, ink = 0xFF1C2038u, skin = 0xFFF5D2B4u, hair = 0xFF4A3020u;
    // The body: shoulders to waist.
    c.RoundRect(4, 3, 24, 27, 7).Colour(shirt).FillKeep();
    c.Colour(ink).Stroke(1.5);
    c.Rect(13, 3, 6, 4).Colour(0xFFF0F0F4u).Fill();  // the collar
    // The head, low in its tile so that it sits on the shoulders.
    c.Circle(48, 21, 10).Colour(skin).FillKeep();
    c.Colour(ink).Stroke(1.5);
    c.Poly({38, 21, 39, 12, 48, 9, 57, 12, 58, 21, 54, 16, 48, 15, 42, 16}).Colour(hair).Fill();
    c.Circle(44, 22, 1.5).Colour(ink).Fill();
    c.Circle(52, 22, 1.5).Colour(ink).Fill();
    c.Circle(42, 26, 1.8).Colour(0x80F08080u).Fill();
    c.Circle(54, 26, 1.8).Colour(0x80F08080u).Fill();
    // The arm: a sleeve from the shoulder (the tile's left) and a hand.
    c.RoundRect(2, 44, 20, 9, 4).Colour(shirt).FillKeep();
    c.Colour(ink).Stroke(1.2);
    c.Circle(25, 48, 4.5).Colour(skin).FillKeep();
    c.Colour(ink).Stroke(1.2);
    // The badge.
    c.Circle(48, 48, 13).Colour(0xFF40C060u).FillKeep();
    c.Colour(ink).Stroke(1.5);
    c.Star(48, 48, 8, 3.5, 5).Colour(0xFFFFFFFFu).Fill();
    return c.Png();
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
