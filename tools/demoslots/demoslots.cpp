// Writes the pictures and sounds of the demo's save, load and settings screens: the message
// window's menu button and the system menu it opens (save, load, settings, back to the title, quit,
// close), the save and load screens' frames under their titles 「セーブ」 and 「ロード」, the panels
// (empty, with data, autosave) and their numbers, the page buttons and the delete button, the confirmations
// (each with its question) with their yes and no, the settings' two pages with every slider's name, their
// tracks, knobs, buttons and tabs, and the settings' open and close sounds (copies of the demo's
// chime and tick, which vgdemosound writes first). Every button carries its word. The settings are
// also the option page of the shooting game's front-end, whose screens are in English: they and
// their back button say each word in both languages.
//
//   vgdemoslots <data folder>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"

namespace {

using vgdemo::Box;
using vgdemo::Canvas;
using vgdemo::Save;
using vgdemo::U8;

constexpr uint32_t kEdge = 0xFF8098C8u, kWhite = 0xFFFFFFFFu;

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

// A full-screen frame (a 4-pixel rim over a dark ground) with a title at its top left.
std::vector<uint8_t> TitledFrame(uint32_t ground, const std::string& title) {
    Canvas c(1280, 720);
    c.Clear(ground);
    c.Rect(2, 2, 1276, 716).Colour(kEdge).Stroke(4);
    c.OutlinedText(80, 52, 34, title, kWhite, 0xFF203060u, 3);
    c.Rect(80, 60, 300, 2).Colour(kEdge).Fill();
    return c.Png();
}

// A confirmation: its question over the upper part of a 400 x 160 plate.
std::vector<uint8_t> Question(const std::string& text) {
    Canvas c(400, 160);
    vgdemo::Panel(c, 0, 0, 400, 160, 0xF0203458u, 0xF0142240u, kEdge, 10, 3);
    c.CentredText(0, 10, 400, 70, 24, text, kWhite);
    return c.Png();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemoslots <data folder>\n");
        return 2;
    }
    const std::string data = argv[1], dir = data + "/slots/";
    bool ok = true;
    // A button in its two looks: `name`.png and `name` + `second`.png, its word on both.
    const auto button = [&](const std::string& name, const char* second, int w, int h,
                            const std::string& word, double size) {
        ok = ok && Save(dir + name + ".png", vgdemo::LabelButton(w, h, word, vgdemo::RestLook(size)));
        ok = ok &&
             Save(dir + name + second + ".png", vgdemo::LabelButton(w, h, word, vgdemo::PointedLook(size)));
    };
    // The message window's menu button and the system menu (its plate and six buttons).
    button("menu", "_over", 72, 28, U8(u8"メニュー"), 14);
    // Opaque: the characters standing behind it do not show through the menu.
    ok = ok && Save(dir + "sysmenu.png", Box(300, 360, 3, 0xFF101830u, kEdge));
    const char8_t* items[] = {u8"セーブ", u8"ロード",     u8"せってい",
                              u8"とじる", u8"タイトルへ", u8"ゲームを終わる"};
    for (int i = 0; i < 6; ++i) button("item" + std::to_string(i + 1), "_over", 220, 40, U8(items[i]), 20);
    // The save and load screens: their titled frames, the panels, the page buttons and the delete
    // button.
    ok = ok && Save(dir + "base_save.png", TitledFrame(0xF0080C18u, U8(u8"セーブ")));
    ok = ok && Save(dir + "base_load.png", TitledFrame(0xF0080C18u, U8(u8"ロード")));
    ok = ok && Save(dir + "empty.png", Box(540, 150, 2, 0xC0181C28u, 0xFF505868u));
    ok = ok && Save(dir + "data.png", Box(540, 150, 2, 0xE0203868u, kEdge));
    ok = ok && Save(dir + "autosave.png", Box(540, 150, 2, 0xE0205838u, 0xFF80C898u));
    ok = ok && Save(dir + "panel_over.png", Box(540, 150, 2, 0x40FFFFFFu, kWhite));
    ok = ok && Save(dir + "dust.png", Box(28, 28, 2, 0xFFA03030u, kWhite));
    ok = ok && Save(dir + "dust_over.png", Box(28, 28, 2, 0xFFE04040u, kWhite));
    // Each panel's number, right-aligned in 110 x 22 at the panel's top right (eight pages of six
    // hold 48 slots; the last is the autosave, which says so).
    for (int n = 1; n <= 48; ++n) {
        Canvas c(110, 22);
        char number[16];
        std::snprintf(number, sizeof number, "No.%02d", n);
        const std::string word = (n == 48 ? U8(u8"オート ") : std::string()) + number;
        c.Text(108, 18, 16, word, 0xFFC0D0F0u, vgdemo::Align::Right);
        char name[32];
        std::snprintf(name, sizeof name, "no%02d.png", n);
        ok = ok && Save(dir + name, c.Png());
    }
    button("page1", "_over", 150, 40, U8(u8"◀ まえ"), 20);
    button("page2", "_over", 150, 40, U8(u8"つぎ ▶"), 20);
    button("page3", "_over", 150, 40, U8(u8"もどる BACK"), 20);
    // The confirmations, each with its question, and their yes and no.
    ok = ok && Save(dir + "ask_save.png", Question(U8(u8"ここにセーブしますか？")));
    ok = ok && Save(dir + "ask_overwrite.png", Question(U8(u8"上書きしてセーブしますか？")));
    ok = ok && Save(dir + "ask_load.png", Question(U8(u8"このデータをロードしますか？")));
    ok = ok && Save(dir + "ask_delete.png", Question(U8(u8"このデータを消しますか？")));
    button("yes", "_over", 140, 40, U8(u8"はい"), 20);
    button("no", "_over", 140, 40, U8(u8"いいえ"), 20);
    // The settings' two pages: their frames with each row's name, the slider track and knob, the
    // toggles, the font button and the tabs.
    const uint32_t settingsGround = 0xF0101418u;
    for (int sound = 0; sound < 2; ++sound) {
        Canvas c(1280, 720);
        c.Clear(settingsGround);
        c.Rect(2, 2, 1276, 716).Colour(kEdge).Stroke(4);
        // How the page closes, left of the back button and above the band the shooting front-end's
        // option screen scrolls along the bottom of the page.
        c.OutlinedText(640, 640, 18, U8(u8"右クリックか「もどる」で閉じます　Right-click or BACK closes"), 0xFFA0B0D0u,
                       0xFF101418u, 2, vgdemo::Align::Centre);
        // The page's own tab, lit, where the other page's tab button is not.
        const double tabX = sound ? 300 : 100;
        vgdemo::Panel(c, tabX, 40, 160, 36, 0xF04A70B0u, 0xF0305088u, 0xFFFFF0B0u, 8, 3);
        c.CentredText(tabX, 40, 160, 36, 16, sound ? U8(u8"音量 VOLUME") : U8(u8"文字と演出 TEXT"), 0xFFFFE890u);
        // Each row's name, its English under it.
        const auto name = [&](double y, const char8_t* text, const char* english) {
            c.Text(280, y + 20, 22, U8(text), kWhite, vgdemo::Align::Right);
            c.Text(280, y + 38, 14, english, 0xFFA0B0D0u, vgdemo::Align::Right);
        };
        if (sound) {
            name(150, u8"音楽", "MUSIC");
            name(230, u8"効果音", "SOUNDS");
            name(310, u8"声", "VOICES");
            name(390, u8"全体", "ALL");
        } else {
            name(150, u8"文字の速さ", "TEXT SPEED");
            name(280, u8"オートの速さ", "AUTO SPEED");
            name(360, u8"演出", "EFFECTS");
            name(436, u8"書体", "FONT");
        }
        ok = ok && Save(dir + (sound ? "config_sound.png" : "config_main.png"), c.Png());
    }
    ok = ok && Save(dir + "track.png", Box(400, 24, 2, 0xFF303848u, kEdge));
    ok = ok && Save(dir + "knob.png", Knob(24, 0xFFF0D040u));
    button("on", "_lit", 100, 36, U8(u8"あり ON"), 16);
    button("off", "_lit", 100, 36, U8(u8"なし OFF"), 16);
    button("font", "_lit", 100, 36, U8(u8"かえる NEXT"), 14);
    button("tab_main", "_over", 160, 36, U8(u8"文字と演出 TEXT"), 16);
    button("tab_sound", "_over", 160, 36, U8(u8"音量 VOLUME"), 16);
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
