#include "tools/shootingdata/sample_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

#include "tools/democommon/canvas.h"

namespace vgshooting {

namespace {

using vgdemo::Align;
using vgdemo::Canvas;

constexpr double kPi = 3.14159265358979323846;

bool Has(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}
bool Ends(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The file name without folder and extension.
std::string Base(const std::string& name) {
    const size_t slash = name.rfind('\\');
    std::string b = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

uint32_t Shade(uint32_t argb, double f) {
    auto ch = [&](int shift) {
        const double v = ((argb >> shift) & 0xFF) * f;
        return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)) << shift;
    };
    return (argb & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}
uint32_t Alpha(uint32_t argb, double a) {
    return (static_cast<uint32_t>(std::clamp(a, 0.0, 1.0) * 255 + 0.5) << 24) | (argb & 0xFFFFFF);
}

// The palette: the bullets' colours and each character's.
constexpr uint32_t kRed = 0xFFFF4040, kOrange = 0xFFFF9A30, kYellow = 0xFFFFE040, kGreen = 0xFF50E070,
                   kCyan = 0xFF40E0F0, kBlue = 0xFF4878FF, kPurple = 0xFFC060FF, kWhite = 0xFFF4F4FF,
                   kPink = 0xFFFF70C0;
constexpr uint32_t kBullets[] = {kRed, kBlue, kGreen, kYellow, kPurple, kCyan, kOrange, kPink, kWhite};
constexpr uint32_t kCharacter[] = {0xFFE04848, 0xFF4890F0, 0xFF50C070, 0xFF8A50C8};
const char* const kCharacterName[] = {"TOLVIMAR", "PELZORIN", "QUESSRA", "DARK TOLVIMAR"};

int TypeOf(const std::string& name) {
    if (Has(name, "pelz") || Has(name, "option2") || Has(name, "sironeko")) return 1;
    if (Has(name, "qsra") || Has(name, "quessra") || Has(name, "qeussra") || Has(name, "option4") ||
        Has(name, "mikeneko"))
        return 2;
    if (Has(name, "dark") || Has(name, "option3") || Has(name, "toraneko")) return 3;
    return 0;
}

// ---- shared shapes ----

// A ship facing right, centred on (cx, cy), `len` long, in the character's colours.
void Ship(Canvas& c, double cx, double cy, double len, int type, double bank = 0) {
    const uint32_t body = kCharacter[type & 3], dark = Shade(body, 0.45), light = Shade(body, 1.5);
    const double s = len / 64.0, b = bank * 4 * s;
    auto P = [&](std::initializer_list<double> xy) {
        std::vector<double> v(xy);
        for (size_t i = 0; i < v.size(); i += 2) {
            v[i] = cx + v[i] * s;
            v[i + 1] = cy + v[i + 1] * s;
        }
        return v;
    };
    // Engine flame.
    c.Glow(cx - 28 * s, cy, 10 * s, 0xFFFFC060);
    switch (type & 3) {
        case 0:  // arrowhead fighter with swept wings
            c.Colour(dark).Poly(
                P({-20, -4, -6, -22 - b, 6, -20 - b, 2, -4, 2, 4, 6, 20 - b, -6, 22 - b, -20, 4}));
            c.Fill();
            c.Linear(cx, cy - 10 * s, cx, cy + 10 * s, {{0, light}, {1, body}});
            c.Poly(P({-26, -6, 14, -6, 30, 0, 14, 6, -26, 6})).Fill();
            break;
        case 1:  // twin booms
            c.Colour(dark).Poly(P({-22, -16, 10, -16, 14, -12, -22, -10})).Fill();
            c.Colour(dark).Poly(P({-22, 16, 10, 16, 14, 12, -22, 10})).Fill();
            c.Colour(body).Rect(cx - 8 * s, cy - 14 * s, 8 * s, 28 * s).Fill();
            c.Linear(cx, cy - 8 * s, cx, cy + 8 * s, {{0, light}, {1, body}});
            c.Poly(P({-24, -7, 18, -5, 30, 0, 18, 5, -24, 7})).Fill();
            break;
        case 2:  // delta wing
            c.Linear(cx - 20 * s, cy, cx + 30 * s, cy, {{0, dark}, {1, body}});
            c.Poly(P({-24, -20, 30, 0, -24, 20, -16, 0})).Fill();
            c.Colour(light).Poly(P({-14, -4, 20, 0, -14, 4})).Fill();
            break;
        default:  // dark forked ship with spines
            c.Colour(dark).Poly(P({-26, -18, 0, -8, 28, -14, 12, 0, 28, 14, 0, 8, -26, 18, -18, 0})).Fill();
            c.Linear(cx, cy - 8 * s, cx, cy + 8 * s, {{0, light}, {1, body}});
            c.Poly(P({-22, -5, 16, -3, 24, 0, 16, 3, -22, 5})).Fill();
            break;
    }
    // Canopy.
    c.Linear(cx, cy - 4 * s, cx, cy + 4 * s, {{0, 0xFFE8FFFF}, {1, 0xFF3080C0}});
    c.Ellipse(cx + 6 * s, cy - 1 * s, 7 * s, 3.2 * s).Fill();
    c.Colour(0xC0101018).Poly(P({-26, -6, 14, -6, 30, 0, 14, 6, -26, 6})).Stroke(std::max(1.0, s));
}

// An enemy body centred at (cx, cy) facing left: `kind` picks the silhouette.
void EnemyShape(Canvas& c, double cx, double cy, double r, const std::string& kind) {
    const uint32_t h = Hash(kind);
    const uint32_t body = kind == "zako"      ? 0xFF70C050
                          : kind == "carrier" ? 0xFF7080A0
                          : kind == "turret"  ? 0xFFB09060
                          : kind == "spark"   ? 0xFFFFB040
                          : kind == "snake"   ? 0xFF60B0A0
                          : kind == "rock"    ? 0xFF8A7A68
                          : kind == "crate"   ? 0xFFB08850
                                              : 0xFF000000u | (h & 0xFFFFFF) | 0x404040;
    const uint32_t dark = Shade(body, 0.5), light = Shade(body, 1.4);
    if (kind == "carrier") {
        c.Linear(cx, cy - r * 0.5, cx, cy + r * 0.5, {{0, light}, {1, dark}});
        c.Poly({cx - r, cy, cx - r * 0.7, cy - r * 0.45, cx + r, cy - r * 0.45, cx + r * 0.9, cy + r * 0.45,
                cx - r * 0.7, cy + r * 0.45});
        c.Fill();
        for (int i = 0; i < 5; ++i)
            c.Colour(0xFFFFE080).Circle(cx - r * 0.5 + i * r * 0.3, cy, r * 0.06).Fill();
        c.Colour(0xFF202030)
            .Poly({cx - r, cy, cx - r * 0.7, cy - r * 0.45, cx + r, cy - r * 0.45, cx + r * 0.9,
                   cy + r * 0.45, cx - r * 0.7, cy + r * 0.45});
        c.Stroke(2);
        return;
    }
    if (kind == "rock" || kind == "rockcore") {
        std::vector<double> xy;
        for (int i = 0; i < 11; ++i) {
            const double a = i * 2 * kPi / 11, rr = r * (0.8 + 0.2 * std::sin(i * 2.7));
            xy.push_back(cx + rr * std::cos(a));
            xy.push_back(cy + rr * std::sin(a));
        }
        c.Radial(cx - r * 0.3, cy - r * 0.3, 0, r * 1.2, {{0, light}, {1, dark}}).Poly(xy).Fill();
        c.Colour(Shade(dark, 0.7)).Poly(xy).Stroke(2);
        c.Colour(Alpha(0xFF000000, 0.3)).Circle(cx + r * 0.2, cy + r * 0.1, r * 0.2).Fill();
        if (kind == "rockcore") c.Glow(cx, cy, r * 0.6, 0xFFFF6030);
        return;
    }
    if (kind == "crate") {
        c.Linear(cx - r, cy - r, cx + r, cy + r, {{0, light}, {1, dark}})
            .RoundRect(cx - r, cy - r, 2 * r, 2 * r, 4)
            .Fill();
        c.Colour(dark).Rect(cx - r + 4, cy - r + 4, 2 * r - 8, 2 * r - 8).Stroke(3);
        c.Colour(dark).Poly(
            {cx - r + 4, cy - r + 8, cx - r + 8, cy - r + 4, cx + r - 4, cy + r - 8, cx + r - 8, cy + r - 4});
        c.Fill();
        return;
    }
    if (kind == "turret") {
        c.Colour(dark).Rect(cx - r * 1.0, cy - r * 0.18, r, r * 0.36).Fill();
        c.Radial(cx - r * 0.2, cy - r * 0.2, 0, r, {{0, light}, {1, body}}).Circle(cx, cy, r * 0.7).Fill();
        c.Colour(0xFF202020).Circle(cx, cy, r * 0.7).Stroke(2);
        c.Colour(0xFFFF4040).Circle(cx, cy, r * 0.2).Fill();
        return;
    }
    if (kind == "spark") {
        c.Glow(cx, cy, r, 0xFFFFA030);
        c.Colour(0xFFFFF0A0).Star(cx, cy, r * 0.8, r * 0.3, 4, kPi / 4).Fill();
        return;
    }
    if (kind == "snake") {
        c.Radial(cx - r * 0.2, cy - r * 0.3, 0, r, {{0, light}, {1, dark}}).Circle(cx, cy, r * 0.85).Fill();
        c.Colour(0xFF203028).Circle(cx, cy, r * 0.85).Stroke(2);
        c.Colour(0xFFFFF060).Ellipse(cx - r * 0.4, cy - r * 0.2, r * 0.18, r * 0.12).Fill();
        c.Colour(0xFFFFF060).Ellipse(cx - r * 0.4, cy + r * 0.2, r * 0.18, r * 0.12).Fill();
        return;
    }
    // The scout (and any other small craft): a saucer with a gun in front.
    c.Colour(dark).Poly({cx - r, cy, cx - r * 0.3, cy - r * 0.3, cx - r * 0.3, cy + r * 0.3}).Fill();
    c.Linear(cx, cy - r * 0.6, cx, cy + r * 0.6, {{0, light}, {1, dark}});
    c.Ellipse(cx + r * 0.1, cy, r * 0.85, r * 0.55).Fill();
    c.Colour(Shade(dark, 0.6)).Ellipse(cx + r * 0.1, cy, r * 0.85, r * 0.55).Stroke(1.5);
    c.Colour(0xFF202840)
        .Poly({cx + r * 0.5, cy - r * 0.5, cx + r, cy - r * 0.9, cx + r * 0.8, cy - r * 0.3})
        .Fill();
    c.Colour(0xFF202840)
        .Poly({cx + r * 0.5, cy + r * 0.5, cx + r, cy + r * 0.9, cx + r * 0.8, cy + r * 0.3})
        .Fill();
    c.Radial(cx - r * 0.1, cy - r * 0.1, 0, r * 0.3, {{0, 0xFFFFFFFF}, {1, 0xFFFF4060}});
    c.Circle(cx - r * 0.05, cy, r * 0.25).Fill();
}

// The guardian: a large armoured craft with a glowing core and gun pods.
void Guardian(Canvas& c, double cx, double cy, double w, double h) {
    const double rx = w / 2, ry = h / 2;
    c.Linear(cx, cy - ry, cx, cy + ry, {{0, 0xFF9098C0}, {0.5, 0xFF484C70}, {1, 0xFF202238}});
    c.Poly({cx - rx, cy, cx - rx * 0.5, cy - ry * 0.9, cx + rx * 0.6, cy - ry, cx + rx, cy - ry * 0.4,
            cx + rx * 0.7, cy, cx + rx, cy + ry * 0.4, cx + rx * 0.6, cy + ry, cx - rx * 0.5, cy + ry * 0.9});
    c.FillKeep();
    c.Colour(0xFF101020).Stroke(3);
    for (int s : {-1, 1}) {
        c.Colour(0xFF303450).RoundRect(cx - rx * 0.2, cy + s * ry * 0.62 - 10, rx * 0.9, 20, 8).Fill();
        c.Colour(0xFFFF5030).Circle(cx - rx * 0.2, cy + s * ry * 0.62, 7).Fill();
    }
    c.Glow(cx - rx * 0.1, cy, ry * 0.6, 0xFFFF4080);
    c.Radial(cx - rx * 0.1, cy, 0, ry * 0.3, {{0, 0xFFFFFFFF}, {0.5, 0xFFFF80C0}, {1, 0xFFC02060}});
    c.Circle(cx - rx * 0.1, cy, ry * 0.28).Fill();
}

// A bullet of the look centred in a cell of side `s` at (ox, oy), pointing right.
void Bullet(Canvas& c, double ox, double oy, const BulletLook& b) {
    const double s = b.size, cx = ox + s / 2, cy = oy + s / 2;
    const uint32_t col = b.colour;
    switch (b.family) {
        case BulletLook::kRound:
        case BulletLook::kBigRound:
            c.Glow(cx, cy, s / 2, Alpha(col, 0.9));
            c.Radial(cx, cy, 0, s * 0.3, {{0, 0xFFFFFFFF}, {0.55, 0xFFFFFFFF}, {1, col}})
                .Circle(cx, cy, s * 0.3)
                .Fill();
            break;
        case BulletLook::kRice:
            c.Glow(cx, cy, s / 2, Alpha(col, 0.7));
            c.Colour(col).Ellipse(cx, cy, s * 0.38, s * 0.2).Fill();
            c.Colour(0xFFFFFFFF).Ellipse(cx, cy, s * 0.24, s * 0.1).Fill();
            break;
        case BulletLook::kNeedle:
            c.Glow(cx, cy, s / 2, Alpha(col, 0.6));
            c.Colour(col)
                .Poly({cx - s * 0.45, cy, cx, cy - s * 0.1, cx + s * 0.45, cy, cx, cy + s * 0.1})
                .Fill();
            c.Colour(0xFFFFFFFF)
                .Poly({cx - s * 0.3, cy, cx, cy - s * 0.04, cx + s * 0.3, cy, cx, cy + s * 0.04})
                .Fill();
            break;
        case BulletLook::kStar:
            c.Glow(cx, cy, s / 2, Alpha(col, 0.7));
            c.Colour(col).Star(cx, cy, s * 0.42, s * 0.18, 5).Fill();
            c.Colour(0xFFFFFFFF).Star(cx, cy, s * 0.22, s * 0.1, 5).Fill();
            break;
        case BulletLook::kLaser:
            c.Linear(ox, cy - s * 0.2, ox, cy + s * 0.2,
                     {{0, Alpha(col, 0)}, {0.3, col}, {0.5, 0xFFFFFFFF}, {0.7, col}, {1, Alpha(col, 0)}});
            c.RoundRect(ox + 2, cy - s * 0.2, s - 4, s * 0.4, s * 0.2).Fill();
            break;
        case BulletLook::kShot:
            c.Glow(cx, cy, s * 0.45, Alpha(col, 0.8));
            c.Linear(ox, cy, ox + s, cy, {{0, Alpha(col, 0)}, {0.5, col}, {1, 0xFFFFFFFF}});
            c.RoundRect(ox + s * 0.1, cy - s * 0.12, s * 0.8, s * 0.24, s * 0.12).Fill();
            break;
        case BulletLook::kBeam:
            c.Linear(ox, cy - s * 0.25, ox, cy + s * 0.25,
                     {{0, Alpha(col, 0)}, {0.35, col}, {0.5, 0xFFFFFFFF}, {0.65, col}, {1, Alpha(col, 0)}});
            c.Rect(ox, cy - s * 0.25, s, s * 0.5).Fill();
            break;
        case BulletLook::kMarker:
            c.Colour(col).Circle(cx, cy, s * 0.38).Stroke(2);
            for (int i = 0; i < 4; ++i) {
                const double a = i * kPi / 2;
                c.Colour(col).Poly({cx + std::cos(a) * s * 0.48, cy + std::sin(a) * s * 0.48,
                                    cx + std::cos(a + 0.25) * s * 0.3, cy + std::sin(a + 0.25) * s * 0.3,
                                    cx + std::cos(a - 0.25) * s * 0.3, cy + std::sin(a - 0.25) * s * 0.3});
                c.Fill();
            }
            break;
        case BulletLook::kCurse:
            c.Glow(cx, cy, s / 2, 0xC0A020FF);
            c.Colour(0xFFFFFFFF).Star(cx, cy, s * 0.35, s * 0.14, 6).Stroke(1.5);
            break;
    }
}

// Lettered text as a picture: `text` at `size` in `fill` with a dark rim, sized to fit.
std::vector<uint8_t> Words(const std::string& text, double size, uint32_t fill, uint32_t edge = 0xFF101018,
                           int minW = 0) {
    Canvas probe(1, 1);
    const int w = std::max(minW, static_cast<int>(probe.TextWidth(size, text) + size * 0.6 + 4));
    const int h = static_cast<int>(size * 1.35 + 4);
    Canvas c(w, h);
    c.OutlinedText(w / 2.0, size * 1.05 + 2, size, text, fill, edge, std::max(1.5, size / 10), Align::Centre);
    return c.Png();
}

// A screen's information band, scrolled along the bottom: its name, then what the keys do.
std::vector<uint8_t> Ticker(const std::string& screen, const std::string& help) {
    Canvas probe(1, 1);
    const double size = 22, gap = 24;
    const double nameW = probe.TextWidth(size, screen), helpW = probe.TextWidth(size * 0.8, help);
    const int w = static_cast<int>(nameW + gap + helpW + 8), h = static_cast<int>(size * 1.35 + 4);
    Canvas c(w, h);
    c.OutlinedText(4, size * 1.05 + 2, size, screen, 0xFFFFE080, 0xFF101018, 2);
    c.OutlinedText(4 + nameW + gap, size * 1.05 + 2, size * 0.8, help, 0xFFFFFFFF, 0xFF101018, 1.5);
    return c.Png();
}

// Big banner words: gold gradient letters with a dark rim and a soft glow behind.
void Banner(Canvas& c, double cx, double baseline, double size, const std::string& text, uint32_t top,
            uint32_t bottom) {
    const double w = c.TextWidth(size, text);
    c.Colour(0x80000000)
        .RoundRect(cx - w / 2 - size * 0.4, baseline - size * 1.0, w + size * 0.8, size * 1.3, size * 0.3);
    c.Fill();
    cairo_t* cr = c.Cr();
    cairo_move_to(cr, cx - w / 2, baseline);
    cairo_text_path(cr, text.c_str());
    c.Colour(0xFF101018);
    cairo_set_line_width(cr, size / 6);
    cairo_stroke_preserve(cr);
    c.Linear(0, baseline - size * 0.8, 0, baseline, {{0, top}, {1, bottom}});
    cairo_fill(cr);
}

// A front-end panel: a rounded dark-blue box with a light rim and a title.
void Panel(Canvas& c, double x, double y, double w, double h, const std::string& title,
           uint32_t accent = 0xFF8CB4FF) {
    c.Colour(0xFF1A2848).RoundRect(x, y, w, h, 12).Fill();
    c.Colour(accent).RoundRect(x + 1.5, y + 1.5, w - 3, h - 3, 11).Stroke(3);
    if (!title.empty()) {
        c.Colour(Alpha(accent, 0.35)).RoundRect(x + 6, y + 6, w - 12, 30, 8).Fill();
        c.Text(x + w / 2, y + 28, 20, title, 0xFFFFFFFF, Align::Centre);
    }
}

// A button with its label; `lit` is the pointed-at look.
void ButtonShape(Canvas& c, double x, double y, double w, double h, const std::string& label, bool lit,
                 uint32_t accent = 0xFF8CB4FF) {
    // Solid colours: a button reads at a glance, lit or not.
    c.Colour(lit ? 0xFFF8C040 : 0xFF24385E).RoundRect(x, y, w, h, h / 3).Fill();
    c.Colour(lit ? 0x60FFFFFF : 0x30FFFFFF).RoundRect(x + 3, y + 3, w - 6, h * 0.4, h / 4).Fill();
    c.Colour(lit ? 0xFFFFFFFF : accent).RoundRect(x + 1, y + 1, w - 2, h - 2, h / 3).Stroke(2);
    double size = std::min(h * 0.55, 22.0);
    while (size > 8 && c.TextWidth(size, label) > w - 12) size -= 1;
    c.CentredText(x, y, w, h, size, label, lit ? 0xFF201408 : 0xFFFFFFFF);
}

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        else if (ch == '_')
            ch = ' ';
    return s;
}

// A label in words for a front-end file, from its name.
std::string LabelOf(const std::string& name) {
    const std::string b = Base(name);
    static const std::pair<const char*, const char*> kWords[] = {
        {"menu_02_option", "OPTION"},
        {"menu_03_extra", "EXTRA"},
        {"menu_05_exit", "EXIT"},
        {"menu_06_ranking", "RANKING"},
        {"menu_08_medal", "MEDALS"},
        {"menu_09_stage", "STAGE SELECT"},
        {"menu_10_gohan", "GOHAN"},
        {"menu_11_cg", "PICTURES"},
        {"menu_12_scene", "SCENES"},
        {"menu_13_omake", "BONUS"},
        {"menu_14_tuto", "TUTORIAL"},
        {"menu_15_ol", "NORMAL MODE"},
        {"menu_16_ex", "EX MODE"},
        {"yes_or_no_b_yes", "YES"},
        {"yes_or_no_b_no", "NO"},
        {"slotdelete", "DELETE"},
        {"difficulty_easy", "EASY"},
        {"difficulty_normal", "NORMAL"},
        {"difficulty_hard", "HARD"},
        {"modeselect_normal", "NORMAL"},
        {"modeselect_ex", "EX"},
        {"resume", "RESUME"},
        {"retry", "RETRY"},
        {"quit", "QUIT"},
        {"replay", "REPLAY"},
        {"select_cur_left", "<"},
        {"select_cur_right", ">"},
        {"textskip2", "SKIP"},
        {"textskip", "SKIP  (CTRL)"},
        {"score", "SCORE"},
        {"hiscore", "HI-SCORE"},
        {"result_bombbonus", "BOMB BONUS"},
        {"result_lifebonus", "LIFE BONUS"},
        {"result_optionbonus", "OPTION BONUS"},
        {"result_title", "STAGE RESULT"},
        {"result_totalbonus", "TOTAL BONUS"},
        {"mul", "x"},
        {"equal", "="},
        {"medalget_stg", "MEDAL GET!"},
        {"fever", "FEVER!!"},
        {"medal_new", "NEW"},
        {"stage_st", "START"},
        {"stage_ex", "EX STAGE"},
        {"stage_hell", "HELL STAGE"},
        {"slot_nodata", "NO DATA"},
        {"empty", "NOT YET SEEN"},
    };
    for (const auto& [key, words] : kWords)
        if (b.rfind(key, 0) == 0) return words;
    if (b.rfind("stage_0", 0) == 0) return "STAGE " + b.substr(7);
    if (b.rfind("st0", 0) == 0 && b.size() >= 4) return "STAGE " + b.substr(3, 1);
    if (b.rfind("stex", 0) == 0) return "EX STAGE";
    if (b.rfind("sthl", 0) == 0) return "HELL STAGE";
    return Upper(b);
}

// ---- digits ----

// 12 cells of w x h: the digits 0-9, the minus sign and a comma.
std::vector<uint8_t> DigitSheet(int w, int h, uint32_t top, uint32_t bottom) {
    Canvas c(w * 12, h);
    const char* glyphs[12] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", ","};
    const double size = h * 0.95;
    for (int i = 0; i < 12; ++i) {
        const double cx = i * w + w / 2.0, base = h * 0.86;
        const double tw = c.TextWidth(size, glyphs[i]);
        cairo_t* cr = c.Cr();
        cairo_move_to(cr, cx - tw / 2, base);
        cairo_text_path(cr, glyphs[i]);
        c.Colour(0xFF101020);
        cairo_set_line_width(cr, std::max(2.0, h / 10.0));
        cairo_stroke_preserve(cr);
        c.Linear(0, 0, 0, h, {{0, top}, {1, bottom}});
        cairo_fill(cr);
    }
    return c.Png();
}

// ---- backgrounds ----

}  // namespace

std::vector<uint8_t> Sky(int w, int h, uint32_t top, uint32_t bottom, bool stars, uint32_t seed) {
    Canvas c(w, h);
    c.Linear(0, 0, 0, h, {{0, top}, {1, bottom}}).Rect(0, 0, w, h).Fill();
    uint32_t r = seed;
    auto next = [&] { return (r = r * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < (stars ? 140 : 0); ++i) {
        const double x = next() % w, y = next() % (h * 2 / 3), s = 0.6 + (next() % 100) / 80.0;
        c.Colour(Alpha(0xFFFFFFFF, 0.4 + (next() % 60) / 100.0)).Circle(x, y, s).Fill();
    }
    return c.Png();
}

// Clouds in a band, transparent around them (a layer that scrolls over the sky, its copies side
// by side). Every puff stays inside the picture, clear of its edges: a cloud cut by an edge shows
// as a straight line through it, and the column where two copies meet may be drawn by both.
namespace {

// The puffs of Clouds() on a band of w x h whose top lies `band` down the canvas.
void CloudPuffs(Canvas& c, double band, int w, int h, uint32_t colour, uint32_t seed) {
    uint32_t r = seed;
    auto next = [&] { return (r = r * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 14; ++i) {
        const double s = std::min(30.0 + next() % 50, h / 2.2);
        // The puffs reach 1.5 s to either side of the cloud's middle, 0.6 s above it and 0.84 s
        // below (the outer puffs sit lower).
        const double x =
            std::clamp((i + 0.5) * w / 14.0 + (next() % 40) - 20.0, 1.5 * s + 3, w - 1.5 * s - 3);
        const double top = 0.6 * s + 3, bottom = h - 0.84 * s - 3;
        const double y = band + top + next() % std::max(1, static_cast<int>(bottom - top));
        for (int k = 0; k < 5; ++k) {
            const double cx = x + (k - 2) * s * 0.45, cy = y + std::abs(k - 2) * s * 0.12;
            c.Radial(cx, cy, 0, s * 0.6,
                     {{0, Alpha(colour, 0.85)}, {0.7, Alpha(colour, 0.6)}, {1, Alpha(colour, 0)}});
            c.Circle(cx, cy, s * 0.6).Fill();
        }
    }
}

}  // namespace

std::vector<uint8_t> Clouds(int w, int h, uint32_t colour, uint32_t seed) {
    Canvas c(w, h);
    CloudPuffs(c, 0, w, h, colour, seed);
    return c.Png();
}

std::vector<uint8_t> CloudySky(int w, int h, uint32_t top, uint32_t bottom, uint32_t clouds, uint32_t seed) {
    Canvas c(w, h);
    c.Linear(0, 0, 0, h, {{0, top}, {1, bottom}}).Rect(0, 0, w, h).Fill();
    uint32_t r = seed;
    auto next = [&] { return (r = r * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 120; ++i) {
        const double x = next() % w, y = next() % (h / 2), s = 0.6 + (next() % 100) / 80.0;
        c.Colour(Alpha(0xFFFFFFFF, 0.3 + (next() % 60) / 100.0)).Circle(x, y, s).Fill();
    }
    // A far bank low over the horizon and a nearer one under it.
    CloudPuffs(c, h * 0.45, w, static_cast<int>(h * 0.3), Alpha(clouds, 0.7), seed + 1);
    CloudPuffs(c, h * 0.68, w, static_cast<int>(h * 0.32), clouds, seed + 2);
    return c.Png();
}

// Hills or a city skyline along the bottom, transparent above.
std::vector<uint8_t> Ground(int w, int h, uint32_t fill, uint32_t ridge, double waves, bool towers) {
    Canvas c(w, h);
    cairo_t* cr = c.Cr();
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= w; x += 8)
        cairo_line_to(cr, x,
                      h * 0.4 + h * 0.18 * std::sin(x * waves * 2 * kPi / w) +
                          h * 0.06 * std::sin(x * waves * 5 * 2 * kPi / w));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    c.Linear(0, h * 0.2, 0, h, {{0, ridge}, {0.3, fill}, {1, Shade(fill, 0.5)}});
    cairo_fill(cr);
    if (towers)
        for (int x = 40; x < w; x += 150) {
            const double th = h * (0.25 + 0.2 * std::abs(std::sin(x * 0.37)));
            c.Colour(Shade(fill, 0.7)).Rect(x, h - th, 36, th).Fill();
            for (int y = static_cast<int>(h - th) + 8; y < h - 8; y += 14)
                c.Colour(0xFFFFE890).Rect(x + 8, y, 6, 6).Fill().Rect(x + 22, y, 6, 6).Fill();
        }
    return c.Png();
}

namespace {

// ---- sprites ----

// Every motion the same cell.
SpriteArt Single(int motions, Canvas& c, int hitW, int hitH, int frames = 1, int hold = 4) {
    SpriteArt a;
    a.sheet = c.Png();
    SpriteMotion m;
    m.w = c.Width() / frames;
    m.h = c.Height();
    m.frames = frames;
    m.hold = hold;
    m.hitW = hitW;
    m.hitH = hitH;
    a.motions.assign(static_cast<size_t>(motions), m);
    return a;
}

// Frames of an animation drawn by `frame(c, x0, t)` for t from 0 to 1, each `w` x `h`.
SpriteArt Animation(int motions, int frames, int w, int h, int hold,
                    const std::function<void(Canvas&, double, double)>& frame, int hit = 0) {
    Canvas c(w * frames, h);
    for (int i = 0; i < frames; ++i) frame(c, i * w, frames > 1 ? i / double(frames - 1) : 0);
    return Single(motions, c, hit, hit, frames, hold);
}

void Burst(Canvas& c, double x0, double t, double w, uint32_t hot, uint32_t cool) {
    const double cx = x0 + w / 2, cy = w / 2, r = w * (0.18 + 0.32 * t);
    const double a = 1 - t * 0.85;
    c.Radial(cx, cy, 0, r,
             {{0, Alpha(0xFFFFFFFF, a)},
              {0.35, Alpha(hot, a)},
              {0.75, Alpha(cool, a * 0.8)},
              {1, Alpha(cool, 0)}});
    c.Circle(cx, cy, r).Fill();
    for (int k = 0; k < 7; ++k) {
        const double ang = k * 2 * kPi / 7 + 0.4, d = r * (0.6 + 0.5 * t);
        c.Colour(Alpha(0xFF404040, a * 0.6))
            .Circle(cx + std::cos(ang) * d, cy + std::sin(ang) * d, r * 0.18 * (1 - t * 0.5))
            .Fill();
    }
}

SpriteArt Digits(int motions, int w, int h, uint32_t top, uint32_t bottom) {
    SpriteArt a;
    a.sheet = DigitSheet(w, h, top, bottom);
    for (int i = 0; i < motions; ++i) {
        SpriteMotion m;
        m.x = (i % 12) * w;
        m.w = w;
        m.h = h;
        m.hitW = m.hitH = 0;
        a.motions.push_back(m);
    }
    return a;
}

// Motions each with its own cell of a row of cells `w` x `h`, drawn by `cell(c, x0, i)`.
SpriteArt Cells(int motions, int w, int h, int hit, const std::function<void(Canvas&, double, int)>& cell) {
    Canvas c(w * motions, h);
    SpriteArt a;
    for (int i = 0; i < motions; ++i) {
        cell(c, i * w, i);
        SpriteMotion m;
        m.x = i * w;
        m.w = w;
        m.h = h;
        m.hitW = m.hitH = hit;
        a.motions.push_back(m);
    }
    a.sheet = c.Png();
    return a;
}

SpriteArt BannerSprite(int motions, const std::string& text, double size, uint32_t top, uint32_t bottom) {
    Canvas probe(1, 1);
    const int w = static_cast<int>(probe.TextWidth(size, text) + size * 1.2),
              h = static_cast<int>(size * 1.6);
    Canvas c(w, h);
    Banner(c, w / 2.0, h * 0.72, size, text, top, bottom);
    return Single(motions, c, 0, 0);
}

// The stage message window's box, drawn at the world's message position: 836 x 112 from 12 right
// and 20 up of it, room for the name plate along its top and one line of text of up to 27 wide
// characters under it; it ends above the HUD's bomb row. Its fill lets the field show through.
SpriteArt MessageBox(int motions) {
    constexpr int kWidth = 836, kHeight = 112;
    Canvas c(kWidth, kHeight);
    c.Colour(0xA01A2848).RoundRect(0, 0, kWidth, kHeight, 12).Fill();
    c.Colour(0xFFC0D8FF).RoundRect(1.5, 1.5, kWidth - 3, kHeight - 3, 11).Stroke(3);
    SpriteArt art = Single(motions, c, 0, 0);
    for (SpriteMotion& m : art.motions) m.placeX = 12 + kWidth / 2, m.placeY = -20 + kHeight / 2;
    return art;
}

}  // namespace

std::vector<uint8_t> SpeakerPlate(const std::string& speaker, uint32_t hair, bool goggles) {
    Canvas c(220, 44);
    c.Colour(0xE0203050).RoundRect(0, 0, 220, 44, 10).Fill();
    c.Colour(0xFFC0D8FF).RoundRect(1, 1, 218, 42, 10).Stroke(2);
    // The face: skin, the hair over the brow, two eyes; the goggles pushed up on the hair.
    c.Colour(0xFFF4D8C0).Circle(24, 24, 15).Fill();
    c.Colour(hair).Ellipse(24, 13, 17, 8).Fill();
    if (goggles) {
        c.Colour(0xFF303038).Rect(7, 10, 34, 4).Fill();
        c.Colour(0xFF80C8F0).Circle(17, 12, 4).Fill().Circle(31, 12, 4).Fill();
    }
    c.Colour(0xFF202030).Ellipse(19, 26, 2, 3).Fill().Ellipse(29, 26, 2, 3).Fill();
    c.OutlinedText(50, 30, 20, speaker, 0xFFFFFFFF, 0xFF101018, 2);
    return c.Png();
}

BulletLook BulletLookOf(int m) {
    switch (m) {
        case 0:
            return {BulletLook::kRound, kRed, 16, 6};
        case 1:
            return {BulletLook::kRound, kBlue, 24, 10};
        case 2:
            return {BulletLook::kBigRound, kPurple, 40, 20};
        case 3:
            return {BulletLook::kRice, kGreen, 20, 6};
        case 4:
            return {BulletLook::kRice, kCyan, 20, 6};
        case 6:
            return {BulletLook::kRound, kYellow, 20, 8};
        case 7:
            return {BulletLook::kStar, kOrange, 24, 10};
        case 8:
            return {BulletLook::kNeedle, kRed, 28, 4};
        case 9:
            return {BulletLook::kNeedle, kWhite, 28, 4};
        case 10:
            return {BulletLook::kRice, kPurple, 20, 6};
        case 12:
            return {BulletLook::kStar, kYellow, 24, 10};
        case 13:
            return {BulletLook::kNeedle, kBlue, 28, 4};
        case 17:
            return {BulletLook::kBigRound, kGreen, 40, 20};
        case 18:
            return {BulletLook::kNeedle, kYellow, 28, 4};
        case 19:
            return {BulletLook::kRice, kOrange, 20, 6};
        case 20:
            return {BulletLook::kShot, 0xFF80E0FF, 32, 0};  // the player's shot
        case 21:
            return {BulletLook::kShot, 0xFFFFE080, 32, 0};
        case 22:
            return {BulletLook::kBeam, 0xFF60C0FF, 32, 0};  // beam
        case 23:
            return {BulletLook::kBeam, 0xFFFFFFA0, 32, 0};  // powered beam
        case 25:
            return {BulletLook::kNeedle, kOrange, 32, 6};  // missile
        case 26:
            return {BulletLook::kLaser, kPink, 32, 6};  // homing laser head
        case 27:
            return {BulletLook::kCurse, kPurple, 32, 0};
        case 32:
            return {BulletLook::kLaser, 0xFFFF80FF, 32, 0};  // fever laser
        case 37:
            return {BulletLook::kRice, kRed, 20, 6};
        case 38:
            return {BulletLook::kLaser, 0xFF80FFC0, 32, 0};  // lock-on laser
        case 39:
            return {BulletLook::kMarker, 0xFF60FF90, 32, 0};
        default: {
            static const BulletLook::Family fams[] = {BulletLook::kRound, BulletLook::kRice,
                                                      BulletLook::kNeedle, BulletLook::kStar};
            const BulletLook::Family f = fams[m % 4];
            const int size = f == BulletLook::kNeedle ? 28 : f == BulletLook::kStar ? 24 : 20;
            return {f, kBullets[m % 9], size, f == BulletLook::kNeedle ? 4 : 8};
        }
    }
}

void DrawShip(Canvas& c, double cx, double cy, double len, int type) {
    Ship(c, cx, cy, len, type);
}

void DrawButton(Canvas& c, double x, double y, double w, double h, const std::string& label, bool lit) {
    ButtonShape(c, x, y, w, h, label, lit);
}

std::vector<uint8_t> WordsPicture(const std::string& text, double size, uint32_t fill) {
    return Words(text, size, fill);
}

SpriteArt DrawSprite(const std::string& name, int motions) {
    const int type = TypeOf(name);
    // The bullet set: one 40 x 40 cell a motion, each bullet centred in its own size.
    if (Ends(name, "bullet\\bullet.ssf")) {
        SpriteArt a = Cells(motions, 40, 40, 0, [](Canvas& c, double x0, int i) {
            const BulletLook b = BulletLookOf(i);
            Bullet(c, x0 + (40 - b.size) / 2.0, (40 - b.size) / 2.0, b);
        });
        for (int i = 0; i < motions; ++i) {
            const BulletLook b = BulletLookOf(i);
            a.motions[i].x += (40 - b.size) / 2;
            a.motions[i].y = (40 - b.size) / 2;
            a.motions[i].w = a.motions[i].h = b.size;
            a.motions[i].hitW = a.motions[i].hitH = b.hit ? b.hit : 8;
        }
        return a;
    }
    if (Ends(name, "bullet\\laser1.ssf"))
        return Cells(motions, 64, 16, 8, [](Canvas& c, double x0, int i) {
            const uint32_t col = kBullets[i % 9];
            c.Linear(x0, 0, x0, 16,
                     {{0, Alpha(col, 0)}, {0.3, col}, {0.5, 0xFFFFFFFF}, {0.7, col}, {1, Alpha(col, 0)}});
            c.Rect(x0, 2, 64, 12).Fill();
        });
    // Ships: 64 x 40, a 6 x 6 hit box; motions 1 and 2 bank, 4 charged, 6 grazing.
    if (Ends(name, "tolvmar.ssf") || Ends(name, "pelzorin\\pelzorin.ssf") ||
        Ends(name, "quessra\\player.ssf") || Ends(name, "darktolv\\darktolv.ssf"))
        return Cells(motions, 72, 48, 6, [type](Canvas& c, double x0, int i) {
            if (i == 4) c.Glow(x0 + 36, 24, 24, 0xA0FFFFFF);
            if (i == 6) c.Glow(x0 + 36, 24, 24, 0x80FFE060);
            Ship(c, x0 + 38, 24, 64, type, i == 1 ? 1 : i == 2 ? -1 : 0);
        });
    if (Has(name, "\\option") && Ends(name, "option.ssf"))
        return Cells(motions, 28, 28, 16, [type](Canvas& c, double x0, int i) {
            const uint32_t col = kCharacter[type];
            c.Glow(x0 + 14, 14, 14, Alpha(i == 2 || i == 3 ? 0xFFFFFFFF : col, 0.8));
            c.Radial(x0 + 11, 11, 0, 10, {{0, 0xFFFFFFFF}, {1, col}}).Circle(x0 + 14, 14, 8).Fill();
            c.Colour(0xFF101018).Circle(x0 + 14, 14, 8).Stroke(1.5);
            if (i == 1) c.Text(x0 + 14, 19, 12, "O", 0xFF101018, Align::Centre);
        });
    if (Has(name, "cutin.ssf")) {
        // The bomb's cut-in is drawn centred on the field's left edge: only its right half shows,
        // a band in the ship's colour with the ship and the name of its bomb.
        static const char* const kBombName[] = {"STARFALL", "TWIN GALE", "SEEKER RAIN", "NIGHTFALL"};
        Canvas c(800, 160);
        c.Linear(400, 0, 800, 0,
                 {{0, Alpha(kCharacter[type], 0.85)},
                  {0.7, Alpha(kCharacter[type], 0.6)},
                  {1, Alpha(kCharacter[type], 0)}});
        c.Rect(400, 30, 400, 100).Fill();
        Ship(c, 485, 80, 120, type);
        c.OutlinedText(560, 92, 30, kBombName[type], 0xFFFFFFFF, 0xFF101018, 3);
        return Single(motions, c, 0, 0);
    }
    if (Has(name, "event\\actor\\") ||
        (Has(name, "characterselect\\") && !Has(name, "bar.ssf") && !Ends(name, "characterselect.ssf"))) {
        // A character: a portrait bust in the character's colour with a name plate.
        const bool cat = Has(name, "neko");
        Canvas c(256, 320);
        const uint32_t col = cat ? 0xFF8C7A6A : kCharacter[type];
        c.Radial(128, 150, 10, 150, {{0, Alpha(col, 0.5)}, {1, Alpha(col, 0)}}).Circle(128, 150, 150).Fill();
        c.Linear(0, 180, 0, 320, {{0, col}, {1, Shade(col, 0.5)}})
            .Poly({40, 320, 60, 210, 196, 210, 216, 320})
            .Fill();
        c.Colour(0xFFF4D8C0).Circle(128, 140, 58).Fill();
        if (cat) {
            c.Colour(col).Poly({80, 110, 90, 50, 120, 92}).Fill().Poly({176, 110, 166, 50, 136, 92}).Fill();
            c.Colour(col).Circle(128, 140, 58).Fill();
        } else {
            c.Colour(Shade(col, 0.6)).Ellipse(128, 104, 64, 34).Fill();
        }
        c.Colour(0xFF202030).Ellipse(106, 144, 6, 9).Fill().Ellipse(150, 144, 6, 9).Fill();
        c.Colour(0xFFC06060).Ellipse(128, 172, 10, 4).Fill();
        c.Colour(0xC0101018).RoundRect(28, 272, 200, 36, 10).Fill();
        c.CentredText(28, 272, 200, 36, 18, cat ? Upper(Base(name)) : kCharacterName[type], 0xFFFFFFFF);
        return Single(motions, c, 0, 0);
    }
    // Enemies: each kind its own shape and size, the hit box a little inside the picture.
    if (Has(name, "enemy\\") && !Ends(name, "enemy\\flash.ssf")) {
        const std::string kind = Base(name);
        const int size = kind == "carrier"    ? 160
                         : kind == "rock"     ? 112
                         : kind == "crate"    ? 64
                         : kind == "turret"   ? 36
                         : kind == "spark"    ? 24
                         : kind == "snake"    ? 44
                         : kind == "rockcore" ? 48
                                              : 48;
        Canvas c(size, kind == "carrier" ? 80 : size);
        EnemyShape(c, size / 2.0, c.Height() / 2.0, size / 2.0 - 2, kind);
        return Single(motions, c, static_cast<int>(size * 0.7), static_cast<int>(c.Height() * 0.7));
    }
    if (Has(name, "boss\\") && Ends(name, ".ssf")) {
        Canvas c(224, 176);
        Guardian(c, 112, 88, 216, 168);
        return Single(motions, c, 150, 110);
    }
    // Items: letters on gems.
    if (Ends(name, "item\\scoreup.ssf") || Ends(name, "item\\tunakan.ssf") || Ends(name, "item\\light.ssf")) {
        const bool tuna = Has(name, "tunakan"), light = Has(name, "light");
        return Cells(motions, 32, 32, 32, [tuna, light](Canvas& c, double x0, int) {
            if (light) {
                c.Glow(x0 + 16, 16, 16, 0xC0FFFFA0);
                return;
            }
            const uint32_t col = tuna ? 0xFF40A0E0 : 0xFFFFD040;
            c.Glow(x0 + 16, 16, 16, Alpha(col, 0.7));
            if (tuna)
                c.Linear(x0, 6, x0, 26, {{0, 0xFFE0E8F0}, {1, 0xFF6080A0}})
                    .RoundRect(x0 + 6, 7, 20, 18, 5)
                    .Fill();
            else
                c.Radial(x0 + 13, 12, 0, 12, {{0, 0xFFFFFFFF}, {1, col}})
                    .Poly({x0 + 16, 3, x0 + 28, 16, x0 + 16, 29, x0 + 4, 16})
                    .Fill();
            c.Colour(0xFF101018).Text(x0 + 16, 22, 15, tuna ? "T" : "S", 0xFF101018, Align::Centre);
        });
    }
    // Digits of the score, high score, tally, combo and time.
    if (Has(name, "spritefigure\\score")) return Digits(motions, 16, 24, 0xFFFFFFFF, 0xFF80C8FF);
    if (Has(name, "spritefigure\\hiscore")) return Digits(motions, 16, 24, 0xFFFFF4C0, 0xFFFFB040);
    if (Has(name, "spritefigure\\result")) return Digits(motions, 24, 32, 0xFFFFFFFF, 0xFFFFD060);
    if (Has(name, "spritefigure\\time")) return Digits(motions, 20, 28, 0xFFFFFFFF, 0xFFA0FFA0);
    if (Ends(name, "combo\\figure.ssf")) return Digits(motions, 60, 64, 0xFFFFFFFF, 0xFFFF6090);
    if (Has(name, "rank_no")) return Digits(motions, 24, 32, 0xFFFFFFFF, 0xFFFFD060);
    // Banners.
    // The game over, the tally and the warning draw their banners at the view's corner: each
    // motion places its picture, the game over's and the warning's in the middle of the view, the
    // tally's below the tally's rows.
    if (Has(name, "gameover")) {
        SpriteArt art = BannerSprite(motions, "GAME OVER", 64, 0xFFFFA0A0, 0xFFC02030);
        for (SpriteMotion& m : art.motions) m.placeX = 512, m.placeY = 260;
        return art;
    }
    if (Has(name, "stageclear")) {
        SpriteArt art = BannerSprite(motions, "STAGE CLEAR", 52, 0xFFFFFFC0, 0xFFFFA020);
        for (SpriteMotion& m : art.motions) m.placeX = 512, m.placeY = 532;
        return art;
    }
    if (Has(name, "warning")) {
        Canvas c(640, 120);
        for (int i = 0; i < 20; ++i)
            c.Colour(0xC0E02020)
                .Poly({i * 40.0, 0, i * 40 + 20.0, 0, i * 40 - 10.0, 16, i * 40 - 30.0, 16})
                .Fill();
        for (int i = 0; i < 20; ++i)
            c.Colour(0xC0E02020)
                .Poly({i * 40.0, 104, i * 40 + 20.0, 104, i * 40 - 10.0, 120, i * 40 - 30.0, 120})
                .Fill();
        Banner(c, 320, 82, 60, "WARNING", 0xFFFFE0E0, 0xFFFF3030);
        SpriteArt art = Single(motions, c, 0, 0);
        for (SpriteMotion& m : art.motions) m.placeX = 512, m.placeY = 288;
        return art;
    }
    if (Ends(name, "combo\\combo.ssf"))
        return Cells(motions, 160, 40, 0, [](Canvas& c, double x0, int i) {
            c.OutlinedText(x0 + 80, 32, 30, i ? "HITS" : "COMBO", 0xFFFFE060, 0xFF101018, 2.5, Align::Centre);
        });
    if (Has(name, "comboex"))
        return Cells(motions, 256, 64, 0, [type](Canvas& c, double x0, int i) {
            const char* w[] = {"GREAT!", "EXCELLENT!", "MAX COMBO!"};
            c.Colour(Alpha(kCharacter[type], 0.7)).RoundRect(x0 + 4, 8, 248, 48, 16).Fill();
            c.OutlinedText(x0 + 128, 44, 26, w[i % 3], 0xFFFFFFFF, 0xFF101018, 2.5, Align::Centre);
        });
    if (Ends(name, "title\\title2.ssf"))
        return Cells(motions, 400, 48, 0, [](Canvas& c, double x0, int i) {
            c.OutlinedText(x0 + 200, 36, 32, i ? "PRESS Z" : "VESTRIGAL", 0xFFFFFFFF, 0xFF101830, 3,
                           Align::Centre);
        });
    if (Has(name, "messagewindow\\window")) {
        // Drawn at the world's message position (the view's left edge, 420 down): the box holds
        // the name plate along its top and one line of text below it (the text starts 64 right
        // and 40 down of that position), and ends above the HUD's bomb row (100 down of it),
        // which would show through it. Translucent, so the field shows through.
        SpriteArt art = MessageBox(motions);
        return art;
    }
    if (Has(name, "messagewindow\\prompt")) {
        // Four bobbing frames and an empty fifth: the closing motion (the third) shows the empty
        // one, so the mark of a line already read is gone while the next line types.
        SpriteArt art = Animation(motions, 5, 24, 24, 6, [](Canvas& c, double x0, double t) {
            if (t >= 1) return;
            const double dy = 4 * std::sin(t * 1.25 * kPi);
            c.Colour(0xFFFFFFFF).Poly({x0 + 4, 6 + dy, x0 + 20, 6 + dy, x0 + 12, 18 + dy}).Fill();
        });
        for (SpriteMotion& m : art.motions) m.w = 24, m.frames = 4;
        if (art.motions.size() > 2) art.motions[2].x = 4 * 24, art.motions[2].frames = 1;
        return art;
    }
    if (Has(name, "bar\\bar.ssf")) {
        // The front-end screens draw it at their top-left corner: a gold rule along the top edge.
        SpriteArt art = Cells(motions, 1024, 6, 0, [](Canvas& c, double x0, int) {
            c.Linear(x0, 0, x0 + 1024, 0,
                     {{0, 0x00FFE060}, {0.1, 0xC0FFE060}, {0.9, 0xC0FFE060}, {1, 0x00FFE060}});
            c.Rect(x0, 1, 1024, 4).Fill();
        });
        for (SpriteMotion& m : art.motions) m.placeX = 512, m.placeY = 3;
        return art;
    }
    if (Ends(name, "characterselect.ssf")) {
        // The character select's marks, each where the screen draws it: 0 at the corner says what
        // the countdown beside it is, 1 under the ship's name says how to take it, 3 over the
        // carousel is left empty, 4 and 5 either side of the carousel are its arrows.
        SpriteArt art = Cells(motions, 320, 40, 0, [](Canvas& c, double x0, int i) {
            if (i == 0) c.OutlinedText(x0 + 8, 28, 18, "TIME LEFT", 0xFFFFE060, 0xFF101018, 2);
            if (i == 1) {
                c.Colour(0xC0101830).RoundRect(x0 + 10, 4, 300, 32, 12).Fill();
                c.Colour(0xFFFFE060).RoundRect(x0 + 10.5, 4.5, 299, 31, 12).Stroke(1.5);
                c.CentredText(x0 + 10, 4, 300, 32, 16, "Z or click: fly this ship", 0xFFFFFFFF);
            }
            if (i == 4 || i == 5) {
                const double m = x0 + 160, d = i == 4 ? 1 : -1;
                c.Colour(0xFFFFE060).Poly({m - 10 * d, 6, m + 12 * d, 20, m - 10 * d, 34}).Fill();
            }
        });
        if (!art.motions.empty()) art.motions[0].placeX = 290, art.motions[0].placeY = 48;
        return art;
    }
    // Effects as frames.
    if (Has(name, "explosion1") || Has(name, "fire9") || Has(name, "fire1.ssf") || Has(name, "bullet\\fire"))
        return Animation(motions, 8, 64, 64, 3,
                         [](Canvas& c, double x0, double t) { Burst(c, x0, t, 64, 0xFFFFC040, 0xFFE04010); });
    if (Has(name, "shot1crash") || Has(name, "beam1crash") || Has(name, "enemy\\flash"))
        return Animation(motions, 4, 32, 32, 2,
                         [](Canvas& c, double x0, double t) { Burst(c, x0, t, 32, 0xFF80E0FF, 0xFF4060FF); });
    if (Has(name, "debiris"))
        return Animation(motions, 6, 16, 16, 3, [](Canvas& c, double x0, double t) {
            c.Colour(0xFF807060)
                .Poly({x0 + 8 + 6 * std::cos(t * 6), 8 + 6 * std::sin(t * 6), x0 + 8 - 5 * std::sin(t * 6),
                       8 + 5 * std::cos(t * 6), x0 + 8 - 4 * std::cos(t * 6), 8 - 4 * std::sin(t * 6)});
            c.Fill();
        });
    if (Has(name, "smoke"))
        return Animation(motions, 6, 48, 48, 4, [](Canvas& c, double x0, double t) {
            c.Radial(x0 + 24, 24, 0, 10 + 14 * t, {{0, Alpha(0xFF909090, 0.6 * (1 - t))}, {1, 0}});
            c.Circle(x0 + 24, 24, 10 + 14 * t).Fill();
        });
    if (Has(name, "rub"))
        return Animation(motions, 4, 24, 24, 2, [](Canvas& c, double x0, double t) {
            c.Colour(Alpha(0xFFFFFFFF, 1 - t)).Circle(x0 + 12, 12, 3 + 8 * t).Stroke(2);
        });
    if (Has(name, "aura8") || Has(name, "glow1") || Has(name, "flash2") || Has(name, "flash3") ||
        Has(name, "energy2") || Has(name, "tolvimar\\light"))
        return Animation(motions, 4, 64, 64, 4, [name](Canvas& c, double x0, double t) {
            const uint32_t col = Has(name, "energy2") ? 0xFFC060FF
                                 : Has(name, "aura")  ? 0xFFFF60A0
                                                      : 0xFFA0E0FF;
            c.Glow(x0 + 32, 32, 22 + 10 * std::sin(t * kPi), Alpha(col, 0.8));
        });
    if (Has(name, "star.ssf"))
        return Animation(motions, 4, 24, 24, 3, [](Canvas& c, double x0, double t) {
            c.Glow(x0 + 12, 12, 12, Alpha(0xFFFFF0A0, 0.6));
            c.Colour(0xFFFFFFFF).Star(x0 + 12, 12, 8 + 3 * std::sin(t * kPi), 3, 4, t).Fill();
        });
    if (Has(name, "hitarea"))
        return Cells(motions, 32, 32, 0, [](Canvas& c, double x0, int i) {
            if (i == 0) {
                c.Colour(0xFFFF3040).Circle(x0 + 16, 16, 5).Fill();
                c.Colour(0xFFFFFFFF).Circle(x0 + 16, 16, 5).Stroke(1.5);
            } else {
                c.Colour(0xC0FFFFFF).Circle(x0 + 16, 16, 13).Stroke(2);
                c.Colour(0xC0FF4060).Circle(x0 + 16, 16, 4).Fill();
            }
        });
    // Anything else: a soft glow so nothing shows as a square.
    Canvas c(32, 32);
    c.Glow(16, 16, 16, 0xC0FFFFFF);
    return Single(motions, c, 24, 24);
}

std::vector<uint8_t> DrawPicture(const std::string& name) {
    const int type = TypeOf(name);
    const std::string base = Base(name);
    // Backgrounds: far sky and near clouds or hills.
    if (Ends(name, "system\\back2.png")) return Sky(1024, 576, 0xFF1C3C78, 0xFF88B8E8, false, 7);
    if (Ends(name, "system\\back3.png")) return Clouds(2048, 200, 0xFFFFFFFF, 11);
    if (Ends(name, "terop01.png")) {
        Canvas c(1024, 576);
        c.Clear(0xFF101828);
        c.Text(512, 270, 28, "This is a demonstration of the Vestrigal engine.", 0xFFE0E0E0, Align::Centre);
        c.Text(512, 320, 20, "Press Z to continue", 0xFF909090, Align::Centre);
        return c.Png();
    }
    if (Ends(name, "thanks.png")) {
        Canvas c(1024, 576);
        c.Linear(0, 0, 0, 576, {{0, 0xFF101830}, {1, 0xFF304878}}).Rect(0, 0, 1024, 576).Fill();
        Banner(c, 512, 300, 56, "THANK YOU FOR PLAYING", 0xFFFFFFFF, 0xFFA0C8FF);
        return c.Png();
    }
    // The HUD.
    if (Ends(name, "system\\score.png") || Ends(name, "system\\hiscore.png"))
        return Words(LabelOf(name), 16, 0xFFFFFFFF);
    if (Ends(name, "life_icon.png") || Ends(name, "quessra\\life.png")) {
        Canvas c(28, 20);
        Ship(c, 15, 10, 26, type);
        return c.Png();
    }
    if (Ends(name, "bomb\\bomb.png")) {
        Canvas c(24, 24);
        c.Radial(10, 10, 0, 12, {{0, 0xFFFFFFFF}, {1, 0xFF30A040}}).Circle(12, 13, 9).Fill();
        c.Colour(0xFF101018).Circle(12, 13, 9).Stroke(1.5);
        c.Text(12, 18, 12, "B", 0xFF101018, Align::Centre);
        c.Colour(0xFFFFC040).Star(19, 4, 4, 1.5, 4).Fill();
        return c.Png();
    }
    if (Has(name, "bosslifebar01")) {
        // The boss gauge's frame: a recess for the main bar at (54, 41) and two thin ones at
        // (145, 64) and (145, 78), where the gauge draws its bars, and the word BOSS.
        // It lies over the field, where bullets fly: every part of it lets them show through.
        Canvas c(640, 100);
        c.Colour(0x50101018).RoundRect(0, 24, 640, 76, 14).Fill();
        c.Colour(0xA0C0C8E0).RoundRect(1, 25, 638, 74, 14).Stroke(2);
        c.Colour(0x60000000)
            .Rect(52, 39, 484, 20)
            .Fill()
            .Rect(143, 62, 484, 14)
            .Fill()
            .Rect(143, 76, 484, 14)
            .Fill();
        c.Text(10, 56, 15, "BOSS", 0xA0FF8080);
        return c.Png();
    }
    if (Has(name, "lifebar01")) {
        Canvas c(64, 12);
        c.Colour(0xC0101018).RoundRect(0, 0, 64, 12, 4).Fill();
        c.Colour(0xFFC0C8E0).RoundRect(1, 1, 62, 10, 4).Stroke(2);
        return c.Png();
    }
    if (Has(name, "lifebar02") || Has(name, "bosslifebar_gauge")) {
        const bool boss = Has(name, "boss"), thin = Has(name, "gauge02");
        const int w = boss ? 480 : 60, h = boss ? (thin ? 12 : 16) : 8;
        Canvas c(w, h);
        const uint32_t a = thin ? 0xFFFFA040 : boss ? 0xFFFF4060 : 0xFF60E080;
        if (boss) {  // over the field: bullets show through the boss's bars
            c.Linear(0, 0, 0, h, {{0, 0xC0FFFFFF}, {0.4, Alpha(a, 0.75)}, {1, Alpha(Shade(a, 0.6), 0.75)}})
                .Rect(0, 0, w, h)
                .Fill();
            return c.Png();
        }
        c.Linear(0, 0, 0, h, {{0, 0xFFFFFFFF}, {0.4, a}, {1, Shade(a, 0.6)}}).Rect(0, 0, w, h).Fill();
        return c.Png();
    }
    if (Has(name, "text\\result\\")) {
        if (base == "result_title") return Words("STAGE RESULT", 36, 0xFFFFFFFF, 0xFF203060);
        return Words(LabelOf(name), 24, base == "result_totalbonus" ? 0xFFFFE060 : 0xFFFFFFFF);
    }
    if (Has(name, "fever.png")) return Words("FEVER!!", 48, 0xFFFF60A0);
    if (Has(name, "medalget")) return Words("MEDAL GET!", 28, 0xFFFFE060);
    if (Has(name, "textskip")) return Words(LabelOf(name), 14, 0xFFFFFFFF);
    // The pause menu.
    if (Has(name, "system\\pause\\")) {
        if (base == "pause01" || base == "pause02") {
            // The screen puts the three 200 x 40 buttons 40 in and 60, 130 and 200 down.
            Canvas c(280, 290);
            Panel(c, 0, 0, 280, 290, base == "pause01" ? "PAUSE" : "");
            return c.Png();
        }
        Canvas c(200, 40);
        ButtonShape(c, 0, 0, 200, 40, LabelOf(name), Ends(base, "_on"));
        return c.Png();
    }
    // Bombs: six full-screen frames of a burst of light in the character's colour.
    if (Has(name, "bomb_0")) {
        const int k = base.back() - '0';
        Canvas c(320, 320);
        const double t = (k - 1) / 5.0;
        c.Radial(160, 160, 0, 40 + 120 * t,
                 {{0, 0xFFFFFFFF}, {0.4, Alpha(kCharacter[type], 0.9)}, {1, Alpha(kCharacter[type], 0)}});
        c.Circle(160, 160, 40 + 120 * t).Fill();
        for (int i = 0; i < 12; ++i) {
            const double a = i * kPi / 6 + t;
            c.Colour(Alpha(0xFFFFFFFF, 0.5 * (1 - t)))
                .Poly({160, 160, 160 + 160 * std::cos(a), 160 + 160 * std::sin(a),
                       160 + 160 * std::cos(a + 0.08), 160 + 160 * std::sin(a + 0.08)});
            c.Fill();
        }
        return c.Png();
    }
    if (Has(name, "firespark")) {
        Canvas c(16, 16);
        c.Glow(8, 8, 8, 0xFFFFC060);
        return c.Png();
    }
    // The world map: sea and land with a route; the stage markers carry their numbers.
    if (Ends(name, "fullmap\\map4.png")) {
        // The world map the stage select and the map between stages scroll over (2048 x 2048):
        // sea, an island round each stage's point and the dotted route between them.
        static const double kRoute[][2] = {{0, 2200},    {460, 1509}, {838, 1521}, {1400, 1383},
                                           {1181, 1278}, {583, 1077}, {860, 1050}, {1170, 450},
                                           {1619, 429},  {368, 635},  {837, 436}};
        Canvas c(2048, 2048);
        c.Linear(0, 0, 0, 2048, {{0, 0xFF1A4E8A}, {1, 0xFF0E2C58}}).Rect(0, 0, 2048, 2048).Fill();
        for (const auto& p : kRoute) {
            c.Colour(0xFFE0D0A0).Circle(p[0], p[1], 150).Fill();
            c.Colour(0xFF5A9A50).Circle(p[0], p[1], 138).Fill();
            c.Colour(0xFF3E7A3A).Ellipse(p[0] + 40, p[1] - 30, 60, 36).Fill();
        }
        cairo_t* cr = c.Cr();
        const double dash[] = {18, 14};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, kRoute[0][0], kRoute[0][1]);
        for (const auto& p : kRoute) cairo_line_to(cr, p[0], p[1]);
        c.Colour(0xFFFFF0C0).Stroke(6);
        cairo_set_dash(cr, nullptr, 0, 0);
        for (const auto& p : kRoute) c.Colour(0xFFFFFFFF).Circle(p[0], p[1], 10).Fill();
        return c.Png();
    }
    if (Ends(name, "fullmap\\flag.png")) {
        Canvas c(32, 40);
        c.Colour(0xFF503820).Rect(4, 2, 3, 38).Fill();
        c.Colour(0xFFFF4040).Poly({7, 4, 30, 11, 7, 18}).Fill();
        return c.Png();
    }
    if (Has(name, "stage\\fullmap\\")) {
        const bool front = base[0] == 'f';
        const std::string n = front ? base.substr(1) : base;
        if (front) {
            // The stage select's card of the chosen stage, drawn up and right of its island (where
            // the next island may lie): a question naming the stage, and the keys.
            Canvas c(260, 64);
            c.Colour(0xFFF0C040).RoundRect(0, 0, 260, 64, 12).Fill();
            c.Colour(0xFFFFFFFF).RoundRect(1, 1, 258, 62, 11).Stroke(2);
            c.CentredText(0, 2, 260, 36, 22, "FLY STAGE " + std::to_string(std::atoi(n.c_str())) + "?",
                          0xFF201408);
            c.CentredText(0, 34, 260, 24, 12, "Z: YES   X: BACK   LEFT/RIGHT: ANOTHER", 0xFF402810);
            return c.Png();
        }
        Canvas c(160, 48);
        c.Colour(front ? 0xFFF0C040 : 0xFF203048).RoundRect(0, 0, 160, 48, 12).Fill();
        c.Colour(0xFFFFFFFF).RoundRect(1, 1, 158, 46, 11).Stroke(2);
        c.CentredText(0, 0, 160, 48, 20, "STAGE " + std::to_string(std::atoi(n.c_str())),
                      front ? 0xFF201408 : 0xFFFFFFFF);
        return c.Png();
    }
    if (Has(name, "text\\face\\")) return SpeakerPlate("NAVIGATOR", 0xFF504060, false);
    // ---- the front-end ----
    // Buttons (a normal and a pointed-at look) and dialogs with their words.
    const bool lit = Ends(base, "_over") || Ends(base, "_02") || Ends(base, "_on");
    if (Has(name, "title\\button\\")) {
        Canvas c(240, 32);
        ButtonShape(c, 0, 0, 240, 32, LabelOf(name), lit);
        return c.Png();
    }
    if (Has(name, "ranking\\dialog\\")) {
        // The replay dialog's stage buttons, centred 100 apart on the dialog: a recorded stage's
        // (its plain and pointed-at looks) and a dimmed one for a stage without a run.
        Canvas c(92, 44);
        const bool none = Ends(base, "_00");
        ButtonShape(c, 0, 0, 92, 44, LabelOf(name), Ends(base, "_01"), none ? 0xFF506078 : 0xFF8CB4FF);
        if (none) c.Colour(0x90101828).RoundRect(0, 0, 92, 44, 14).Fill();
        return c.Png();
    }
    if (Has(name, "dialog\\")) {
        if (Ends(base, "_main") || Ends(base, "_main_mini")) {
            const bool big = base == "slot2_main";
            const std::string title = Has(base, "difficulty")    ? "CHOOSE THE DIFFICULTY"
                                      : Has(base, "modeselect")  ? "CHOOSE THE MODE"
                                      : Has(base, "charaselect") ? "CHOOSE YOUR SHIP"
                                      : Has(base, "slot2")       ? "START FROM THIS SLOT?"
                                      : Has(base, "slot3")       ? "DELETE THIS SLOT?"
                                      : Has(base, "dialog_r")    ? "RANKING"
                                                                 : "ARE YOU SURE?";
            // Tall enough to hold the buttons the screens place on it.
            const int h = Has(base, "charaselect") || Has(base, "difficulty") ? 420
                          : Has(base, "modeselect")                           ? 320
                          : big                                               ? 300
                                                                              : 250;
            Canvas c(340, h);
            Panel(c, 0, 0, 340, h, title);
            return c.Png();
        }
        if (Has(base, "charaselect_")) {
            const int t = TypeOf(base);
            Canvas c(300, 48);
            ButtonShape(c, 0, 0, 300, 48, kCharacterName[t], lit, kCharacter[t]);
            Ship(c, 36, 24, 40, t);
            return c.Png();
        }
        const bool small = Has(base, "yes_or_no") || Has(base, "slotdelete");
        Canvas c(small ? 110 : 240, 40);
        ButtonShape(c, 0, 0, small ? 110 : 240, 40, LabelOf(name), lit);
        return c.Png();
    }
    if (Has(name, "system\\slot\\")) {
        if (base == "neko" || base == "fukidasi") {
            Canvas c(base == "neko" ? 160 : 360, base == "neko" ? 160 : 120);
            if (base == "neko") {
                c.Colour(0xFF8C7A6A).Circle(80, 90, 56).Fill();
                c.Colour(0xFF8C7A6A)
                    .Poly({36, 70, 44, 18, 74, 44})
                    .Fill()
                    .Poly({124, 70, 116, 18, 86, 44})
                    .Fill();
                c.Colour(0xFF202030).Ellipse(62, 90, 6, 9).Fill().Ellipse(98, 90, 6, 9).Fill();
            } else {
                Panel(c, 0, 0, 360, 120, "");
                c.Text(180, 54, 18, "Choose a slot to play.", 0xFFFFFFFF, Align::Centre);
                c.Text(180, 84, 15, "Z: decide   X: back", 0xFFB0C0E0, Align::Centre);
            }
            return c.Png();
        }
        if (base == "menu")
            return Ticker("SAVE SLOTS", "arrow keys or mouse: choose a slot   Z or click: start   X: back");
        if (base.rfind("stage_", 0) == 0) return Words(LabelOf(name), 16, 0xFFFFE060);
        // A slot card: the character, difficulty and mode in words.
        Canvas c(300, 110);
        const int t = TypeOf(base);
        const bool empty = base == "slot_nodata", hi = base == "slot_hi";
        if (hi) {
            c.Colour(0xFFFFE060).RoundRect(2, 2, 296, 106, 14).Stroke(4);
            return c.Png();
        }
        Panel(c, 0, 0, 300, 110, "", empty ? 0xFF808890 : kCharacter[t]);
        if (empty) {
            c.CentredText(0, 0, 300, 110, 24, "NO DATA", 0xFFB0B8C0);
        } else {
            Ship(c, 250, 30, 56, t);
            std::string label = kCharacterName[t];
            label += Has(base, "easy") ? "  EASY" : Has(base, "hard") ? "  HARD" : "  NORMAL";
            if (Ends(base, "_ex")) label += "  EX";
            // The screen writes the stage, the date and the name down the card's left and the
            // score to the left of its middle: the card's own words go under the ship.
            c.Text(290, 100, 13, label, 0xFFFFFFFF, Align::Right);
        }
        return c.Png();
    }
    if (Has(name, "nameentry\\")) {
        if (base == "nameentry") {
            // The name-entry panel: the name is typed on the keyboard (no on-screen keys: the
            // screen is a text input), and decide takes the name shown, the default as it stands.
            // The screen writes the typed name 33 right and 52 down of the field's corner: the
            // name's box lies there, the panel's words under it.
            Canvas c(950, 220);
            Panel(c, 0, 0, 950, 220, "ENTER YOUR NAME");
            // A pale box: the screen types the name in dark grey.
            c.Colour(0xFFE8ECF4).RoundRect(24, 46, 420, 40, 8).Fill();
            c.Colour(0xFFFFE060).RoundRect(24.5, 46.5, 419, 39, 8).Stroke(1.5);
            c.Text(460, 70, 14, "the name the ranking board shows", 0xFFB0C0E0);
            c.Text(30, 126, 20, "Type a name on the keyboard (Backspace erases).", 0xFFFFFFFF);
            c.Text(30, 158, 20, "Enter, a click on the name or pad button 1: take the name shown.", 0xFFFFFFFF);
            c.Text(30, 190, 17, "Nothing typed? Decide takes the name already in the box.", 0xFFB0C0E0);
            return c.Png();
        }
        // The cat of the slot screens peeks over the field; the balloon under the field says
        // nothing of its own.
        if (base == "neko") {
            Canvas c(90, 86);
            c.Colour(0xFF8C7A6A).Circle(45, 52, 32).Fill();
            c.Colour(0xFF8C7A6A).Poly({20, 40, 25, 8, 42, 26}).Fill().Poly({70, 40, 65, 8, 48, 26}).Fill();
            c.Colour(0xFF202030).Ellipse(35, 52, 4, 6).Fill().Ellipse(55, 52, 4, 6).Fill();
            return c.Png();
        }
        if (base == "fukidasi") return Canvas(4, 4).Png();
        if (base == "menu_01")
            return Ticker("NAME ENTRY", "type a name   Enter, a click on it or pad button 1: done   Escape: back");
    }
    if (Has(name, "characterselect\\")) {
        if (Has(base, "ss_")) {
            Canvas c(256, 128);
            Ship(c, 128, 64, 200, TypeOf(base));
            return c.Png();
        }
        if (base == "back") {
            Canvas c(1024, 576);
            c.Linear(0, 0, 1024, 576, {{0, Shade(kCharacter[type], 0.35)}, {1, 0xFF080810}})
                .Rect(0, 0, 1024, 576)
                .Fill();
            return c.Png();
        }
        if (base == "logo") return Words(kCharacterName[type], 40, 0xFFFFFFFF, Shade(kCharacter[type], 0.5));
        if (base == "text") {
            Canvas c(400, 120);
            Panel(c, 0, 0, 400, 120, kCharacterName[type], kCharacter[type]);
            const char* shot[] = {"Wide shot, strong bomb", "Twin beams, long charge", "Homing lasers",
                                  "Piercing dark shot"};
            c.Text(200, 80, 17, shot[type], 0xFFFFFFFF, Align::Centre);
            return c.Png();
        }
        if (base == "shadow") {
            Canvas c(256, 64);
            c.Colour(0x60000000).Ellipse(128, 32, 120, 24).Fill();
            return c.Png();
        }
        if (base == "menu_01")
            return Ticker("SELECT YOUR SHIP", "arrow keys or mouse: choose   Z or click: fly");
    }
    if (Has(name, "system\\ranking\\")) {
        if (base.rfind("bar_", 0) == 0 && base != "bar_over") {
            const int t = TypeOf(base);
            Canvas c(900, 36);
            c.Linear(0, 0, 900, 0,
                     {{0, Alpha(kCharacter[t], 0.8)}, {1, Alpha(Shade(kCharacter[t], 0.4), 0.6)}});
            c.RoundRect(0, 0, 900, 36, 10).Fill();
            if (Has(base, "no1")) c.Colour(0xFFFFE060).RoundRect(1, 1, 898, 34, 10).Stroke(2);
            Ship(c, 870, 18, 40, t);
            return c.Png();
        }
        if (base == "bar_over") {
            Canvas c(900, 36);
            c.Colour(0xFFFFFFFF).RoundRect(1, 1, 898, 34, 10).Stroke(3);
            return c.Png();
        }
        if (base == "window") {
            Canvas c(960, 480);
            Panel(c, 0, 0, 960, 480, "");
            // The heads over the rows' columns: a row lies 55 right of the window's corner, its
            // rank and score figures end 112 and 390 into it, its name starts 450 into it and its
            // replay button 810 into it.
            c.Text(55 + 112, 30, 16, "RANK", 0xFFB0C8FF, Align::Right);
            c.Text(55 + 390, 30, 16, "SCORE", 0xFFB0C8FF, Align::Right);
            c.Text(55 + 450, 30, 16, "NAME", 0xFFB0C8FF);
            c.Text(55 + 810, 30, 16, "REPLAY", 0xFFB0C8FF);
            return c.Png();
        }
        if (base == "dialog_r_main") {
            // The replay's stage dialog: its buttons lie in three rows from 190 down.
            Canvas c(360, 350);
            Panel(c, 0, 0, 360, 350, "WATCH A REPLAY");
            c.Text(180, 80, 15, "Pick a stage to watch its", 0xFFE0E8FF, Align::Centre);
            c.Text(180, 102, 15, "recorded run; X goes back.", 0xFFE0E8FF, Align::Centre);
            return c.Png();
        }
        if (base == "menu_01") return Ticker("RANKING", "the best runs, by score   X: back");
        if (base.rfind("select_", 0) == 0 && base.rfind("select_cur", 0) != 0) {
            // The board's name in words: its mode, whether it holds this machine's runs or the
            // server's, and which of the server's (all, a difficulty or a ship).
            std::string rest = base.substr(7), w;
            const bool ex = rest.rfind("ex_", 0) == 0;
            if (ex) rest = rest.substr(3);
            static const std::pair<const char*, const char*> kBoards[] = {
                {"local_all", "THIS MACHINE"},  {"net_all", "ONLINE: ALL"},
                {"net_easy", "ONLINE: EASY"},   {"net_normal", "ONLINE: NORMAL"},
                {"net_hard", "ONLINE: HARD"},   {"net_tolv", "ONLINE: TOLVIMAR"},
                {"net_pelz", "ONLINE: PELZORIN"}, {"net_qsra", "ONLINE: QUESSRA"},
                {"net_dark", "ONLINE: DARK TOLVIMAR"},
            };
            w = Upper(rest);
            for (const auto& [file, words] : kBoards)
                if (rest == file) w = words;
            w = (ex ? "EX MODE, " : "NORMAL MODE, ") + w;
            Canvas c(320, 36);
            ButtonShape(c, 0, 0, 320, 36, w, false);
            return c.Png();
        }
        if (base.rfind("select_cur", 0) == 0) {
            Canvas c(32, 36);
            const bool left = Has(base, "left");
            c.Colour(0xFFFFE060)
                .Poly(left ? std::vector<double>{26, 4, 6, 18, 26, 32}
                           : std::vector<double>{6, 4, 26, 18, 6, 32})
                .Fill();
            return c.Png();
        }
    }
    if (Has(name, "medalholder\\")) {
        if (Has(base, "_message_")) return Words(Ends(base, "_a") ? "NOT YET WON" : "WON", 14, 0xFFE0E0E0);
        if (base == "window") {
            Canvas c(994, 420);
            Panel(c, 0, 0, 994, 420, "MEDALS");
            return c.Png();
        }
        if (base == "medal_light") {
            // The cursor: the gallery draws it 37 left and up of a cell's 56 x 56 medal, so its
            // ring is centred 65 in, round the medal and clear of its face and of the next cells.
            Canvas c(130, 130);
            c.Glow(65, 65, 42, 0x60FFE080);
            cairo_set_operator(c.Cr(), CAIRO_OPERATOR_CLEAR);
            c.Circle(65, 65, 29).Fill();
            cairo_set_operator(c.Cr(), CAIRO_OPERATOR_OVER);
            c.Colour(0xFFFFE060).Circle(65, 65, 32).Stroke(3);
            return c.Png();
        }
        if (Has(base, "medal_") && !Has(base, "new")) {
            Canvas c(56, 56);
            if (base == "medal_empty") {
                c.Colour(0xFF282C38).Circle(28, 28, 25).Fill();
                c.Colour(0xFF707070).Circle(28, 28, 25).Stroke(3);
                c.Text(28, 36, 22, "?", 0xFF707070, Align::Centre);
            } else
                c.Glow(28, 28, 28, 0xC0FFFFFF);
            return c.Png();
        }
        if (base != "medal_new" && base != "medalget_stg") {
            // A medal: a disc in its own colour with its number.
            const uint32_t h = Hash(base);
            Canvas c(56, 56);
            const uint32_t col = 0xFF000000u | (h & 0x7F7F7F) | 0x404040;
            c.Radial(22, 20, 0, 30, {{0, 0xFFFFFFFF}, {0.4, col}, {1, Shade(col, 0.5)}})
                .Circle(28, 28, 25)
                .Fill();
            c.Colour(0xFFE0C060).Circle(28, 28, 25).Stroke(3);
            c.OutlinedText(28, 35, 18, base.substr(0, base.find('_')), 0xFFFFFFFF, 0xFF101018, 1.5,
                           Align::Centre);
            return c.Png();
        }
    }
    if (Has(name, "option\\menu"))
        return Ticker("OPTION", "arrow keys or mouse: choose   Z or click: change   X: back");
    if (Has(name, "picturereplay\\") || Has(name, "scenereplay\\")) {
        if (base == "shadow") {
            Canvas c(176, 106);
            c.Colour(0x80000000).RoundRect(0, 0, 176, 106, 8).Fill();
            return c.Png();
        }
        // A locked entry: a padlock over "NOT YET SEEN", light on a slate cell.
        Canvas c(160, 90);
        c.Colour(0xFF404860).Rect(0, 0, 160, 90).Fill();
        c.Colour(0xFF8090B0).Rect(1, 1, 158, 88).Stroke(2);
        c.Colour(0xFFE0E4F0).RoundRect(68, 26, 24, 18, 3).Fill();
        cairo_arc(c.Cr(), 80, 26, 8, kPi, 2 * kPi);
        c.Colour(0xFFE0E4F0).Stroke(3);
        c.OutlinedText(80, 70, 16, "NOT YET SEEN", 0xFFFFFFFF, 0xFF202838, 1.5, Align::Centre);
        return c.Png();
    }
    if (Has(name, "titleex")) {
        Canvas c(1024, 576);
        c.Linear(0, 0, 0, 576, {{0, 0xFF200818}, {1, 0xFF602040}}).Rect(0, 0, 1024, 576).Fill();
        Banner(c, 512, 240, 80, "VESTRIGAL EX", 0xFFFFE0F0, 0xFFFF4080);
        return c.Png();
    }
    // Anything else: a labelled card.
    const std::string label = LabelOf(name);
    Canvas probe(1, 1);
    const int w = std::max(64, static_cast<int>(probe.TextWidth(18, label)) + 24);
    Canvas c(w, 36);
    ButtonShape(c, 0, 0, w, 36, label, lit);
    return c.Png();
}

}  // namespace vgshooting
