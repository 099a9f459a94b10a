// Writes the demo's pictures of the shooting front-end over the sample placeholders: the title
// picture (the game's name in block letters over a night sky), the start prompt, the labelled
// buttons of the title's three menus, the medal gallery's window, its empty cell and the medals
// (a coloured disc each), the option screen's information band, the notice shown first, a
// two-second opening movie (the name rising into place) and the characters' prologues. Folders
// the data already has under another case are reused, so no two folders differ only in case.
//
//   vgdemofrontend <data folder>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/medals/medals.h"
#include "frontend/title/title.h"
#include "tests/support/ssad_writer.h"
#include "tests/support/theora_encode.cpp"
#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Picture;
using vgdemo::Save;

// 5 x 7 block letters, one string a row, '#' lit.
struct Glyph {
    char c;
    const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};

// Whether pixel (x, y) of a text drawn at cell size `cell` from (0, 0) is lit.
bool Lit(const std::string& text, int cell, int x, int y) {
    const int gx = x / cell, gy = y / cell;
    if (gy < 0 || gy >= 7 || x < 0) return false;
    const int index = gx / 6, column = gx % 6;
    if (index >= int(text.size()) || column == 5) return false;
    for (const Glyph& g : kGlyphs)
        if (g.c == text[size_t(index)]) return g.rows[gy][column] == '#';
    return false;
}

