// Writes the pictures of the demo's story pages: the message window's frame (dark enough for white
// text over the brightest scene), the name plate, the page prompt, the skip, auto and backlog
// buttons (each with its word, in two looks) with their lit marks, the backlog's base (titled,
// saying how it closes), its close button (in two looks) and its voice button.
//
//   vgdemostory <data folder>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"

namespace {

using vgdemo::Box;
using vgdemo::Picture;
using vgdemo::Save;
using vgdemo::U8;

// A downward triangle (the "next page" prompt).
std::vector<uint8_t> Prompt(int size, uint32_t colour) {
    return Picture(size, size, [=](int x, int y) -> uint32_t {
        const int half = size / 2;
        const int row = y - size / 4;
        if (row < 0 || row > half) return 0;
        return (x >= row && x < size - row) ? colour : 0u;
    });
}

// The voice button in front of a backlog line: a small speaker.
std::vector<uint8_t> Speaker() {
    vgdemo::Canvas c(18, 18);
    c.Colour(0xFF40A060u).RoundRect(0.5, 0.5, 17, 17, 3).Fill();
    c.Colour(0xFFFFFFFFu).Poly({4, 7, 7, 7, 11, 3, 11, 15, 7, 11, 4, 11}).Fill();
    c.Colour(0xFFFFFFFFu).Rect(13, 6, 1.5, 6).Fill();
    return c.Png();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemostory <data folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/story/";
    bool ok = Save(dir + "window.png", Box(600, 240, 3, 0xFA102040u, 0xFFA0B8E0u));
    ok = ok && Save(dir + "plate.png", Box(220, 40, 2, 0xE0284878u, 0xFFA0B8E0u));
    ok = ok && Save(dir + "prompt.png", Prompt(24, 0xFFF0F0FFu));
    const struct {
        const char* name;
        const char8_t* word;
    } buttons[] = {{"skip", u8"スキップ"}, {"auto", u8"オート"}, {"log", u8"ログ"}};
    for (const auto& b : buttons) {
        ok = ok && Save(dir + b.name + ".png", vgdemo::LabelButton(72, 28, U8(b.word), vgdemo::RestLook(14)));
        ok = ok && Save(dir + b.name + "_over.png",
                        vgdemo::LabelButton(72, 28, U8(b.word), vgdemo::PointedLook(14)));
    }
    ok = ok && Save(dir + "lit.png", Box(72, 6, 1, 0xFFF0D040u, 0xFF806020u));
    {
        // The backlog's base, titled, and saying how it closes under the lines (which end at y 640).
        vgdemo::Canvas base(1280, 720);
        base.Clear(0xFF8098C8u);
        cairo_set_operator(base.Cr(), CAIRO_OPERATOR_SOURCE);
        base.Rect(4, 4, 1272, 712).Colour(0xE0080818u).Fill();
        cairo_set_operator(base.Cr(), CAIRO_OPERATOR_OVER);
        base.Text(120, 52, 24, U8(u8"これまでの会話"), 0xFFC0D0F0u);
        base.Text(640, 688, 20, U8(u8"「とじる」・右クリック・X で閉じる　／　左の印で声をもう一度"),
                  0xFFA0B0D0u, vgdemo::Align::Centre);
        ok = ok && Save(dir + "backlog.png", base.Png());
    }
    // Its close button, top right above the scroll bar (system.xml places it at (1100, 24)).
    ok =
        ok && Save(dir + "log_close.png", vgdemo::LabelButton(112, 36, U8(u8"とじる"), vgdemo::RestLook(18)));
    ok = ok && Save(dir + "log_close_over.png",
                    vgdemo::LabelButton(112, 36, U8(u8"とじる"), vgdemo::PointedLook(18)));
    ok = ok && Save(dir + "voice.png", Speaker());
    if (!ok) {
        std::fprintf(stderr, "vgdemostory: cannot write the pictures under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
