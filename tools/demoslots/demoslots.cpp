// Writes the pictures and sounds of the demo's save, load and settings screens: the message
// window's system-menu button and the menu it opens, the slot screen's frame, panels (empty, with
// data, autosave), page buttons and delete button, the confirmation with its yes and no, the
// settings pages with their slider tracks, knobs, buttons and tabs, and the settings' open and
// close sounds.
//
//   vgdemoslots <data folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// A short 16-bit mono PCM tone at 22050 Hz with a falling envelope.
std::string Tone(double hz, double seconds) {
    const int rate = 22050, n = int(rate * seconds);
    std::string wav;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 255);
    };
    const auto u16 = [&](uint32_t v) {
        wav += char(v & 255);
        wav += char((v >> 8) & 255);
    };
    wav += "RIFF";
    u32(uint32_t(36 + n * 2));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(uint32_t(n * 2));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / rate, envelope = 1.0 - double(i) / n;
        u16(uint16_t(int16_t(std::lround(9000.0 * envelope * std::sin(2 * 3.14159265358979 * hz * t)))));
    }
    return wav;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemoslots <data folder>\n");
        return 2;
    }
    const std::string data = argv[1], dir = data + "/slots/";
    const uint32_t edge = 0xFF8098C8u, light = 0xFFFFFFFFu;
    // The message window's row button and the system menu (base and six buttons).
    bool ok = Save(dir + "menu.png", MarkedButton(72, 28, 4, 0xC0203050u, edge));
    ok = ok && Save(dir + "menu_over.png", MarkedButton(72, 28, 4, 0xE0406090u, light));
    ok = ok && Save(dir + "sysmenu.png", Box(300, 360, 3, 0xE0101830u, edge));
    for (int marks = 1; marks <= 6; ++marks) {
        const std::string n = std::to_string(marks);
        ok = ok && Save(dir + "item" + n + ".png", MarkedButton(220, 40, marks, 0xC0284878u, edge));
        ok = ok && Save(dir + "item" + n + "_over.png", MarkedButton(220, 40, marks, 0xE04070A8u, light));
    }
    // The slot screen: its frame, the panels, the page buttons and the delete button.
    ok = ok && Save(dir + "base.png", Box(1280, 720, 4, 0xF0080C18u, edge));
    ok = ok && Save(dir + "empty.png", Box(540, 150, 2, 0xC0181C28u, 0xFF505868u));
    ok = ok && Save(dir + "data.png", Box(540, 150, 2, 0xE0203868u, edge));
    ok = ok && Save(dir + "autosave.png", Box(540, 150, 2, 0xE0205838u, 0xFF80C898u));
    ok = ok && Save(dir + "panel_over.png", Box(540, 150, 2, 0x40FFFFFFu, light));
    ok = ok && Save(dir + "dust.png", Box(28, 28, 2, 0xFFA03030u, light));
    ok = ok && Save(dir + "dust_over.png", Box(28, 28, 2, 0xFFE04040u, light));
    for (int marks = 1; marks <= 3; ++marks) {
        const std::string n = std::to_string(marks);
        ok = ok && Save(dir + "page" + n + ".png", MarkedButton(150, 40, marks, 0xC0284878u, edge));
        ok = ok && Save(dir + "page" + n + "_over.png", MarkedButton(150, 40, marks, 0xE04070A8u, light));
    }
    // The confirmation: its picture, yes (one mark) and no (two marks).
    ok = ok && Save(dir + "ask.png", Box(400, 160, 3, 0xF0182848u, edge));
    ok = ok && Save(dir + "yes.png", MarkedButton(140, 40, 1, 0xC0285838u, 0xFF80C898u));
    ok = ok && Save(dir + "yes_over.png", MarkedButton(140, 40, 1, 0xE0408858u, light));
    ok = ok && Save(dir + "no.png", MarkedButton(140, 40, 2, 0xC0582828u, 0xFFC88080u));
    ok = ok && Save(dir + "no_over.png", MarkedButton(140, 40, 2, 0xE0884040u, light));
    // The settings pages: frame, slider track and knob, toggle and tab buttons.
    ok = ok && Save(dir + "config.png", Box(1280, 720, 4, 0xF0101418u, edge));
    ok = ok && Save(dir + "track.png", Box(400, 24, 2, 0xFF303848u, edge));
    ok = ok && Save(dir + "knob.png", Knob(24, 0xFFF0D040u));
    ok = ok && Save(dir + "on.png", MarkedButton(100, 36, 1, 0xC0284878u, edge));
    ok = ok && Save(dir + "on_lit.png", MarkedButton(100, 36, 1, 0xFF4070A8u, light));
    ok = ok && Save(dir + "off.png", MarkedButton(100, 36, 2, 0xC0284878u, edge));
    ok = ok && Save(dir + "off_lit.png", MarkedButton(100, 36, 2, 0xFF4070A8u, light));
    ok = ok && Save(dir + "tab.png", MarkedButton(160, 36, 3, 0xC0203050u, edge));
    ok = ok && Save(dir + "tab_over.png", MarkedButton(160, 36, 3, 0xE0406090u, light));
    ok = ok && Save(data + "/Parts/config/open.wav", Tone(880.0, 0.08));
    ok = ok && Save(data + "/Parts/config/close.wav", Tone(660.0, 0.08));
    if (!ok) {
        std::fprintf(stderr, "vgdemoslots: cannot write the files under %s\n", data.c_str());
        return 1;
    }
    return 0;
}
