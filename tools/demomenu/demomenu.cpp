// Writes the sound of the demo's menus and buttons: a short tick.
//
//   vgdemomenu <data folder>     writes se\menu_tick.wav there
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/audio_encode.cpp"
#include "tools/democommon/demo_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemomenu <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    // A 30 ms tick at 2 kHz.
    std::vector<int> tick(22050 * 30 / 1000);
    for (size_t i = 0; i < tick.size(); ++i)
        tick[i] = static_cast<int>(6000.0 * std::sin(6.283185307179586 * 2000.0 * i / 22050.0) *
                                   (1.0 - static_cast<double>(i) / tick.size()));
    const bool ok = vgdemo::Save(data + "/se/menu_tick.wav", audiotest::MakeWav(1, 22050, 16, tick));
    if (!ok) std::fprintf(stderr, "vgdemomenu: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
