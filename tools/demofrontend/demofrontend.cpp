// Writes the demo's pictures of the shooting front-end over the sample data, drawn with Cairo in
// the game's font: the title picture (the game's name in gold over a night sky), the start prompt,
// the labelled buttons of the title's three menus, the medal gallery's window, its empty cell and
// the medals (a disc each with its number), the notice shown first,
// the opening movie that is also the first movie of the title's attract cycle (the name rising into
// place, a stage played under the stage's own sky, clouds, hills, ship, scouts, bullets and
// guardian, and the title again), the characters' prologues and a short play movie for each stage
// of the attract cycle, drawn from the same pictures. Folders the data already has under another
// case are reused, so no two folders differ only in case.
//
//   vgdemofrontend <data folder>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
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
constexpr int kPlayQuality = 40;  // the encoder's quality of the movies of play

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

// The words under the title's name.
void TitleWords(Canvas& c) {
    c.Text(kW / 2.0, 262, 22, "a shooting game in the sky over the harbour town", 0xFFC8D4F0, Align::Centre);
}

std::vector<uint8_t> TitlePicture() {
    Canvas c(kW, kH);
    TitleScene(c, 210, true);
    TitleWords(c);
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

// A movie of `frames` frames at 30 a second, each drawn on a canvas by `draw(canvas, frame)`, at
// the encoder's `quality` (the moving play scenes at a lower one, which keeps them small).
template <typename Draw>
std::vector<uint8_t> Movie(int frames, Draw draw, int quality = 63) {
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
    }, 0, quality);
}

// A picture of the shooting data (PNG bytes) as a Cairo surface.
class Picture {
public:
    explicit Picture(const std::vector<uint8_t>& png) {
        struct Reader {
            const std::vector<uint8_t>* bytes;
            size_t at;
        } reader{&png, 0};
        surface_ = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* r = static_cast<Reader*>(closure);
                if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
                std::copy_n(r->bytes->data() + r->at, length, data);
                r->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
    }
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    int Width() const { return cairo_image_surface_get_width(surface_); }

    // The part (sx, sy, w, h) drawn with its top left at (x, y), scaled by `scale`, at `alpha`.
    void Draw(Canvas& c, double x, double y, int sx, int sy, int w, int h, double scale = 1,
              double alpha = 1) const {
        cairo_t* cr = c.Cr();
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w * scale, h * scale);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, surface_, -sx, -sy);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

private:
    cairo_surface_t* surface_ = nullptr;
};

// A sprite of the shooting data: its sheet and its motions' cells.
struct Sprite {
    explicit Sprite(const vgshooting::SpriteArt& art) : sheet(art.sheet), motions(art.motions) {}
    // Motion m's first cell centred on (cx, cy), scaled by `scale`.
    void Draw(Canvas& c, int m, double cx, double cy, double scale = 1) const {
        const vgshooting::SpriteMotion& cell = motions[static_cast<size_t>(m)];
        sheet.Draw(c, cx - cell.w * scale / 2, cy - cell.h * scale / 2, cell.x, cell.y, cell.w, cell.h, scale);
    }
    Picture sheet;
    std::vector<vgshooting::SpriteMotion> motions;
};

// A stage's scenery: a sky behind clouds and hills that scroll at their own speeds.
struct Scenery {
    Picture sky, clouds, ground;
    void Draw(Canvas& c, double scroll) const {
        sky.Draw(c, 0, 0, 0, 0, kW, kH);
        for (const auto& [layer, y, h, speed] :
             {std::tuple{&clouds, 40, 220, 0.5}, std::tuple{&ground, 400, 176, 1.0}}) {
            const int w = layer->Width();
            const int left = static_cast<int>(scroll * speed) % w;
            layer->Draw(c, -left, y, 0, 0, w, h);
            layer->Draw(c, w - left, y, 0, 0, w, h);
        }
    }
};

// The look of the play the attract movies show: the stage's scenery, the scout, the guardian and
// the bullet set, as the stages draw them.
struct PlayLooks {
    PlayLooks(uint32_t high, uint32_t low, uint32_t clouds, uint32_t hills, uint32_t ridge, bool dusk)
        : scenery{Picture(vgshooting::Sky(1280, 576, high, low, dusk, 1)),
                  Picture(vgshooting::Clouds(2048, 220, clouds, 3)),
                  Picture(vgshooting::Ground(2048, 176, hills, ridge, 3, dusk))},
          scout(vgshooting::DrawSprite("enemy\\zako\\zako.ssf", 1)),
          guardian(vgshooting::DrawSprite("boss\\guardian\\guardian.ssf", 1)),
          bullets(vgshooting::DrawSprite("bullet\\bullet.ssf", 41)) {}
    Scenery scenery;
    Sprite scout, guardian, bullets;
};

