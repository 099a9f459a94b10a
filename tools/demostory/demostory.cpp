// Writes the pictures of the demo's story pages: the message window's frame, the name plate, the
// page prompt, the skip, auto and backlog buttons with their lit marks, the backlog's base and its
// voice button.
//
//   vgdemostory <data folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Box;
using vgdemo::Picture;
using vgdemo::Save;

// A downward triangle (the "next page" prompt).
std::vector<uint8_t> Prompt(int size, uint32_t colour) {
    return Picture(size, size, [=](int x, int y) -> uint32_t {
        const int half = size / 2;
        const int row = y - size / 4;
        if (row < 0 || row > half) return 0;
        return (x >= row && x < size - row) ? colour : 0u;
    });
}

// A button of the window's row: a frame with a bar that marks it (the marks tell the buttons apart:
// one, two or three bars).
std::vector<uint8_t> RowButton(int bars, uint32_t fill, uint32_t edge) {
    const int w = 72, h = 28;
    return Picture(w, h, [=](int x, int y) -> uint32_t {
        if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) return edge;
        for (int b = 0; b < bars; ++b) {
            const int left = 18 + b * 14;
            if (x >= left && x < left + 8 && y >= 8 && y < h - 8) return edge;
        }
        return fill;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemostory <data folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/story/";
    bool ok = Save(dir + "window.png", Box(600, 240, 3, 0xC0102040u, 0xFFA0B8E0u));
    ok = ok && Save(dir + "plate.png", Box(220, 40, 2, 0xE0284878u, 0xFFA0B8E0u));
    ok = ok && Save(dir + "prompt.png", Prompt(24, 0xFFF0F0FFu));
    const struct {
        const char* name;
        int bars;
    } buttons[] = {{"skip", 1}, {"auto", 2}, {"log", 3}};
    for (const auto& b : buttons) {
        ok = ok && Save(dir + b.name + ".png", RowButton(b.bars, 0xC0203050u, 0xFF8098C8u));
        ok = ok && Save(dir + b.name + "_over.png", RowButton(b.bars, 0xE0406090u, 0xFFFFFFFFu));
    }
    ok = ok && Save(dir + "lit.png", Box(72, 6, 1, 0xFFF0D040u, 0xFF806020u));
    ok = ok && Save(dir + "backlog.png", Box(1280, 720, 4, 0xE0080818u, 0xFF8098C8u));
    ok = ok && Save(dir + "voice.png", Box(18, 18, 2, 0xFF40A060u, 0xFFFFFFFFu));
    if (!ok) {
        std::fprintf(stderr, "vgdemostory: cannot write the pictures under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
