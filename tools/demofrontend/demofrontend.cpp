// Writes the demo's pictures of the shooting front-end over the sample data, drawn with Cairo in
// the game's font: the title picture (the game's name in gold over a night sky), the start prompt,
// the labelled buttons of the title's three menus, the medal gallery's window, its empty cell and
// the medals (a disc each with its number), the notice shown first,
// a two-second opening movie (the name rising into place), the characters' prologues and a play
// movie for each stage of the title's attract cycle. Folders the data already has under another
// case are reused, so no two folders differ only in case.
//
//   vgdemofrontend <data folder>

#include <cctype>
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
#include "tools/shootingdata/sample_art.h"

namespace {

using vgdemo::Align;
using vgdemo::Canvas;
using vgdemo::Save;

constexpr int kW = 1024, kH = 576;
constexpr const char* kName = "VESTRIGAL";

// The data folder's path of a data name in lower case, reusing the case of folders that already
// exist.
std::string DiskPath(const std::string& dir, std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return vgdemo::OnDisk(dir, name);
}

// A sky from `high` (top) to `low` (bottom) over the whole canvas, with fixed stars when asked.
void SkyBehind(Canvas& c, uint32_t high, uint32_t low, int stars) {
    c.Linear(0, 0, 0, c.Height(), {{0, high}, {1, low}}).Rect(0, 0, c.Width(), c.Height()).Fill();
    uint32_t r = 12345;
    auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < stars; ++i) {
        const double x = next() % c.Width(), y = next() % (c.Height() * 3 / 4),
                     s = 0.6 + (next() % 100) / 90.0;
        c.Colour(0xFFFFFFFF - ((next() % 0x60) << 24)).Circle(x, y, s).Fill();
    }
}

// The game's name with its baseline at `baseline`: gold letters with a dark rim and a rule under
// them.
void NameLine(Canvas& c, double baseline) {
    constexpr double kSize = 112;
    const double w = c.TextWidth(kSize, kName), left = (kW - w) / 2;
    c.Glow(kW / 2.0, baseline - kSize * 0.35, w * 0.55, 0x402850A0);
    cairo_t* cr = c.Cr();
    cairo_move_to(cr, left, baseline);
    cairo_text_path(cr, kName);
    c.Colour(0xFF101830);
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    c.Linear(0, baseline - kSize * 0.75, 0, baseline, {{0, 0xFFFFF4C0}, {0.5, 0xFFF0D070}, {1, 0xFFC08830}});
    cairo_fill(cr);
    c.Colour(0xFFA0B8E0).RoundRect(left, baseline + 18, w, 4, 2).Fill();
}

// The title's scene: the name (its baseline at `baseline`) over a night sky.
void TitleScene(Canvas& c, double baseline, bool stars) {
    SkyBehind(c, 0xFF060A24u, 0xFF2A3670u, stars ? 160 : 0);
    NameLine(c, baseline);
}

std::vector<uint8_t> TitlePicture() {
    Canvas c(kW, kH);
    TitleScene(c, 210, true);
    c.Text(kW / 2.0, 262, 22, "a shooting game in the sky over the harbour town", 0xFFC8D4F0, Align::Centre);
    return c.Png();
}

