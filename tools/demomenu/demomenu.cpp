// Writes the demo's menus that are not the story's own screens: the sound of its menus and
// buttons (a short tick), the top menu bar (its bar, eight labelled buttons in two looks, the
// on-mark, the auto and dramatic indicators, the volume slider) and the extras menu (its ground
// under the heading 「おまけ」, five labelled buttons in two looks and its screens' way back to it,
// the page arrows, the staff roll's heading, and the card each won medal opens: the medal, its
// name and how it was won).
//
//   vgdemomenu <data folder>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/audio_encode.cpp"
#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"

namespace {

using vgdemo::Canvas;
using vgdemo::Save;
using vgdemo::U8;

// A flat button (one fill, so the pictures' colours can be counted) with its word centred.
std::vector<uint8_t> FlatButton(int w, int h, const std::string& word, uint32_t fill, uint32_t rim,
                                uint32_t ink, double size, double radius) {
    vgdemo::ButtonLook look{fill, fill, rim, ink, size, 2, radius};
    return vgdemo::LabelButton(w, h, word, look);
}

// A triangle pointing right (or left) in a 60 x 60 picture.
std::vector<uint8_t> Arrow(bool right, uint32_t colour) {
    Canvas c(60, 60);
    if (right)
        c.Poly({10, 8, 50, 30, 10, 52});
    else
        c.Poly({50, 8, 10, 30, 50, 52});
    c.Colour(colour).Fill();
    return c.Png();
}

bool MenuBar(const std::string& dir) {
    const uint32_t bar = 0xFF283848u, button = 0xFF4060A0u, pointed = 0xFF6090E0u, ink = 0xFFF0F0F0u;
    const uint32_t mark = 0xFFF0C828u, indicator = 0xFFE0A030u;
    Canvas b(960, 40);
    b.Clear(bar);
    b.Rect(0, 38, 960, 2).Colour(0xFFC8C8DCu).Fill();
    bool ok = Save(dir + "bar.png", b.Png());
    const struct {
        const char* name;
        const char8_t* word;
    } buttons[] = {{"qs", u8"Qセーブ"}, {"ql", u8"Qロード"}, {"auto", u8"オート"}, {"skip", u8"スキップ"},
                   {"drm", u8"演出"},   {"log", u8"ログ"},   {"vol", u8"音量"},    {"alfa", u8"窓の濃さ"}};
    for (const auto& bt : buttons) {
        ok = ok && Save(dir + bt.name + ".png", FlatButton(72, 28, U8(bt.word), button, button, ink, 14, 4));
        ok = ok && Save(dir + bt.name + "_on.png",
                        FlatButton(72, 28, U8(bt.word), pointed, 0xFFFFFFFFu, ink, 14, 4));
    }
    // The on-mark: a frame around the button while the mode is on.
    Canvas m(72, 28);
    m.Rect(1.5, 1.5, 69, 25).Colour(mark).Stroke(3);
    ok = ok && Save(dir + "mark.png", m.Png());
    ok = ok &&
         Save(dir + "auto_info.png", FlatButton(96, 28, U8(u8"オート中"), indicator, indicator, bar, 15, 4));
    ok = ok && Save(dir + "dramatic_info.png",
                    FlatButton(96, 28, U8(u8"演出あり"), indicator, indicator, bar, 15, 4));
    // The vertical slider: track, knob and the filled part.
    ok = ok && Save(dir + "track.png", vgdemo::Box(24, 120, 0, 0xFF182028u, 0xFF182028u));
    ok = ok && Save(dir + "fill.png", vgdemo::Box(24, 120, 0, 0xFF6090E0u, 0xFF6090E0u));
    ok = ok && Save(dir + "knob.png", vgdemo::Box(24, 10, 0, 0xFFF0F0F0u, 0xFFF0F0F0u));
    return ok;
}

// The card a won medal opens in the extras' medal screen, drawn whole-screen (the viewer puts the
// picture at the top-left corner): the medal between its two colours, its name, how it was won,
// and how to close the card.
std::vector<uint8_t> MedalCard(const std::string& name, const std::string& line1, const std::string& line2,
                               uint32_t left, uint32_t right) {
    Canvas c(1280, 720);
    c.Clear(0xE0080C18u);
    vgdemo::Panel(c, 240, 150, 800, 420, 0xFF283C70u, 0xFF18224Au, 0xFFE6C850u, 18, 4);
    const double cx = 420, cy = 340, r = 110;
    c.Circle(cx, cy, r + 8).Colour(0xFF806020u).Fill();
    cairo_save(c.Cr());
    c.Circle(cx, cy, r);
    cairo_clip(c.Cr());
    c.Rect(cx - r, cy - r, r, 2 * r).Colour(left).Fill();
    c.Rect(cx, cy - r, r, 2 * r).Colour(right).Fill();
    cairo_restore(c.Cr());
    c.Star(cx, cy, 62, 26, 5).Colour(0xFFFFF4C0u).FillKeep();
    c.Colour(0xFF806020u).Stroke(3);
    c.Text(580, 300, 46, name, 0xFFFFE080u);
    c.Text(580, 370, 26, line1, 0xFFF4F4F8u);
    c.Text(580, 410, 26, line2, 0xFFF4F4F8u);
    c.Text(640, 530, 20, U8(u8"クリック・決定でとじる"), 0xFFB8C4E0u, vgdemo::Align::Centre);
    return c.Png();
}

bool Extras(const std::string& dir) {
    const uint32_t ground = 0xFF181C38u, fill = 0xFF3C5AA0u, lit = 0xFFE6AA3Cu, ink = 0xFFFAFAFAu;
    Canvas menu(1280, 720);
    menu.Clear(ground);
    menu.OutlinedText(1130, 80, 40, U8(u8"おまけ"), ink, 0xFF0C1020u, 3, vgdemo::Align::Centre);
    bool ok = Save(dir + "menu.png", menu.Png());
    const struct {
        const char* name;
        const char8_t* word;
    } buttons[] = {{"gallery", u8"ギャラリー"},
                   {"scenes", u8"回想"},
                   {"medals", u8"メダル"},
                   {"credits", u8"スタッフロール"},
                   {"back", u8"タイトルへもどる"},
                   {"menu_back", u8"おまけへもどる"}};
    for (const auto& bt : buttons) {
        ok = ok &&
             Save(dir + bt.name + ".png", FlatButton(220, 64, U8(bt.word), fill, 0xFF14141Eu, ink, 24, 8));
        ok = ok &&
             Save(dir + bt.name + "_on.png", FlatButton(220, 64, U8(bt.word), lit, 0xFFFFFFFFu, ink, 24, 8));
    }
    ok = ok && Save(dir + "next.png", Arrow(true, lit));
    ok = ok && Save(dir + "prev.png", Arrow(false, lit));
    // The staff roll's heading rolls over the museum's light walls: the orange words stand on a
    // dark plate of their own, outlined, so that they read on any scene under them.
    Canvas heading(400, 80);
    heading.RoundRect(2, 2, 396, 76, 14).Colour(0xD8101830u).Fill();
    heading.OutlinedText(200, 58, 48, U8(u8"風見町の七日間"), lit, 0xFF0C1020u, 3, vgdemo::Align::Centre);
    ok = ok && Save(dir + "credits_title.png", heading.Png());
    ok = ok && Save(dir + "medal00_large.png",
                    MedalCard(U8(u8"はじめての選択"), U8(u8"祭りの屋台で、おばあちゃんへの"),
                              U8(u8"おみやげのリボンを選んだ。"), 0xFFF0D040u, 0xFFE08020u));
    ok = ok && Save(dir + "medal01_large.png",
                    MedalCard(U8(u8"展示の完成"), U8(u8"ツバメ号の説明文を書き上げて、"),
                              U8(u8"祭りの夜の展示に間に合わせた。"), 0xFF90D0F0u, 0xFF4080C8u));
    return ok;
}

}  // namespace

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
    bool ok = vgdemo::Save(data + "/se/menu_tick.wav", audiotest::MakeWav(1, 22050, 16, tick));
    ok = ok && MenuBar(data + "/demo/menubar/");
    ok = ok && Extras(data + "/demo/extras/");
    if (!ok) std::fprintf(stderr, "vgdemomenu: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
