// Writes the demo menu's pictures and its cursor sound: three buttons (each a normal and a lit
// picture in its own colour), a slider track and knob, the lamp that marks the chosen button and a
// short tick.
//
//   vgdemomenu <data folder>     writes demo\menu\*.png and se\menu_tick.wav there
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/audio_encode.cpp"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Box;
using vgdemo::Save;

// 0xAARRGGBB halfway towards white.
uint32_t Lighter(uint32_t c) {
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = (c >> shift) & 0xFF;
        out |= ((v + 255) / 2) << shift;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemomenu <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string dir = data + "/demo/menu/";
    const uint32_t colours[3] = {0xFF2E6FD0u, 0xFF2EA060u, 0xFFC05030u};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        ok = ok && Save(dir + "button" + n + ".png", Box(200, 48, 3, colours[i], 0xFF101010u));
        ok = ok && Save(dir + "button" + n + "_on.png", Box(200, 48, 3, Lighter(colours[i]), 0xFFFFFFFFu));
    }
    ok = ok && Save(dir + "track.png", Box(200, 24, 2, 0xFF404048u, 0xFF202024u));
    ok = ok && Save(dir + "knob.png", Box(12, 24, 2, 0xFFF0F0F0u, 0xFF808080u));
    ok = ok && Save(dir + "lamp.png", Box(24, 48, 4, 0xFFFFD040u, 0xFF806010u));
    // A 30 ms tick at 2 kHz.
    std::vector<int> tick(22050 * 30 / 1000);
    for (size_t i = 0; i < tick.size(); ++i)
        tick[i] = static_cast<int>(6000.0 * std::sin(6.283185307179586 * 2000.0 * i / 22050.0) *
                                   (1.0 - static_cast<double>(i) / tick.size()));
    ok = ok && Save(data + "/se/menu_tick.wav", audiotest::MakeWav(1, 22050, 16, tick));
    if (!ok) std::fprintf(stderr, "vgdemomenu: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
