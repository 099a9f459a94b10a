// Writes the demo's shared materials: the red and blue score digits (a strip of twelve 16 x 24
// tiles, digits 0-9, plus and minus, each its own one-frame motion), the star effect (a star
// that turns once a second), the small flash picture and the effect holder's three profiles.
//
//   vgdemomaterials <system folder>     writes spritefigure/ and programEffects/ there
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/effect_sprites.h"
#include "tests/support/ssad_writer.h"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Picture;
using vgdemo::Save;
using vgtest::SsadWriter;

// Seven-segment tiles: segments a-g of a 16 x 24 tile, then the plus and minus signs.
bool Lit(int tile, int x, int y) {
    struct Bar {
        int x1, y1, x2, y2;
    };
    const Bar seg[7] = {{3, 1, 13, 4},  {12, 3, 15, 12}, {12, 12, 15, 21}, {3, 20, 13, 23},
                        {1, 12, 4, 21}, {1, 3, 4, 12},   {3, 10, 13, 14}};
    const char* digits[10] = {"abcdef", "bc",     "abged", "abgcd",   "fgbc",
                              "afgcd",  "afgedc", "abc",   "abcdefg", "abcdfg"};
    auto in = [&](const Bar& b) { return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2; };
    if (tile < 10) {
        for (const char* s = digits[tile]; *s; ++s)
            if (in(seg[*s - 'a'])) return true;
        return false;
    }
    if (in(Bar{3, 10, 13, 14})) return true;     // the bar of both signs
    return tile == 10 && in(Bar{6, 6, 10, 18});  // the plus's upright
}

std::vector<uint8_t> DigitStrip(uint32_t colour) {
    return Picture(16 * 12, 24, [colour](int x, int y) { return Lit(x / 16, x % 16, y) ? colour : 0u; });
}

// A motion of one frame showing tile `tile` of the strip with its top-left at the draw point.
std::string TileMotion(int tile) {
    SsadWriter w(SsadWriter::Header{204800, 1, 0, 2, 30, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0)
        .Ids(0, -1, 0)
        .Name("digit")
        .Area(16 * tile, 0, 16 * tile + 16, 24)
        .Origin(0, 0)
        .Flags("HIDE", {{0, 0}});
    w.Values("PRIO", {{0, 0}});
    return w.bytes();
}

std::string ScoreProfile() {
    std::string p =
        "# Score digits: keys 1-10 are the motions of the digits 0-9, 11 plus, 12 minus.\r\n"
        "[Source]\r\nlist_max=1\r\n1=.\\score.png\r\n[Motion]\r\nlist_max=12\r\n";
    for (int i = 0; i < 12; ++i) p += std::to_string(i + 1) + "=.\\tile" + std::to_string(i) + ".ssad\r\n";
    return p;
}

// A five-pointed star, 32 x 32, white to gold.
std::vector<uint8_t> StarPicture() {
    return Picture(32, 32, [](int x, int y) {
        double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
        double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
        double edge = 8 + 7 * std::cos(5 * a);  // the points of the star
        if (r > edge) return 0u;
        int g = 255 - static_cast<int>(r * 4);
        return 0xFF000000u | 0xFF0000u | uint32_t(g < 0 ? 0 : g) << 8 | 0x40u;
    });
}

std::string StarMotion() {
    SsadWriter w(SsadWriter::Header{204800, 60, 0, 2, 60, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Name("star").Area(0, 0, 32, 32).Origin(16, 16).Flags("HIDE", {{0, 0}});
    w.Values("ANGL", {{0, 0, 1}, {60, 6283}}).Values("PRIO", {{0, 0}});
    return w.bytes();
}

// A round white glow fading out from the centre, 64 x 64.
// A small, faint spark: the schedule bursts 32 of them, three times their size and added over one
// another, over the slot just filled; larger and whiter ones hid the slots under white blobs.
std::vector<uint8_t> FlashPicture() {
    return Picture(16, 16, [](int x, int y) {
        double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
        double t = 1.0 - std::sqrt(dx * dx + dy * dy) / 8.0;
        if (t <= 0) return 0u;
        return uint32_t(static_cast<int>(96 * t * t)) << 24 | 0xFFF0C8u;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemomaterials <system folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    const struct {
        const char* folder;
        uint32_t colour;
    } sets[] = {{"spritefigure/red/", 0xFFF05040u}, {"spritefigure/blue/", 0xFF50A0F0u}};
    for (const auto& set : sets) {
        const std::string d = dir + set.folder;
        ok = ok && Save(d + "score.png", DigitStrip(set.colour)) && Save(d + "score.ssf", ScoreProfile());
        for (int i = 0; i < 12; ++i) ok = ok && Save(d + "tile" + std::to_string(i) + ".ssad", TileMotion(i));
    }
    const std::string fx = dir + "programEffects/";
    ok = ok && Save(fx + "STAR/star.png", StarPicture()) && Save(fx + "STAR/star.ssad", StarMotion()) &&
         Save(fx + "STAR/star.ssf",
              "[Source]\r\nlist_max=1\r\n1=.\\star.png\r\n[Motion]\r\nlist_max=1\r\n"
              "1=.\\star.ssad\r\n") &&
         Save(fx + "Flash/smallFlash1.png", FlashPicture());
    // The adventure's effect holder: explosion, glow and fire profiles (its small flash is the one
    // above).
    for (const vgtest::GeneratedFile& f : vgtest::EffectHolderFiles()) {
        const std::string prefix = "system/programEffects/";
        if (f.name.rfind(prefix, 0) != 0 || f.name.find("/flash/") != std::string::npos) continue;
        ok = ok && Save(fx + f.name.substr(prefix.size()), f.bytes);
    }
    if (!ok) std::fprintf(stderr, "vgdemomaterials: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
