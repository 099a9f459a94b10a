// Writes the demo's movie: a turning colour wheel inside a round mask, as an Ogg Theora clip
// whose right half is the alpha of its left half (shown by a layer with the "(A)" mark).
//
//   vgdemomovie <output.ogv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/support/theora_encode.cpp"
#include "tools/democommon/demo_files.h"

namespace {

constexpr int kSide = 192;
constexpr int kFrames = 60;  // two seconds at 30 frames a second

videotest::Yuv FromRgb(double r, double g, double b) {
    auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
    return {clamp(16 + 65.481 * r + 128.553 * g + 24.966 * b),
            clamp(128 - 37.797 * r - 74.203 * g + 112.0 * b),
            clamp(128 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

videotest::Yuv Pixel(int frame, int x, int y) {
    const double cx = kSide / 2.0, cy = kSide / 2.0;
    if (x >= kSide) {  // the mask: opaque inside the circle, a soft edge
        double d = std::hypot(x - kSide - cx + 0.5, y - cy + 0.5);
        double a = std::clamp((88.0 - d) / 4.0, 0.0, 1.0);
        return FromRgb(a, a, a);
    }
    const double turn = 6.283185307179586 * frame / kFrames;
    double h = std::atan2(y - cy, x - cx) + turn;
    double r = 0.5 + 0.5 * std::cos(h), g = 0.5 + 0.5 * std::cos(h - 2.094),
           b = 0.5 + 0.5 * std::cos(h + 2.094);
    double fade = std::min(1.0, std::hypot(x - cx, y - cy) / 70.0);
    return FromRgb(1 - fade * (1 - r), 1 - fade * (1 - g), 1 - fade * (1 - b));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemomovie <output.ogv>\n");
        return 2;
    }
    std::vector<uint8_t> bytes = videotest::EncodeTheora(2 * kSide, kSide, kFrames, 30, 1, 30, Pixel);
    if (bytes.empty() || !vgdemo::Save(argv[1], bytes)) {
        std::fprintf(stderr, "vgdemomovie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
