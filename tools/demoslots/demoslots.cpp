// Writes the pictures and sounds of the demo's save, load and settings screens: the message
// window's system-menu button and the menu it opens, the slot screen's frame, panels (empty, with
// data, autosave), page buttons and delete button, the confirmation with its yes and no, the
// settings pages with their slider tracks, knobs, buttons and tabs, and the settings' open and
// close sounds (copies of the demo's chime and tick, which vgdemosound writes first).
//
//   vgdemoslots <data folder>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Box;
using vgdemo::Save;

// A button: a frame with `marks` short bars across its middle (the marks tell the buttons apart).
std::vector<uint8_t> MarkedButton(int w, int h, int marks, uint32_t fill, uint32_t edge) {
    return vgdemo::Picture(w, h, [=](int x, int y) -> uint32_t {
        if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) return edge;
        for (int m = 0; m < marks; ++m) {
            const int left = 14 + m * 14;
            if (x >= left && x < left + 8 && y >= h / 3 && y < h - h / 3) return edge;
        }
        return fill;
    });
}

// A round knob of d pixels.
std::vector<uint8_t> Knob(int d, uint32_t colour) {
    return vgdemo::Picture(d, d, [=](int x, int y) -> uint32_t {
        const double r = d / 2.0, dx = x + 0.5 - r, dy = y + 0.5 - r;
        return dx * dx + dy * dy <= r * r ? colour : 0u;
    });
}

// The whole file at path into bytes; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? !bytes.empty() : false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemoslots <data folder>\n");
        return 2;
    }
    const std::string data = argv[1], dir = data + "/slots/";
    const uint32_t edge = 0xFF8098C8u, light = 0xFFFFFFFFu;
    bool ok = true;
    // A button in its two looks: `name`.png and `name`_over.png (or _lit.png).
    const auto button = [&](const std::string& name, const char* second, int w, int h, int marks,
                            uint32_t fill, uint32_t secondFill, uint32_t rim) {
        ok = ok && Save(dir + name + ".png", MarkedButton(w, h, marks, fill, rim));
        ok = ok && Save(dir + name + second + ".png", MarkedButton(w, h, marks, secondFill, light));
    };
    // The message window's row button and the system menu (base and six buttons).
    button("menu", "_over", 72, 28, 4, 0xC0203050u, 0xE0406090u, edge);
    ok = ok && Save(dir + "sysmenu.png", Box(300, 360, 3, 0xE0101830u, edge));
    for (int marks = 1; marks <= 6; ++marks)
        button("item" + std::to_string(marks), "_over", 220, 40, marks, 0xC0284878u, 0xE04070A8u, edge);
    // The slot screen: its frame, the panels, the page buttons and the delete button.
    ok = ok && Save(dir + "base.png", Box(1280, 720, 4, 0xF0080C18u, edge));
    ok = ok && Save(dir + "empty.png", Box(540, 150, 2, 0xC0181C28u, 0xFF505868u));
    ok = ok && Save(dir + "data.png", Box(540, 150, 2, 0xE0203868u, edge));
    ok = ok && Save(dir + "autosave.png", Box(540, 150, 2, 0xE0205838u, 0xFF80C898u));
    ok = ok && Save(dir + "panel_over.png", Box(540, 150, 2, 0x40FFFFFFu, light));
    ok = ok && Save(dir + "dust.png", Box(28, 28, 2, 0xFFA03030u, light));
    ok = ok && Save(dir + "dust_over.png", Box(28, 28, 2, 0xFFE04040u, light));
    for (int marks = 1; marks <= 3; ++marks)
        button("page" + std::to_string(marks), "_over", 150, 40, marks, 0xC0284878u, 0xE04070A8u, edge);
    // The confirmation: its picture, yes (one mark) and no (two marks).
    ok = ok && Save(dir + "ask.png", Box(400, 160, 3, 0xF0182848u, edge));
    button("yes", "_over", 140, 40, 1, 0xC0285838u, 0xE0408858u, 0xFF80C898u);
    button("no", "_over", 140, 40, 2, 0xC0582828u, 0xE0884040u, 0xFFC88080u);
    // The settings pages: frame, slider track and knob, toggle and tab buttons.
    ok = ok && Save(dir + "config.png", Box(1280, 720, 4, 0xF0101418u, edge));
    ok = ok && Save(dir + "track.png", Box(400, 24, 2, 0xFF303848u, edge));
    ok = ok && Save(dir + "knob.png", Knob(24, 0xFFF0D040u));
    button("on", "_lit", 100, 36, 1, 0xC0284878u, 0xFF4070A8u, edge);
    button("off", "_lit", 100, 36, 2, 0xC0284878u, 0xFF4070A8u, edge);
    button("tab", "_over", 160, 36, 3, 0xC0203050u, 0xE0406090u, edge);
    // The settings' open and close sounds: the demo's tick and chime (tools/demosound).
    std::string tick, chime;
    ok = ok && ReadFile(data + "/se/menu_tick.wav", tick) && ReadFile(data + "/se/chime.wav", chime);
    ok = ok && Save(data + "/Parts/config/open.wav", chime) && Save(data + "/Parts/config/close.wav", tick);
    if (!ok) {
        std::fprintf(stderr, "vgdemoslots: cannot write the files under %s\n", data.c_str());
        return 1;
    }
    return 0;
}
