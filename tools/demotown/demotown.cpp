// Writes the pictures and sounds of the demo's town scene under their fixed names in
// "Parts" (the date card with its weekday and number pictures, the twelve month calendars and the
// mark on today, the life bar's gauge and digits, the money panels with their calendar card and
// digits, the picker's sounds) and the scene's own pictures in "demo\town" (the bar's frame,
// the town map drawn from above with its hidden mask of three places, and the three labelled
// icons). The widgets' numbers and weekdays are drawn in the game's font.
//
//   vgdemotown <data folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"

namespace {

using vgdemo::Box;
using vgdemo::Picture;
using vgdemo::Save;

// The text in the game's font at `size` pixels, centred on a clear ground w x h, with a dark
// outline so that it reads on any picture.
std::vector<uint8_t> Label(const std::string& text, double size, uint32_t colour, int w, int h) {
    vgdemo::Canvas c(w, h);
    c.OutlinedText(w / 2.0, h / 2.0 + size * 0.36, size, text, colour, 0xFF202020u, 2, vgdemo::Align::Centre);
    return c.Png();
}

std::string TwoDigits(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02d", n);
    return s;
}

// A mono 16-bit WAV of a short tone falling from `from` to `to` Hz.
std::vector<uint8_t> Tone(double from, double to, double seconds) {
    const int rate = 22050, n = int(rate * seconds);
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(uint32_t(36 + n * 2));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(uint32_t(n * 2));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        phase += 2 * M_PI * (from + (to - from) * t) / rate;
        put16(uint16_t(int16_t(std::sin(phase) * 9000 * (1 - t))));
    }
    return out;
}

// The story's year: the month calendars number their days as they fall in it (the engine marks
// today on the square of that weekday's column).
constexpr int kStoryYear = 2026;
// The festival the story counts down to: its day is ringed and named on July's calendar.
constexpr int kFestivalMonth = 7, kFestivalDay = 26;