int TextWidth(const std::string& text, int cell) {
    return (int(text.size()) * 6 - 1) * cell;
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto channel = [&](int shift) {
        const double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return uint32_t(std::lround(v)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// The data folder's path of a data name in lower case, reusing the case of folders that already
// exist.
std::string DiskPath(const std::string& dir, std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return vgdemo::OnDisk(dir, name);
}

// The title's scene: the name (its top at `top`) and its rule over a night sky with fixed stars.
uint32_t TitleScene(int x, int y, int top, bool stars = true) {
    const int cell = 12, w = TextWidth("VESTRIGAL", cell), left = (1024 - w) / 2;
    if (Lit("VESTRIGAL", cell, x - left, y - top)) return 0xFFF0D070u;
    if (y >= top + 7 * cell + 16 && y < top + 7 * cell + 20 && x >= left && x < left + w) return 0xFFA0B8E0u;
    const uint32_t h = uint32_t(x * 73856093u) ^ uint32_t(y * 19349663u);
    if (stars && h % 997 == 0) return 0xFFFFFFFFu;
    return Mix(0xFF060A24u, 0xFF2A3670u, y / 575.0);
}

std::vector<uint8_t> TitlePicture() {
    return Picture(1024, 576, [](int x, int y) { return TitleScene(x, y, 120); });
}

// A colour 0xAARRGGBB as the movie encoder takes it (video-range YCbCr).
videotest::Yuv ToYuv(uint32_t c) {
    const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
    auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
    return videotest::Yuv{clamp(16 + 65.481 * r + 128.553 * g + 24.966 * b),
                          clamp(128 - 37.797 * r - 74.203 * g + 112.0 * b),
                          clamp(128 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

// Sixty frames at 30 a second: the name rises to its place over the sky.
std::vector<uint8_t> OpeningMovie() {
    constexpr int kFrames = 60;
    return videotest::EncodeTheora(1024, 576, kFrames, 30, 1, 30, [](int frame, int x, int y) {
        const double t = double(frame) / (kFrames - 1);
        const int top = 120 + int(std::lround(200 * (1 - t) * (1 - t)));
        return ToYuv(TitleScene(x, y, top, false));
    });
}

// A prologue: "PROLOGUE" over a sky from `low` (bottom) to `high` (top), with the character's
// craft (a bar in `craft`) crossing it from left to right in three seconds.
std::vector<uint8_t> PrologueMovie(uint32_t high, uint32_t low, uint32_t craft) {
    constexpr int kFrames = 90;
    const std::string text = "PROLOGUE";
    const int cell = 8, left = (1024 - TextWidth(text, cell)) / 2;
    return videotest::EncodeTheora(1024, 576, kFrames, 30, 1, 30, [&](int frame, int x, int y) {
        const int craftX = -96 + (1024 + 96) * frame / (kFrames - 1);
        if (x >= craftX && x < craftX + 96 && y >= 360 && y < 384) return ToYuv(craft);
        if (Lit(text, cell, x - left, y - 160)) return ToYuv(0xFFF0F0F0u);
        return ToYuv(Mix(high, low, y / 575.0));
    });
}

// The still behind a prologue told in the story's own words: its title over a sky.
std::vector<uint8_t> ProloguePicture(const std::string& title, uint32_t high, uint32_t low) {
    const int cell = 8, left = (1024 - TextWidth(title, cell)) / 2;
    return Picture(1024, 576, [&](int x, int y) {
        return Lit(title, cell, x - left, y - 120) ? 0xFFF0F0F0u : Mix(high, low, y / 575.0);
    });
}

// A button of a menu: a rounded bar with its label; `over` lights it.
std::vector<uint8_t> Button(const std::string& label, bool over) {
    const int w = 240, h = 32, cell = 3, tx = 14, ty = (h - 7 * cell) / 2;
    return Picture(w, h, [&](int x, int y) -> uint32_t {
        const bool corner = (x < 4 || x >= w - 4) && (y < 4 || y >= h - 4) &&
                            std::hypot(x < 4 ? 4 - x : x - (w - 5), y < 4 ? 4 - y : y - (h - 5)) > 4.0;
        if (corner) return 0;
        if (Lit(label, cell, x - tx, y - ty)) return over ? 0xFF202020u : 0xFFF0F0F0u;
        if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) return over ? 0xFFFFFFFFu : 0xFF8090C0u;
        return over ? 0xFFF0C040u : 0xC0203060u;
    });
}

std::vector<uint8_t> Label(const std::string& text, int cell, uint32_t colour) {
    const int w = TextWidth(text, cell) + 8, h = 7 * cell + 8;
    return Picture(w, h, [&](int x, int y) { return Lit(text, cell, x - 4, y - 4) ? colour : 0u; });
}

// A medal: a disc in the medal's own colour with a rim; the empty cell a grey ring.
std::vector<uint8_t> Medal(int n, bool empty) {
    const double hue = n * 0.61803398875;
    const auto wave = [&](double phase) { return uint32_t(127 + 120 * std::sin(6.2831853 * (hue + phase))); };
    const uint32_t fill = 0xFF000000u | (wave(0.0) << 16) | (wave(0.33) << 8) | wave(0.67);
    return Picture(56, 56, [&](int x, int y) -> uint32_t {
        const double d = std::hypot(x - 27.5, y - 27.5);
        if (d > 27.5) return 0;
        if (empty) return d > 23.5 ? 0xFF707070u : 0x60303030u;
        if (d > 24.5) return 0xFFE0C060u;
        return Mix(fill, 0xFFFFFFFFu, std::max(0.0, 0.5 - d / 40.0));
    });
}

// A play movie of the title's attract cycle: `seconds` of a stage flown through, drawn frame by
// frame with Cairo (sky, scrolling hills, the ship weaving between scouts and their shots) under
// the stage's name.
std::vector<uint8_t> AttractMovie(const std::string& caption, uint32_t high, uint32_t low, uint32_t hills) {
    constexpr int kFrames = 60, kW = 1024, kH = 576;
    std::vector<uint32_t> pixels;
    int drawn = -1;
    auto draw = [&](int frame) {
        vgdemo::Canvas c(kW, kH);
        c.Linear(0, 0, 0, kH, {{0, high}, {1, low}}).Rect(0, 0, kW, kH).Fill();
        const double scroll = frame * 12.0;
        cairo_t* cr = c.Cr();
        cairo_move_to(cr, 0, kH);
        for (int x = 0; x <= kW; x += 16)
            cairo_line_to(
                cr, x, kH * 0.78 + 40 * std::sin((x + scroll) / 130.0) + 14 * std::sin((x + scroll) / 37.0));
        cairo_line_to(cr, kW, kH);
        cairo_close_path(cr);
        c.Colour(hills).Fill();
        const double shipY = 288 + 60 * std::sin(frame / 9.0);
        for (int i = 0; i < 4; ++i) {
            const double ex = 1100 - frame * 10.0 - i * 140, ey = 160 + 90 * i;
            c.Colour(0xFF70C050).Ellipse(ex, ey, 22, 14).Fill();
            c.Colour(0xFFFF4060).Circle(ex - 4, ey, 5).Fill();
            for (int k = 1; k <= 3; ++k) {
                c.Glow(ex - k * 40.0 - frame * 3 % 40, ey + (shipY - ey) * k / 8.0, 7, 0xFFFF5050);
                c.Colour(0xFFFFFFFF)
                    .Circle(ex - k * 40.0 - frame * 3 % 40, ey + (shipY - ey) * k / 8.0, 3)
                    .Fill();
            }
        }
        for (int k = 0; k < 6; ++k)
            c.Colour(0xFF80E0FF).RoundRect(260 + k * 110 + frame * 8 % 110, shipY - 3, 40, 6, 3).Fill();
        c.Linear(0, shipY - 10, 0, shipY + 10, {{0, 0xFFFF8080}, {1, 0xFFC03030}});
        c.Poly({150, shipY - 8, 230, shipY, 150, shipY + 8, 130, shipY + 20, 140, shipY, 130, shipY - 20})
            .Fill();
        c.Glow(126, shipY, 12, 0xFFFFC060);
        c.OutlinedText(kW / 2.0, 80, 44, caption, 0xFFFFFFFF, 0xFF101830, 3, vgdemo::Align::Centre);
        c.OutlinedText(kW / 2.0, 540, 22, "PRESS Z", 0xFFFFE060, 0xFF101830, 2, vgdemo::Align::Centre);
        pixels = c.Pixels();
        drawn = frame;
    };
    return videotest::EncodeTheora(kW, kH, kFrames, 30, 1, 30, [&](int frame, int x, int y) {
        if (frame != drawn) draw(frame);
        return ToYuv(pixels[static_cast<size_t>(y) * kW + x]);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemofrontend <data folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ok = Save(DiskPath(dir, name), bytes) && ok;
    };
    using tolvimar::CTitle;
    put(CTitle::kPictureFile, TitlePicture());
    // The start prompt: the picture of the title sprite's profile, and its motion drawing all of
    // it centred on the sprite's place.
    const std::vector<uint8_t> prompt = Label("PRESS Z", 4, 0xFFFFFFFFu);
    const int promptW = TextWidth("PRESS Z", 4) + 8, promptH = 7 * 4 + 8;
    put("system\\Title\\title2_pic.png", prompt);
    vgtest::SsadWriter motion(vgtest::SsadWriter::Header{204800, 60, 0, 3u, 30, 1000});
    motion.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    motion.Part(0)
        .Ids(0, -1, 0)
        .Name("body")
        .Area(0, 0, promptW, promptH)
        .Origin(promptW / 2, promptH / 2)
        .Flags("HIDE", {{0, 0}});
    motion.Values("PRIO", {{0, 0}});
    const std::string ssad = motion.bytes();
    put("system\\Title\\title2.ssad", std::vector<uint8_t>(ssad.begin(), ssad.end()));
    // The profile: both motions (the title's and the prompt's) show the prompt.
    const std::string profile =
        "[Source]\r\nlist_max=1\r\n1=.\\title2_pic.png\r\n[Motion]\r\nlist_max=2\r\n"
        "1=.\\title2.ssad\r\n2=.\\title2.ssad\r\n";
    put("system\\Title\\title2.ssf", std::vector<uint8_t>(profile.begin(), profile.end()));
    std::error_code gone;  // the sample's second motion file, which this profile does not name
    std::filesystem::remove(DiskPath(dir, "system\\Title\\title2_1.ssad"), gone);
    const struct {
        const CTitle::MenuButton* table;
        int count;
        const char* labels[5];
    } menus[] = {
        {CTitle::kMainMenuButtons,
         CTitle::kMainButtons,
         {"NORMAL MODE", "EX MODE", "EXTRA", "BONUS", "EXIT"}},
        {CTitle::kExtraMenuButtons, CTitle::kExtraButtons, {"STAGE SELECT", "RANKING", "MEDALS", "OPTION"}},
        {CTitle::kBonusMenuButtons, CTitle::kBonusButtons, {"TUTORIAL", "PICTURES", "SCENES", "GOHAN"}},
    };
    for (const auto& m : menus)
        for (int i = 0; i < m.count; ++i) {
            put(std::string(CTitle::kButtonFolder) + m.table[i].normal, Button(m.labels[i], false));
            put(std::string(CTitle::kButtonFolder) + m.table[i].over, Button(m.labels[i], true));
        }
    for (int n = 0; n < kMedalTableSize; ++n) {
        const tolvimar::MedalPictures& p = tolvimar::MedalPicturesOf(n);
        put(p.medal, Medal(n, false));
        put(p.hint, Label("NOT YET WON", 3, 0xFFA0A0A0u));
        put(p.text, Label("WON", 3, 0xFFF0D070u));
    }
    put("system\\medalholder\\medal_empty.png", Medal(0, true));
    put("System\\MedalHolder\\window.png", Picture(994, 420, [](int x, int y) -> uint32_t {
            return x < 2 || y < 2 || x >= 992 || y >= 418 ? 0xFF8090C0u : 0x90101830u;
        }));
    put("System\\Option\\menu.png", Label("OPTION", 3, 0xFFFFFFFFu));
    // The notice: a line in the middle of a black screen.
    const std::string notice = "A VESTRIGAL DEMO";
    const int noticeLeft = (1024 - TextWidth(notice, 5)) / 2;
    put("system\\TEROP01.PNG", Picture(1024, 576, [&](int x, int y) {
            return Lit(notice, 5, x - noticeLeft, y - 270) ? 0xFFE0E0E0u : 0xFF000000u;
        }));
    put("movie\\opening.ogv", OpeningMovie());
    // The rest of the title's attract cycle: the hard opening and one play movie a stage.
    put(CTitle::kHardcoreMovie, AttractMovie("HARD MODE", 0xFF200818u, 0xFF803048u, 0xFF401020u));
    const char* const stageNames[9] = {"STAGE 1", "STAGE 2", "STAGE 3",  "STAGE 4",   "STAGE 5",
                                       "STAGE 6", "STAGE 7", "EX STAGE", "HELL STAGE"};
    for (int i = 0; i < 9; ++i) {
        const uint32_t shade = uint32_t(i * 18);
        put(CTitle::kStageMovies[i], AttractMovie(stageNames[i], 0xFF1C3C78u + (shade << 16),
                                                  0xFF88B8E8u - shade, 0xFF3C7038u + (shade << 8)));
    }
    // The prologues of the four characters: movies for the first two, stills behind the scenario's
    // labels (scenario\\prologue.txt) for the other two.
    put("movie\\prologue_tolv.ogv", PrologueMovie(0xFF101838u, 0xFF5878B0u, 0xFFE06040u));
    put("movie\\prologue_pelz.ogv", PrologueMovie(0xFF281030u, 0xFFC08058u, 0xFF40A0E0u));
    put("demo\\prologue\\qsra.png", ProloguePicture("PROLOGUE", 0xFF102030u, 0xFF70A070u));
    put("demo\\prologue\\dark.png", ProloguePicture("PROLOGUE", 0xFF080808u, 0xFF402848u));
    if (!ok) std::fprintf(stderr, "vgdemofrontend: some files could not be written under %s\n", argv[1]);
    return ok ? 0 : 1;
}