// Frame `t` (from 0, 30 a second) of a stage played: the ship weaves and fires at a line of
// scouts that fly in firing at it and burst as its shots reach them; from frame 60 the guardian
// comes in behind them and fans its bullets out. The score counts the shots' hits and the scouts
// shot down.
void PlayScene(Canvas& c, const PlayLooks& looks, int t, int shipType) {
    looks.scenery.Draw(c, t * 6.0);
    const double shipX = 190, shipY = 288 + 90 * std::sin(t / 17.0);
    int downed = 0;
    for (int i = 0; i < 6; ++i) {
        const double x = 1100 + i * 120 - t * 7.0, y = 150 + 60 * (i % 5) + 20 * std::sin((t + 13 * i) / 11.0);
        // A scout bursts once it has come within the shots' reach, one after another.
        const double burstAt = 520 - i * 10;
        if (x < burstAt) {
            const double since = (burstAt - x) / 7.0;
            if (since < 10) {
                c.Glow(burstAt, y, 30 + since * 4, 0xFFFFC060 - (uint32_t(since * 24) << 24));
                c.Glow(burstAt, y, 12 + since * 2, 0xFFFFFFFF - (uint32_t(since * 24) << 24));
            }
            ++downed;
            continue;
        }
        if (x > kW + 60) continue;
        looks.scout.Draw(c, 0, x, y);
        // Its shots, aimed where the ship is.
        for (int k = 1; k <= 3; ++k) {
            const double d = (k * 50 + t * 5) % 150;
            const double bx = x - d * 1.6, by = y + (shipY - y) * d / (x - shipX);
            if (bx > shipX + 30) looks.bullets.Draw(c, 0, bx, by);
        }
    }
    if (t >= 60) {
        const double gx = std::max(820.0, kW + 180 - (t - 60) * 10.0), gy = 288 + 50 * std::sin(t / 25.0);
        looks.guardian.Draw(c, 0, gx, gy);
        if (gx <= 820)
            for (int ring = 0; ring < 3; ++ring) {
                const double r = ((t - 60) * 6 + ring * 90) % 270 + 60;
                for (int k = -4; k <= 4; ++k) {
                    const double a = 3.14159265 + k * 0.18;
                    looks.bullets.Draw(c, 1, gx + r * std::cos(a), gy + r * std::sin(a));
                }
            }
    }
    // The ship's shots fly right in a stream.
    for (int k = 0; k < 7; ++k) looks.bullets.Draw(c, 20, shipX + 60 + (k * 90 + t * 18) % 630, shipY);
    vgshooting::DrawShip(c, shipX, shipY, 72, shipType);
    char score[32];
    std::snprintf(score, sizeof score, "SCORE %08d", downed * 300 + t * 10);
    c.OutlinedText(16, 30, 20, score, 0xFFFFFFFF, 0xFF101830, 2);
}

// The opening, which the title's attract cycle plays first: the name rises to its place over the
// night sky (two seconds), the first stage is played (five seconds) and the title comes back (one
// second), each crossing into the next.
std::vector<uint8_t> OpeningMovie() {
    constexpr int kRise = 60, kPlay = 150, kBack = 30, kCross = 12;
    const PlayLooks looks(0xFF2E62B0u, 0xFFB0D8F4u, 0xFFFFFFFFu, 0xFF3C7038u, 0xFF88C070u, false);
    return Movie(kRise + kPlay + kBack, [&](Canvas& c, int frame) {
        if (frame < kRise) {
            const double t = double(frame) / (kRise - 1);
            TitleScene(c, 210 + 200 * (1 - t) * (1 - t), false);
            return;
        }
        const int t = frame - kRise;
        PlayScene(c, looks, t, 0);
        if (t < 45) c.OutlinedText(kW / 2.0, 120, 44, "STAGE 1", 0xFFFFFFFF, 0xFF101830, 3, Align::Centre);
        // Out of the risen name without stars; into the title picture with them.
        const int back = frame - (kRise + kPlay - kCross);
        if (t >= kCross && back < 0) return;
        Canvas title(kW, kH);
        TitleScene(title, 210, back >= 0);
        if (back >= 0) TitleWords(title);
        c.Paste(title, 0, 0, 1, back >= 0 ? std::min(1.0, double(back) / kCross) : 1 - double(t) / kCross);
    }, kPlayQuality);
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

// A play movie of the title's attract cycle: two seconds of a stage played (from just after the
// guardian comes in) under the stage's name and the start prompt.
std::vector<uint8_t> AttractMovie(const std::string& caption, const PlayLooks& looks, int shipType) {
    return Movie(60, [&](Canvas& c, int frame) {
        PlayScene(c, looks, 100 + frame, shipType);
        c.OutlinedText(kW / 2.0, 80, 44, caption, 0xFFFFFFFF, 0xFF101830, 3, Align::Centre);
        c.OutlinedText(kW / 2.0, 540, 22, "PRESS Z", 0xFFFFE060, 0xFF101830, 2, Align::Centre);
    }, kPlayQuality);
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
    put(CTitle::kHardcoreMovie,
        AttractMovie("HARD MODE", PlayLooks(0xFF200818u, 0xFF803048u, 0xFFF0B0A0u, 0xFF401020u, 0xFF906070u, true),
                     3));
    const char* const stageNames[9] = {"STAGE 1", "STAGE 2", "STAGE 3",  "STAGE 4",   "STAGE 5",
                                       "STAGE 6", "STAGE 7", "EX STAGE", "HELL STAGE"};
    for (int i = 0; i < 9; ++i) {
        const uint32_t shade = uint32_t(i * 18);
        const PlayLooks looks(0xFF1C3C78u + (shade << 16), 0xFF88B8E8u - shade, 0xFFFFFFFFu - (shade << 8),
                              0xFF3C7038u + (shade << 8), 0xFF88C070u, i >= 5);
        put(CTitle::kStageMovies[i], AttractMovie(stageNames[i], looks, i % 4));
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