// The weekday (0 Sunday) of a date of the Gregorian calendar.
int Weekday(int year, int month, int day) {
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

int DaysIn(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The month calendar, 960 x 660: the month at the top, the weekdays' names over the 7 x 6 squares
// of 99 x 65 from (231, 246) inside a whole grid of lines, Sunday's column red, each day's number
// in its square's top-left corner (Sundays' in red), and on the festival's day a red ring round
// the number and the word 「風祭り」.
std::vector<uint8_t> MonthCalendar(int month) {
    vgdemo::Canvas c(960, 660);
    c.Clear(0xFF5A3C28u);
    c.Rect(4, 4, 952, 652).Colour(0xFFF0E8D2u).Fill();
    c.Text(60, 160, 110, std::to_string(month) + vgdemo::U8(u8"月"), 0xFFC82832u);
    const char8_t* names[7] = {u8"日", u8"月", u8"火", u8"水", u8"木", u8"金", u8"土"};
    const double left = 231, top = 246, w = 99, h = 65;
    for (int col = 0; col < 7; ++col) {
        c.Text(left + w * col + 49.5, 236, 26, vgdemo::U8(names[col]), col == 0 ? 0xFFC82832u : 0xFF5A4A3Cu,
               vgdemo::Align::Centre);
        c.Rect(left + w * col, top, w, 6 * h).Colour(col == 0 ? 0xFFFFE6E6u : 0xFFFAF5E6u).Fill();
    }
    // The lines: every square's edges, the outer ones included.
    for (int col = 0; col <= 7; ++col)
        c.Rect(left + w * col - 1, top - 1, 2, 6 * h + 2).Colour(0xFF8C7864u).Fill();
    for (int row = 0; row <= 6; ++row)
        c.Rect(left - 1, top + h * row - 1, 7 * w + 2, 2).Colour(0xFF8C7864u).Fill();
    const int first = Weekday(kStoryYear, month, 1);
    for (int day = 1; day <= DaysIn(kStoryYear, month); ++day) {
        const int cell = first + day - 1, col = cell % 7, row = cell / 7;
        if (row > 5) break;
        const double x = left + w * col, y = top + h * row;
        c.Text(x + 8, y + 28, 24, std::to_string(day), col == 0 ? 0xFFC82832u : 0xFF3C3028u);
        if (month == kFestivalMonth && day == kFestivalDay) {
            c.Circle(x + 22, y + 19, 17).Colour(0xFFC82832u).Stroke(3);
            c.Text(x + w - 6, y + h - 8, 16, vgdemo::U8(u8"風祭り"), 0xFFC82832u, vgdemo::Align::Right);
        }
    }
    return c.Png();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemotown <data folder>\n");
        return 2;
    }
    const std::string data = std::string(argv[1]) + "/";
    bool ok = true;
    auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ok = Save(data + name, bytes) && ok;
    };

    // The date card: 220 x 170, a paper card with a red band; weekday at (120, 12), day at
    // (80, 112), month at (36, 44).
    {
        // The words 月 and 日 after the places of the month's and the day's numbers.
        vgdemo::Canvas card(220, 170);
        card.Clear(0xFF5A3C28u);
        card.Rect(3, 3, 214, 164).Colour(0xFFFAF5E6u).Fill();
        card.Rect(3, 3, 214, 37).Colour(0xFFC82832u).Fill();
        card.Text(98, 74, 24, vgdemo::U8(u8"月"), 0xFF5A4A3Cu);
        card.Text(142, 142, 24, vgdemo::U8(u8"日"), 0xFF5A4A3Cu);
        save("Parts/calendar/base.png", card.Png());
    }
    const char8_t* weekdays[7] = {u8"日曜日", u8"月曜日", u8"火曜日", u8"水曜日",
                                  u8"木曜日", u8"金曜日", u8"土曜日"};
    const char* weekdayFiles[7] = {"nichi", "getsu", "ka", "sui", "moku", "kin", "do"};
    for (int w = 0; w < 7; ++w)
        save(std::string("Parts/calendar/day_youbi_") + weekdayFiles[w] + ".png",
             Label(vgdemo::U8(weekdays[w]), 22, w == 0 ? 0xFFFFC8C8u : 0xFFFFFFFFu, 80, 26));
    for (int n = 1; n <= 31; ++n)
        save("Parts/calendar/day_" + TwoDigits(n) + ".png",
             Label(std::to_string(n), 34, 0xFF283070u, 60, 36));
    for (int m = 1; m <= 12; ++m)
        save("Parts/calendar/calendar_" + std::to_string(m) + ".png", MonthCalendar(m));
    save("Parts/calendar/calendar_today.png", Picture(99, 65, [](int x, int y) -> uint32_t {
             const bool rim = x < 5 || y < 5 || x >= 94 || y >= 60;
             return rim ? 0xFFE63232u : 0x40E63232u;
         }));

    // The life bar: a 200 x 14 gauge and digits (white for the value and maximum, yellow levels).
    save("Parts/lifebar/status_bar.png", Picture(200, 14, [](int x, int y) {
             return 0xFF000000u | uint32_t(60 + x * 160 / 199) << 16 | uint32_t(220 - y * 6) << 8 | 0x50u;
         }));
    {
        vgdemo::Canvas frame(340, 60);
        frame.Clear(0xFFE6E6F0u);
        frame.Rect(3, 3, 334, 54).Colour(0xFF283070u).Fill();
        frame.Rect(20, 28, 204, 18).Colour(0xFF101018u).Fill();
        frame.Text(10, 23, 18, vgdemo::U8(u8"げんき"), 0xFFF0B43Cu);
        // Words round the engine's figures (each right-aligned: the level ending at 156, the value
        // at 212, the maximum at 292), so they read 「Lv 3」 and 「70／100」.
        frame.Text(140, 24, 16, "Lv", 0xFFFFE650u, vgdemo::Align::Right);
        frame.Text(236, 27, 20, vgdemo::U8(u8"／"), 0xFFFFFFFFu, vgdemo::Align::Centre);
        save("demo/town/bar_frame.png", frame.Png());
    }
    for (int d = 0; d < 10; ++d) {
        const std::string digit(1, char('0' + d));
        save("Parts/figure/gb/" + digit + ".png", Label(digit, 18, 0xFFFFFFFFu, 14, 18));
        save("Parts/figure/q/" + digit + ".png", Label(digit, 25, 0xFFFFE650u, 20, 25));
        save("Parts/figure/g/" + digit + ".png", Label(digit, 32, 0xFFFFD23Cu, 24, 32));
        save("Parts/figure/r/" + digit + ".png", Label(digit, 32, 0xFFFF6464u, 24, 32));
    }
    save("Parts/lifebar/po.wav", Tone(1800, 1500, 0.05));

    // The money panels and the days-left card.
    // Each figure's word at the panel's left: the money and the debt on the large panel, the money
    // alone on the slim one; the calendar card says that its number counts the days left.
    // The panels are opaque: nothing of the scene (a weathervane, a roof) shows through them.
    // The large one leaves its picture's first 40 columns clear: the engine hangs the days-left
    // card (100 wide, 64 left of the panel's place) and its number over them, and they stand
    // beside the panel instead of over it.
    const auto panel = [](int h, bool debt, int left) {
        vgdemo::Canvas c(330, h);
        c.Rect(left, 0, 330 - left, h).Colour(0xFFE6E6F0u).Fill();
        c.Rect(left + 3, 3, 324 - left, h - 6).Colour(0xFF283070u).Fill();
        // Above their figures, which grow leftward with their digits.
        c.Text(left + 14, 30, 18, vgdemo::U8(u8"おかね"), 0xFFFFD23Cu);
        if (debt) c.Text(left + 14, 100, 18, vgdemo::U8(u8"かり"), 0xFFFF6464u);
        return c.Png();
    };
    save("Parts/money/status_money_nocalendar.png", panel(160, true, 40));
    save("Parts/money/status_money2.png", panel(90, false, 0));
    {
        vgdemo::Canvas card(100, 110);
        card.Clear(0xFF5A3C28u);
        card.Rect(2, 2, 96, 106).Colour(0xFFFAF5E6u).Fill();
        card.Rect(2, 2, 96, 28).Colour(0xFFC82832u).Fill();
        // The engine counts the days left in the month, not to the story's festival: the card says so.
        card.CentredText(0, 2, 100, 28, 17, vgdemo::U8(u8"今月のこり"), 0xFFFFFFFFu);
        card.Text(92, 104, 16, vgdemo::U8(u8"日"), 0xFF5A4A3Cu, vgdemo::Align::Right);
        save("Parts/money/status_money_calendar.png", card.Png());
    }
    for (int n = 1; n <= 31; ++n)
        save("Parts/money/day_" + TwoDigits(n) + ".png", Label(std::to_string(n), 34, 0xFF283070u, 60, 36));
    save("Parts/money/up.wav", Tone(900, 1400, 0.2));

    // The picker's sounds, the icons and the town map with its mask.
    save("Parts/IconSelect/over.wav", Tone(1200, 1200, 0.04));
    save("Parts/IconSelect/click.wav", Tone(700, 500, 0.1));
    const char8_t* iconWords[3] = {u8"公園", u8"喫茶店", u8"銀行"};
    const uint32_t iconColours[3] = {0xFF3C9646u, 0xFFB4783Cu, 0xFF3C64B4u};
    for (int i = 0; i < 3; ++i) {
        vgdemo::Canvas icon(120, 64);
        vgdemo::Panel(icon, 0, 0, 120, 64, iconColours[i], iconColours[i], 0xFFF0F0F0u, 10, 3);
        icon.CentredText(0, 0, 120, 64, 26, vgdemo::U8(iconWords[i]), 0xFFFFFFFFu);
        save("demo/town/icon_" + std::to_string(i) + ".png", icon.Png());
    }
    // The map: the town seen from above (the sea along the bottom, streets, roofs) with its three
    // places on round squares (the park's trees, the cafe, the bank); the mask gives each place its
    // region in the red channel (1, 2, 3) and 0 elsewhere.
    struct Place {
        int x, y, r;
        uint32_t colour;
    } places[3] = {{300, 380, 90, 0xFF3C9646u}, {640, 300, 80, 0xFFB4783Cu}, {980, 420, 90, 0xFF3C64B4u}};
    auto placeAt = [&](int x, int y) {
        for (int i = 0; i < 3; ++i) {
            const int dx = x - places[i].x, dy = y - places[i].y;
            if (dx * dx + dy * dy <= places[i].r * places[i].r) return i;
        }
        return -1;
    };
    {
        vgdemo::Canvas map(1280, 720);
        map.Clear(0xFF9CC88Au);
        map.Linear(0, 600, 0, 720, {{0, 0xFF5A9AD0u}, {1, 0xFF3C78B4u}}).Rect(0, 610, 1280, 110).Fill();
        map.Rect(0, 600, 1280, 10).Colour(0xFFE8D8A8u).Fill();  // the beach
        cairo_t* cr = map.Cr();
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const double streets[][4] = {{0, 520, 1280, 520}, {0, 180, 1280, 180}, {140, 0, 140, 600},
                                     {470, 0, 470, 600},  {820, 0, 820, 600},  {1140, 0, 1140, 600}};
        for (const auto& s : streets) {
            cairo_move_to(cr, s[0], s[1]);
            cairo_line_to(cr, s[2], s[3]);
            map.Colour(0xFFE6DCC4u).Stroke(26);
        }
        // Roofs between the streets.
        for (int bx = 0; bx < 8; ++bx)
            for (int by = 0; by < 3; ++by) {
                const double x = 20 + bx * 160, y = 40 + by * 180;
                bool nearPlace = false;
                for (const Place& p : places) nearPlace |= std::hypot(x + 30 - p.x, y + 20 - p.y) < p.r + 60;
                if (nearPlace) continue;
                const uint32_t roofs[] = {0xFFB4645Au, 0xFF6A80B0u, 0xFF8A9A5Au, 0xFFA87A50u};
                map.RoundRect(x, y, 70, 44, 4).Colour(roofs[(bx + by) % 4]).FillKeep();
                map.Colour(0xFF5A4A48u).Stroke(2);
            }
        for (const Place& p : places) {
            map.Circle(p.x, p.y, p.r).Colour(0xFFF0E6CCu).FillKeep();
            map.Colour(p.colour).Stroke(6);
        }
        // The park: trees; the cafe: a building with an awning; the bank: columns under a pediment.
        for (int t = 0; t < 5; ++t) {
            const double a = t * 1.256, x = 300 + std::cos(a) * 45, y = 380 + std::sin(a) * 45;
            map.Circle(x, y, 20).Colour(0xFF3C9646u).FillKeep();
            map.Colour(0xFF24602Cu).Stroke(2);
        }
        map.Rect(600, 270, 80, 50).Colour(0xFFF4E6D0u).FillKeep();
        map.Colour(0xFF6A4A30u).Stroke(2);
        for (int s = 0; s < 4; ++s)
            map.Rect(596 + s * 22, 258, 22, 14).Colour(s % 2 ? 0xFFFFFFFFu : 0xFFB4783Cu).Fill();
        map.Poly({930, 400, 980, 372, 1030, 400}).Colour(0xFFD8DCE6u).FillKeep();
        map.Colour(0xFF3C4A64u).Stroke(2);
        for (int c = 0; c < 4; ++c) map.Rect(940 + c * 26, 404, 10, 40).Colour(0xFFD8DCE6u).Fill();
        map.Rect(930, 444, 100, 8).Colour(0xFF3C64B4u).Fill();
        save("demo/town/map.png", map.Png());
    }
    // The engine reads a click's region on a 960-line picture stretched over the 720 screen lines
    // (y x 4 / 3), so the mask is 960 lines high.
    save("demo/town/map_mask.png", Picture(1280, 960, [&](int x, int y) -> uint32_t {
             return 0xFF000000u | uint32_t(placeAt(x, y * 3 / 4) + 1) << 16;
         }));
    if (!ok) std::fprintf(stderr, "vgdemotown: could not write every file under %s\n", data.c_str());
    return ok ? 0 : 1;
}