// A colour 0xAARRGGBB as the movie encoder takes it (video-range YCbCr).
videotest::Yuv ToYuv(uint32_t c) {
    const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
    auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
    return videotest::Yuv{clamp(16 + 65.481 * r + 128.553 * g + 24.966 * b),
                          clamp(128 - 37.797 * r - 74.203 * g + 112.0 * b),
                          clamp(128 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

// A movie of `frames` frames at 30 a second, each drawn on a canvas by `draw(canvas, frame)`.
template <typename Draw>
std::vector<uint8_t> Movie(int frames, Draw draw) {
    std::vector<uint32_t> pixels;
    int drawn = -1;
    return videotest::EncodeTheora(kW, kH, frames, 30, 1, 30, [&](int frame, int x, int y) {
        if (frame != drawn) {
            Canvas c(kW, kH);
            draw(c, frame);
            pixels = c.Pixels();
            drawn = frame;
        }
        return ToYuv(pixels[static_cast<size_t>(y) * kW + x]);
    });
}

// Sixty frames: the name rises to its place over the sky.
std::vector<uint8_t> OpeningMovie() {
    constexpr int kFrames = 60;
    return Movie(kFrames, [](Canvas& c, int frame) {
        const double t = double(frame) / (kFrames - 1);
        TitleScene(c, 210 + 200 * (1 - t) * (1 - t), false);
    });
}

// A prologue: its title over a sky from `high` (top) to `low` (bottom), with the character's ship
// (`type`) crossing it from left to right in three seconds.
std::vector<uint8_t> PrologueMovie(const std::string& title, uint32_t high, uint32_t low, int type) {
    constexpr int kFrames = 90;
    return Movie(kFrames, [&](Canvas& c, int frame) {
        SkyBehind(c, high, low, 60);
        c.OutlinedText(kW / 2.0, 200, 56, title, 0xFFF0F0F0, 0xFF101830, 3, Align::Centre);
        c.Text(kW / 2.0, 250, 22, "PROLOGUE", 0xFFC8D4F0, Align::Centre);
        vgshooting::DrawShip(c, -96 + (kW + 192) * frame / double(kFrames - 1), 372, 120, type);
    });
}

// The still behind a prologue told in the story's own words: its title over a sky.
std::vector<uint8_t> ProloguePicture(const std::string& title, uint32_t high, uint32_t low) {
    Canvas c(kW, kH);
    SkyBehind(c, high, low, 80);
    c.OutlinedText(kW / 2.0, 200, 56, title, 0xFFF0F0F0, 0xFF101830, 3, Align::Centre);
    c.Text(kW / 2.0, 250, 22, "PROLOGUE", 0xFFC8D4F0, Align::Centre);
    return c.Png();
}

// A button of a menu with its label; `over` lights it.
std::vector<uint8_t> Button(const std::string& label, bool over) {
    Canvas c(240, 32);
    vgshooting::DrawButton(c, 0, 0, 240, 32, label, over);
    return c.Png();
}

// A medal: a disc in the medal's own colour with a gold rim and its number; the empty cell a grey
// ring round a dark middle.
// A medal's name in words, from its picture's name (its number, then what it is for): "st1" is
// STAGE 1, "bombcomp_pelz" BOMBS PELZORIN, "500combo" 500 COMBO.
std::string MedalWords(const std::string& picture) {
    std::string stem = picture.substr(picture.rfind('\\') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    stem = stem.substr(stem.find('_') + 1);
    static const std::pair<const char*, const char*> kWords[] = {
        {"st", "STAGE "},
        {"tv", "TOLVIMAR"},
        {"tolv", "TOLVIMAR"},
        {"pz", "PELZORIN"},
        {"pelz", "PELZORIN"},
        {"qs", "QUESSRA"},
        {"qsra", "QUESSRA"},
        {"da", "DARK TOLVIMAR"},
        {"dark", "DARK TOLVIMAR"},
        {"kasuri", "GRAZE"},
        {"bombcomp", "BOMBS"},
        {"overdead", "LOST SHIPS"},
        {"nothomo", "NOT THE SAME SHIP"},
        {"tolvmedalist", "EVERY MEDAL"},
        {"congratulation", "THE ENDING"},
        {"bronse", "BRONZE"},
    };
    std::string out, word;
    auto flush = [&] {
        if (word.empty()) return;
        std::string shown = word;
        for (const auto& [from, to] : kWords)
            if (word == from) shown = to;
        if (word.size() > 2 && word.compare(0, 2, "st") == 0 && word != "stage")
            shown = word == "stEX" ? "EX STAGE" : word == "stHELL" ? "HELL STAGE" : "STAGE " + word.substr(2);
        if (!out.empty()) out += ' ';
        for (char c : shown) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        word.clear();
    };
    for (size_t i = 0; i < stem.size(); ++i) {
        const char c = stem[i];
        if (c == '_') {
            flush();
        } else if (i > 0 && std::isdigit(static_cast<unsigned char>(stem[i - 1])) &&
                   std::isalpha(static_cast<unsigned char>(c)) && word.size() > 0 &&
                   std::isdigit(static_cast<unsigned char>(word[0]))) {
            flush();  // "500combo": the number, then the word
            word += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

std::vector<uint8_t> Medal(int n, bool empty) {
    Canvas c(56, 56);
    if (empty) {
        c.Colour(0x60303030).Circle(28, 28, 24).Fill();
        c.Colour(0xFF707070).Circle(28, 28, 25.5).Stroke(4);
        return c.Png();
    }
    const double hue = n * 0.61803398875;
    const auto wave = [&](double phase) { return uint32_t(127 + 120 * std::sin(6.2831853 * (hue + phase))); };
    const uint32_t fill = 0xFF000000u | (wave(0.0) << 16) | (wave(0.33) << 8) | wave(0.67);
    c.Radial(22, 20, 2, 26, {{0, 0xFFFFFFFF}, {0.35, fill}, {1, fill & 0xFF7F7F7Fu}})
        .Circle(28, 28, 25)
        .Fill();
    c.Colour(0xFFE0C060).Circle(28, 28, 25.5).Stroke(4);
    c.OutlinedText(28, 36, 22, std::to_string(n + 1), 0xFFFFFFFF, 0xFF201408, 2, Align::Centre);
    return c.Png();
}

// A play movie of the title's attract cycle: two seconds of a stage flown through (sky, scrolling
// hills, the ship weaving between scouts and their shots) under the stage's name.
std::vector<uint8_t> AttractMovie(const std::string& caption, uint32_t high, uint32_t low, uint32_t hills) {
    return Movie(60, [&](Canvas& c, int frame) {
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
        vgshooting::DrawShip(c, 180, shipY, 110, 0);
        c.OutlinedText(kW / 2.0, 80, 44, caption, 0xFFFFFFFF, 0xFF101830, 3, Align::Centre);
        c.OutlinedText(kW / 2.0, 540, 22, "PRESS Z", 0xFFFFE060, 0xFF101830, 2, Align::Centre);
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
    const std::string promptText = "PRESS Z OR CLICK";
    Canvas probe(1, 1);
    const int promptW = int(probe.TextWidth(30, promptText)) + 16, promptH = 44;
    Canvas prompt(promptW, promptH);
    prompt.OutlinedText(promptW / 2.0, 32, 30, promptText, 0xFFFFFFFF, 0xFF101830, 2.5, Align::Centre);
    put("system\\Title\\title2_pic.png", prompt.Png());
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
        const std::string what = MedalWords(p.medal);
        put(p.hint, vgshooting::WordsPicture("NOT YET WON: " + what, 20, 0xFFA0A0A0u));
        put(p.text, vgshooting::WordsPicture("WON: " + what, 20, 0xFFF0D070u));
    }
    put("system\\medalholder\\medal_empty.png", Medal(0, true));
    // The medal gallery's window: a dark glass panel with a light rim.
    {
        Canvas window(994, 420);
        window.Clear(0xFF8090C0);
        cairo_set_operator(window.Cr(), CAIRO_OPERATOR_SOURCE);
        window.Colour(0x90101830).Rect(2, 2, 990, 416).Fill();
        put("System\\MedalHolder\\window.png", window.Png());
    }
    // The notice: the demo's name and how to go on, in the middle of a dark screen.
    {
        Canvas notice(kW, kH);
        notice.Clear(0xFF000000);
        notice.Text(kW / 2.0, 262, 30, "A VESTRIGAL DEMO", 0xFFE0E0E0, Align::Centre);
        notice.Text(kW / 2.0, 312, 20, "Press Z or click to go on", 0xFF909090, Align::Centre);
        put("system\\TEROP01.PNG", notice.Png());
    }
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
    put("movie\\prologue_tolv.ogv", PrologueMovie("TOLVIMAR", 0xFF101838u, 0xFF5878B0u, 0));
    put("movie\\prologue_pelz.ogv", PrologueMovie("PELZORIN", 0xFF281030u, 0xFFC08058u, 1));
    put("demo\\prologue\\qsra.png", ProloguePicture("QUESSRA", 0xFF102030u, 0xFF70A070u));
    put("demo\\prologue\\dark.png", ProloguePicture("DARK TOLVIMAR", 0xFF080808u, 0xFF402848u));
    if (!ok) std::fprintf(stderr, "vgdemofrontend: some files could not be written under %s\n", argv[1]);
    return ok ? 0 : 1;
}
