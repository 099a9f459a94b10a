// Writes the pictures of the demo's story, drawn with Cairo in one style (flat colours under soft
// gradients, dark outlines): the backgrounds ("demo\bg\": the town square, the park, the museum,
// the hangar, the evening sky, the night), the event pictures ("demo\cg\": the old photograph,
// the night flight, the museum's lanterns), the two characters in their expressions and poses
// ("demo\chara\aoi_*", "demo\chara\minato_*"), the extras' thumbnails ("thumbnail\"), the title
// ("demo\title\title.png") and the bars of the text choices ("demo\choice\bar.png", "bar_on.png").
//
//   vgdemoscenes <data folder>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Canvas;
using vgdemo::Save;

// Every scene draws in these canvas coordinates; the thumbnail step in main assumes this size when
// it scales by 150 / kH and crops 160 px from each side.
constexpr int kW = 1280, kH = 720;
constexpr uint32_t kInk = 0xFF2A2238u;  // the outline of every drawn thing

// A tiny deterministic generator (the same stars and windows on every run).
struct Lcg {
    // The generator's whole state. A run depends only on the seed it starts from and on how many
    // Next calls come before, so adding a draw to a loop shifts every later value.
    uint32_t s;
    double Next() {
        // Unsigned arithmetic wraps modulo 2^32, which is what makes this a linear congruential
        // step.
        s = s * 1664525u + 1013904223u;
        // Keeps the top 24 bits and divides by 2^24, so the result lies in [0, 1): at most
        // 16777215 / 16777216.
        return (s >> 8) / 16777216.0;
    }
};

void Sky(Canvas& c, uint32_t top, uint32_t bottom, double h = kH) {
    // The gradient runs from y 0 to y h and only that band is filled, so a scene can pass a
    // smaller h (Town uses 470) and paint its ground below it.
    c.Linear(0, 0, 0, h, {{0, top}, {1, bottom}}).Rect(0, 0, kW, h).Fill();
}

void Cloud(Canvas& c, double x, double y, double s, uint32_t colour) {
    // The colour is set once; each Fill below uses it again, because the source stays set after a
    // fill.
    c.Colour(colour);
    // A flat ellipse for the base and three circles for the puffs, all sized by s. At s 2.0 the
    // base is 120 x 44 half-axes.
    c.Ellipse(x, y, 60 * s, 22 * s).Fill();
    c.Circle(x - 28 * s, y - 10 * s, 24 * s).Fill();
    c.Circle(x + 10 * s, y - 18 * s, 30 * s).Fill();
    c.Circle(x + 38 * s, y - 6 * s, 20 * s).Fill();
}

void Outlined(Canvas& c, uint32_t fill, double width = 3) {
    // Works on whatever path the caller has just built: FillKeep keeps the path so the stroke can
    // trace the same shape in kInk. The outline is drawn second so it lies over the fill's edge.
    c.Colour(fill).FillKeep();
    c.Colour(kInk).Stroke(width);
}

// A house seen from the front: wall, roof, door and two windows (lit at night).
void House(Canvas& c, double x, double base, double w, double h, uint32_t wall, uint32_t roof, bool lit) {
    // `base` is the wall's bottom edge, so the house grows upward from it by h.
    c.Rect(x, base - h, w, h);
    Outlined(c, wall, 2.5);
    // The roof overhangs the wall by 10 px on each side and rises w * 0.45 above it: 54 px for the
    // 120 px houses.
    c.Poly({x - 10, base - h, x + w / 2, base - h - w * 0.45, x + w + 10, base - h});
    Outlined(c, roof, 2.5);
    const uint32_t glass = lit ? 0xFFFFD878u : 0xFF9CC8E8u;
    // Both windows are a quarter of the wall's width and height, with their tops at three quarters
    // of the height above the base. The left one starts at 15% of the width and the right one at
    // 60%.
    c.Rect(x + w * 0.15, base - h * 0.75, w * 0.25, h * 0.25);
    Outlined(c, glass, 2);
    c.Rect(x + w * 0.6, base - h * 0.75, w * 0.25, h * 0.25);
    Outlined(c, glass, 2);
    // The door spans 40% to 60% of the width and reaches down to the base.
    c.Rect(x + w * 0.4, base - h * 0.42, w * 0.2, h * 0.42);
    Outlined(c, 0xFF7A5040u, 2);
    // The glow is drawn after the house so that it lies over the lit windows.
    if (lit) c.Glow(x + w / 2, base - h * 0.6, w * 0.6, 0x40FFD070u);
}

// The square's weathervane: a pole with a rooster-shaped vane and the four arms.
void Weathervane(Canvas& c, double x, double base, double h) {
    // The pole is 10 px wide and stands on `base`. The cross-arm is a 6 px bar 80 px wide, set
    // just above its top.
    c.Rect(x - 5, base - h, 10, h);
    Outlined(c, 0xFF6E6E7Au, 2);
    c.Poly({x - 40, base - h - 10, x + 40, base - h - 10, x + 40, base - h - 4, x - 40, base - h - 4});
    Outlined(c, 0xFF6E6E7Au, 2);
    // The vane is one seven-point polygon drawn above the arm, with coordinates taken from the
    // pole's top.
    c.Poly({x - 30, base - h - 30, x - 10, base - h - 60, x + 8, base - h - 52, x + 16, base - h - 70, x + 24,
            base - h - 48, x + 40, base - h - 38, x + 10, base - h - 24});
    Outlined(c, 0xFF3C3C48u, 2);
}

// A small biplane, side view, nose to the right, `s` its scale.
void Biplane(Canvas& c, double x, double y, double s, uint32_t body) {
    cairo_t* cr = c.Cr();
    cairo_save(cr);
    // All shapes below use the plane's own coordinates, with the fuselage centred near (0, 0).
    // Line widths are also given in these coordinates, so at scale 2.4 a width of 3 is stroked 7.2
    // px wide. The restore at the end puts the caller's transform back.
    cairo_translate(cr, x, y);
    cairo_scale(cr, s, s);
    // The upper wing runs from y -38 to -28 and the lower wing from 14 to 24. The two struts at x
    // -4 and 46 join them.
    c.Rect(-40, -38, 110, 10);
    Outlined(c, body, 3);
    c.Rect(-30, 14, 100, 10);
    Outlined(c, body, 3);
    c.Rect(-4, -28, 6, 42).Colour(kInk).Fill();
    c.Rect(46, -28, 6, 42).Colour(kInk).Fill();
    // The fuselage runs from the tail at x -110 to the nose at 96. The tail fin, the propeller at
    // the nose, the wheel and a light stripe are drawn after it, in that order.
    c.Poly({-110, -6, -60, -16, 60, -16, 96, -8, 96, 12, 60, 18, -60, 12, -110, 4});
    Outlined(c, body, 3);
    c.Poly({-110, -6, -120, -40, -96, -40, -80, -12});
    Outlined(c, body, 3);
    c.Rect(96, -30, 8, 60);
    Outlined(c, 0xFF5A4A3Au, 2);
    c.Circle(40, 30, 10);
    Outlined(c, 0xFF3A3A44u, 2);
    c.Rect(-20, -12, 40, 4).Colour(0x60FFFFFFu).Fill();
    cairo_restore(cr);
}

void Town(Canvas& c) {
    Sky(c, 0xFF5AA0E6u, 0xFFCFE8F6u, 470);
    Cloud(c, 220, 110, 1.3, 0xF0FFFFFFu);
    Cloud(c, 860, 80, 1.0, 0xE8FFFFFFu);
    Cloud(c, 1150, 150, 0.8, 0xE0FFFFFFu);
    // The sea is painted over the lower part of the sky band, from y 330 down to its end at 470.
    c.Linear(0, 330, 0, 470, {{0, 0xFF3C86C8u}, {1, 0xFF79B8E0u}}).Rect(0, 330, kW, 140).Fill();  // the sea
    c.Colour(0x50FFFFFFu);
    for (int i = 0; i < 9; ++i) c.Rect(60 + i * 140, 360 + (i % 3) * 30, 70, 3).Fill();
    // The hill's last two points are at y 480, so it closes the gap between the sky band and the
    // square.
    c.Poly({0, 420, 200, 360, 420, 400, 640, 350, 900, 390, 1280, 340, 1280, 480, 0, 480});
    Outlined(c, 0xFF8CC07Au, 3);
    const uint32_t walls[] = {0xFFF4E6CCu, 0xFFF6D8C8u, 0xFFE8EEF4u, 0xFFF2E2B0u};
    const uint32_t roofs[] = {0xFFC0504Au, 0xFF4A6CB0u, 0xFF6A8A4Au, 0xFFB07040u};
    // The houses stand 185 px apart, so the seventh spans x 1150 to 1270. Bases alternate between
    // 500 and 476, and heights cycle through 100, 114 and 128. The roof is indexed with (i + 1) %
    // 4 so that no house's roof uses the same slot as its wall.
    for (int i = 0; i < 7; ++i)
        House(c, 40 + i * 185, 500 - (i % 2) * 24, 120, 100 + (i % 3) * 14, walls[i % 4], roofs[(i + 1) % 4],
              false);
    // The square is drawn after the houses, so it covers everything below y 480.
    c.Linear(0, 480, 0, kH, {{0, 0xFFE6D2AEu}, {1, 0xFFC8AE84u}}).Rect(0, 480, kW, 240).Fill();  // the square
    c.Colour(0x30FFFFFFu);
    for (int i = 0; i < 12; ++i) c.Rect(i * 110 - 20, 560 + (i % 2) * 70, 80, 6).Fill();
    Weathervane(c, 1000, 640, 300);
    // A translucent shadow drawn after the weathervane, so it lies over the pole's foot.
    c.Ellipse(1000, 640, 70, 14).Colour(0x40000000u).Fill();
}

void Tree(Canvas& c, double x, double base, double s) {
    c.Rect(x - 10 * s, base - 90 * s, 20 * s, 90 * s);
    Outlined(c, 0xFF7A5234u, 2.5);
    // Each foliage disc is filled with a radial gradient whose light spot sits up and to the left
    // of the disc's centre. The colour is then set back to kInk to stroke the kept path.
    c.Radial(x - 20 * s, base - 150 * s, 10 * s, 90 * s, {{0, 0xFF8ED068u}, {1, 0xFF3E8A44u}});
    c.Circle(x, base - 140 * s, 70 * s).FillKeep();
    c.Colour(kInk).Stroke(2.5);
    c.Radial(x - 40 * s, base - 110 * s, 5 * s, 60 * s, {{0, 0xFF9ADA70u}, {1, 0xFF4A9A4Cu}});
    c.Circle(x - 40 * s, base - 110 * s, 45 * s).FillKeep();
    c.Colour(kInk).Stroke(2.5);
}

void Park(Canvas& c) {
    Sky(c, 0xFF6AB0EAu, 0xFFDDF0F8u, 420);
    Cloud(c, 380, 90, 1.2, 0xF0FFFFFFu);
    Cloud(c, 1000, 130, 0.9, 0xE8FFFFFFu);
    c.Linear(0, 380, 0, kH, {{0, 0xFF9CD67Cu}, {1, 0xFF5EA858u}}).Rect(0, 380, kW, 340).Fill();
    // The path narrows from 420 px wide at the bottom edge to 60 px at y 420.
    c.Poly({560, 720, 700, 420, 760, 420, 980, 720}).Colour(0xFFE8D6A8u).Fill();  // the path
    // The middle tree is moved 90 px left to x 570, so the five trees stand at 80, 370, 570, 950
    // and 1240. Odd-numbered trees are 20% larger and stand 20 px lower.
    for (int i = 0; i < 5; ++i)
        Tree(c, 80 + i * 290 - (i == 2 ? 90 : 0), 430 + (i % 2) * 20, 1.0 + (i % 2) * 0.2);
    // A bench.
    c.Rect(160, 560, 260, 18);
    Outlined(c, 0xFFB07A4Cu, 2.5);
    c.Rect(160, 520, 260, 14);
    Outlined(c, 0xFFB07A4Cu, 2.5);
    c.Rect(180, 578, 12, 50).Colour(kInk).Fill();
    c.Rect(388, 578, 12, 50).Colour(kInk).Fill();
    // Flowers.
    Lcg r{7};
    for (int i = 0; i < 40; ++i) {
        const double x = r.Next() * kW, y = 600 + r.Next() * 110;
        c.Colour(i % 3 == 0 ? 0xFFF0E060u : i % 3 == 1 ? 0xFFF08CB0u : 0xFFFFFFFFu).Circle(x, y, 5).Fill();
    }
}

void Frame(Canvas& c, double x, double y, double w, double h, const std::function<void()>& inside) {
    // The wooden rim is 12 px wide on every side, drawn first so the mat and the picture cover its
    // inner part.
    c.Rect(x - 12, y - 12, w + 24, h + 24);
    Outlined(c, 0xFFB08A4Au, 3);
    c.Rect(x, y, w, h).Colour(0xFFF2E8D0u).Fill();
    cairo_save(c.Cr());
    c.Rect(x, y, w, h);
    // `inside` draws in canvas coordinates and is cut to the picture's rectangle. Its draws may
    // spill past the rectangle (the first frame's sky is the full width), and the clip hides that.
    cairo_clip(c.Cr());
    inside();
    cairo_restore(c.Cr());
    // The inner edge is stroked after the restore, so the clip does not cut the outline in half.
    c.Rect(x, y, w, h).Colour(kInk).Stroke(2);
}

void Museum(Canvas& c) {
    // The wall runs down to y 520. The skirting strip covers 500 to 520 and the floor starts at
    // 520.
    c.Linear(0, 0, 0, 520, {{0, 0xFFE8DCC4u}, {1, 0xFFD4C2A2u}}).Rect(0, 0, kW, 520).Fill();
    c.Rect(0, 500, kW, 20).Colour(0xFF8A6A4Au).Fill();
    c.Linear(0, 520, 0, kH, {{0, 0xFFA07850u}, {1, 0xFF6E4E32u}}).Rect(0, 520, kW, 200).Fill();
    c.Colour(0x20FFFFFFu);
    for (int i = 0; i < 10; ++i) c.Rect(0, 540 + i * 20, kW, 2).Fill();
    // Three glows centred on the top edge, at x 240, 640 and 1040.
    for (int i = 0; i < 3; ++i) c.Glow(240 + i * 400, 0, 260, 0x50FFF4D0u);  // ceiling lamps
    // Framed pictures: a biplane, the sea, a map.
    Frame(c, 120, 130, 260, 180, [&] {
        // The sky's gradient is set for y 0 to 310 across the whole canvas. Only the frame's 260 x
        // 180 opening shows.
        Sky(c, 0xFF9CC8E8u, 0xFFE8F0F4u, 310);
        Biplane(c, 250, 230, 0.9, 0xFFD06848u);
    });
    Frame(c, 520, 110, 220, 150, [&] {
        c.Linear(0, 110, 0, 260, {{0, 0xFFF4D8A0u}, {1, 0xFF4A80B8u}}).Rect(520, 110, 220, 150).Fill();
    });
    Frame(c, 880, 130, 240, 170, [&] {
        c.Colour(0xFFE8DDB8u).Rect(880, 130, 240, 170).Fill();
        c.Colour(0xFF7AA0C8u).Poly({880, 240, 960, 220, 1000, 300, 880, 300}).Fill();
        c.Colour(0xFFC04040u).Circle(1040, 180, 8).Fill();
    });
    // A propeller on its stand and a glass case with a model.
    c.Rect(560, 330, 16, 190);
    Outlined(c, 0xFF6A5240u, 2.5);
    // The two blades are the same ellipse 70 px out from the hub, turned 0.5 rad and 0.5 + pi rad.
    // Each turn is undone by its restore before the next one.
    for (int i = 0; i < 2; ++i) {
        cairo_save(c.Cr());
        cairo_translate(c.Cr(), 568, 330);
        cairo_rotate(c.Cr(), 0.5 + i * M_PI);
        c.Ellipse(0, -70, 16, 72);
        Outlined(c, 0xFF9A6A3Eu, 2.5);
        cairo_restore(c.Cr());
    }
    c.Circle(568, 330, 14);
    Outlined(c, 0xFF5A5A66u, 2.5);
    // The cabinet is drawn before the glass case. The case's translucent fill overlaps the
    // cabinet's top by 10 px and the model plane is drawn inside it.
    c.Rect(860, 400, 320, 180);
    Outlined(c, 0xFF6E4E32u, 3);
    c.Rect(870, 330, 300, 80).Colour(0x50C8E4F4u).FillKeep();
    c.Colour(kInk).Stroke(2.5);
    Biplane(c, 1020, 375, 0.55, 0xFF4A7AC0u);
    // A glare triangle drawn last, in the case's top-left corner.
    c.Poly({880, 340, 920, 340, 880, 380}).Colour(0x60FFFFFFu).Fill();
}

void Hangar(Canvas& c) {
    c.Linear(0, 0, 0, kH, {{0, 0xFF4A4E5Eu}, {1, 0xFF2E303Au}}).Rect(0, 0, kW, kH).Fill();
    // The open doors: the evening sky and the runway beyond.
    c.Linear(0, 160, 0, 520, {{0, 0xFFF0A068u}, {0.6, 0xFFF6D0A0u}, {1, 0xFFB8C8E0u}})
        .Rect(240, 160, 800, 360)
        .Fill();
    c.Rect(240, 440, 800, 80).Colour(0xFF6E7A6Au).Fill();
    c.Rect(240, 160, 800, 360).Colour(kInk).Stroke(4);
    // The roof's arches and beams.
    for (int i = 0; i < 6; ++i) {
        // Each arch starts 10 px higher at the walls and bulges 30 px higher in the middle than
        // the one before.
        cairo_move_to(c.Cr(), 0, 200 - i * 10);
        cairo_curve_to(c.Cr(), 300, 40 - i * 30, 980, 40 - i * 30, kW, 200 - i * 10);
        c.Colour(0xFF7A7E8Eu).Stroke(6);
    }
    // Here the path is built before the gradient is set. Setting the source does not touch the
    // path, so the Fill still fills this rectangle.
    c.Rect(0, 520, kW, 200);
    c.Linear(0, 520, 0, kH, {{0, 0xFF707480u}, {1, 0xFF4A4E58u}}).Fill();
    c.Colour(0x30FFFFFFu).Poly({240, 520, 1040, 520, 1200, 720, 80, 720}).Fill();  // light on the floor
    // At scale 2.4 the plane's wheel is centred at (736, 542) with a radius of 24, so it rests
    // just above the floor light's lower part.
    Biplane(c, 640, 470, 2.4, 0xFFD8584Au);
    // A toolbox and a drum.
    c.Rect(60, 600, 160, 70);
    Outlined(c, 0xFFC83C3Cu, 3);
    c.Rect(1080, 560, 100, 130);
    Outlined(c, 0xFF3C6E9Eu, 3);
    c.Rect(1080, 600, 100, 8).Colour(kInk).Fill();
}

void SkyPicture(Canvas& c) {
    Sky(c, 0xFF3A4C9Au, 0xFFF4B07Au);
    // The sun's glow sits low on the right, where the clouds and hills drawn after it partly cover
    // it.
    c.Glow(980, 560, 260, 0xC0FFE0A0u);
    Cloud(c, 200, 300, 2.0, 0xC0FFE4D8u);
    Cloud(c, 760, 200, 1.5, 0xB0FFD8D0u);
    Cloud(c, 1100, 380, 1.8, 0xC0FFE8D8u);
    c.Poly({0, 640, 300, 600, 700, 630, 1000, 590, 1280, 620, 1280, 720, 0, 720}).Colour(0xFF3A3458u).Fill();
}

void Stars(Canvas& c, uint32_t seed, int count, double maxY) {
    Lcg r{seed};
    for (int i = 0; i < count; ++i) {
        // Three values per star, taken in this order: x, y within [0, maxY), and a radius from 0.8
        // to 2.6.
        const double x = r.Next() * kW, y = r.Next() * maxY, s = 0.8 + r.Next() * 1.8;
        c.Colour(0xE0FFFFF0u).Circle(x, y, s).Fill();
    }
}

// The town at night: stars, the moon, the houses with lit windows along the hill.
void NightTown(Canvas& c) {
    Sky(c, 0xFF0E1430u, 0xFF34406Eu);
    Stars(c, 11, 140, 400);
    // The moon is a glow, a bright disc, and then a disc in a colour close to the sky's, moved 20
    // px right and 10 px up. What stays uncovered is a crescent.
    c.Glow(1040, 120, 120, 0x80FFF6D0u);
    c.Colour(0xFFFFF6D8u).Circle(1040, 120, 46).Fill();
    c.Colour(0xFF2A3660u).Circle(1060, 110, 40).Fill();
    c.Poly({0, 470, 200, 420, 420, 450, 640, 410, 900, 440, 1280, 400, 1280, kH, 0, kH})
        .Colour(0xFF1C2038u)
        .Fill();
    // The same row as Town's, lowered by 60 px and with lit windows. The ground rectangle drawn
    // next covers everything below y 560.
    for (int i = 0; i < 7; ++i)
        House(c, 40 + i * 185, 560 - (i % 2) * 24, 120, 100 + (i % 3) * 14, 0xFF343A5Au, 0xFF22263Eu, true);
    c.Rect(0, 560, kW, 160).Colour(0xFF262A44u).Fill();
    Weathervane(c, 1000, 690, 300);
}

void Night(Canvas& c) {
    // The night background is the bare NightTown scene. Flight draws over the same scene.
    NightTown(c);
}

void Photo(Canvas& c) {
    c.Rect(0, 0, kW, kH).Colour(0xFF3A2E26u).Fill();
    // A 1000 x 600 paper mat. The image inside is cut to a 30 px smaller rectangle on every side.
    c.Rect(140, 60, 1000, 600).Colour(0xFFF2E8D4u).Fill();
    cairo_save(c.Cr());
    c.Rect(170, 90, 940, 540);
    cairo_clip(c.Cr());
    // The sky's gradient runs to y 640, past the clip's bottom at 630.
    Sky(c, 0xFFB0A890u, 0xFFE8DCC0u, 640);
    Biplane(c, 700, 230, 1.5, 0xFF8A7A6Au);
    c.Rect(170, 470, 940, 160).Colour(0xFFB8A888u).Fill();
    Weathervane(c, 980, 600, 240);
    // Fourteen figures 62 px apart, from x 200 to 1006. Each one's height steps by 18 px through a
    // cycle of three.
    for (int i = 0; i < 14; ++i) {  // the crowd, looking up
        const double x = 200 + i * 62, y = 560 + (i % 3) * 18;
        c.Circle(x, y - 40, 14);
        Outlined(c, 0xFF8A7A66u, 2);
        c.RoundRect(x - 16, y - 26, 32, 60, 10);
        Outlined(c, 0xFF6E604Eu, 2);
    }
    cairo_restore(c.Cr());
    // A faint brown wash over the whole photograph, drawn after the restore so that it also covers
    // the crowd's outlines.
    c.Rect(170, 90, 940, 540).Colour(0x30604020u).Fill();
}

void Flight(Canvas& c) {
    NightTown(c);
    // The same two-values-per-light order as the flowers. These 60 glows alternate between two
    // colours by i % 2.
    Lcg r{23};  // the festival lights on the square
    for (int i = 0; i < 60; ++i) {
        const double x = r.Next() * kW, y = 600 + r.Next() * 110;
        c.Glow(x, y, 16, i % 2 ? 0xC0FFB050u : 0xC0FF7070u);
    }
    // The upper wing and a strut in the foreground.
    c.Poly({0, 0, 1280, 0, 1280, 70, 0, 120}).Colour(0xFFB04A3Cu).FillKeep();
    c.Colour(kInk).Stroke(4);
    c.Rect(120, 100, 22, 620);
    Outlined(c, 0xFF5A4A3Au, 3);
}

void Lanterns(Canvas& c) {
    Sky(c, 0xFF141A3Au, 0xFF3A3E6Au);
    Stars(c, 31, 90, 300);
    Biplane(c, 300, 140, 0.5, 0xFFD8584Au);
    // The building spans x 300 to 980 and y 260 to 620. Its roof is a triangle peaking at y 150,
    // with 30 px of overhang on each side.
    c.Rect(300, 260, 680, 360);
    Outlined(c, 0xFFD8CDB4u, 4);
    c.Poly({270, 260, 640, 150, 1010, 260});
    Outlined(c, 0xFF8A5A4Au, 4);
    for (int i = 0; i < 4; ++i) {
        c.Rect(340 + i * 165, 320, 110, 120);
        Outlined(c, 0xFFFFD880u, 3);
    }
    c.Rect(580, 480, 120, 140);
    Outlined(c, 0xFFFFE0A0u, 3);
    c.Rect(0, 620, kW, 100).Colour(0xFF2A2840u).Fill();
    for (int i = 0; i < 9; ++i) {  // lanterns on a string
        // The sine makes the string of lanterns wave up and down by at most 14 px around y 230.
        const double x = 80 + i * 140, y = 230 + std::sin(i * 0.9) * 14;
        c.Glow(x, y, 40, 0x90FFA050u);
        c.Ellipse(x, y, 16, 20);
        Outlined(c, 0xFFFF8A4Au, 2);
    }
    for (int i = 0; i < 12; ++i) {  // the queue of visitors
        // The first seven visitors stand at x 60 to 360. The jump of 560 puts the other five at
        // 970 to 1170, so the door at x 580 to 700 stays clear.
        const double x = 60 + i * 50 + (i > 6 ? 560 : 0), y = 660;
        c.Circle(x, y - 36, 12).Colour(0xFF12142Au).Fill();
        // The body reuses the head's colour, because the source is still set from the Fill above.
        c.RoundRect(x - 14, y - 24, 28, 60, 10).Fill();
    }
}

std::string U8(const char8_t* text) {
    // Views the UTF-8 bytes of a u8 literal as char and copies them up to the terminating zero
    // into a std::string.
    return reinterpret_cast<const char*>(text);
}

// The title: the town at dusk under the story's name, its subtitle, and a soft band where the
// title's choices stand (at x 440 to 840, from y 250).
void Title(Canvas& c) {
    Sky(c, 0xFF2A2A6Au, 0xFFF0A078u);
    // Stars use seed 5 here, 11 in NightTown and 31 in Lanterns, so each sky has its own field.
    Stars(c, 5, 50, 200);
    Cloud(c, 200, 300, 1.6, 0x80FFD8C8u);
    Cloud(c, 1100, 260, 1.3, 0x80FFD8C8u);
    c.Poly({0, 600, 200, 560, 420, 590, 640, 550, 900, 580, 1280, 540, 1280, kH, 0, kH})
        .Colour(0xFF2A2448u)
        .Fill();
    for (int i = 0; i < 7; ++i)
        House(c, 40 + i * 185, 690 - (i % 2) * 24, 120, 90, 0xFF3E3A5Eu, 0xFF2A2644u, true);
    Weathervane(c, 1130, 700, 380);
    Biplane(c, 230, 150, 0.7, 0xFFD8584Au);
    // OutlinedText is given the horizontal centre 640 and Align::Centre, so both lines are centred
    // on the picture.
    c.OutlinedText(640, 150, 84, U8(u8"風見町の七日間"), 0xFFFFF0C8u, 0xFF3A2850u, 5, vgdemo::Align::Centre);
    c.OutlinedText(640, 205, 26, U8(u8"― 空の博物館と ツバメ号の夏 ―"), 0xFFFFFFFFu, 0xFF3A2850u, 3,
                   vgdemo::Align::Centre);
}

// A text choice's bar, 400 x 56: rounded, with a brighter rim when pointed at.
std::vector<uint8_t> Bar(bool lit) {
    Canvas c(400, 56);
    c.RoundRect(2, 2, 396, 52, 14);
    // Both looks are translucent (alpha E0 or F0), so the scene shows faintly through the bar.
    c.Linear(0, 0, 0, 56, {{0, lit ? 0xF05A7AC8u : 0xE0283C6Au}, {1, lit ? 0xF0344E96u : 0xE01A2448u}});
    c.FillKeep();
    c.Colour(lit ? 0xFFFFF0B0u : 0xFFA0B8E0u).Stroke(lit ? 4 : 2.5);
    // Only the pointed bar gets a small right-pointing marker at its left end.
    if (lit) c.Colour(0xFFFFF0B0u).Poly({14, 20, 26, 28, 14, 36}).Fill();
    return c.Png();
}

// ---- The characters: 420 x 600, standing on the picture's bottom edge. ----

enum class Face { Normal, Smile, Surprise, Sad, Serious, Worried };
// Down keeps both arms lowered. Wave raises the left arm and Point raises the right one with a
// finger.
enum class Pose { Down, Wave, Point };

struct Look {
    // hair and hairShade are the ends of the fringe's gradient. top colours the body and sleeves.
    // bottom colours the coverall's legs or the skirt. accent colours the shoes, the belt or bow,
    // and the ribbon.
    uint32_t hair, hairShade, top, bottom, accent;
    bool ponytail;  // Minato: a ponytail, goggles and a coverall; Aoi: a bob with a ribbon and a skirt
};

// kSkinShade is the outer colour of the head's gradient and the neck's fill.
constexpr uint32_t kSkin = 0xFFFCE2CCu, kSkinShade = 0xFFF0C4A8u;

void Limb(Canvas& c, double x0, double y0, double x1, double y1, double width, uint32_t colour) {
    cairo_t* cr = c.Cr();
    // Round caps make each limb end in a half-disc, so joints and ends look rounded.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    // The segment is stroked twice, first in ink 6 px wider and then in its colour, which leaves a
    // 3 px outline on each side. The path is built again because each stroke uses up its path.
    c.Colour(kInk).Stroke(width + 6);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    c.Colour(colour).Stroke(width);
    // The cap is set back to butt so that later strokes on the canvas get square ends.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void Eyes(Canvas& c, Face face, uint32_t iris) {
    cairo_t* cr = c.Cr();
    for (int side = -1; side <= 1; side += 2) {
        // The eye centres are at x 176 and 244, both at y 158.
        const double x = 210 + side * 34, y = 158;
        if (face == Face::Smile) {
            // new_path stops the arc from being joined by a line to the previous path's current
            // point.
            cairo_new_path(cr);
            // In Cairo's y-down space, angles from 1.1 pi to 1.9 pi lie above the centre. The
            // smile's eyes are therefore closed arches.
            cairo_arc(cr, x, y + 6, 14, M_PI * 1.1, M_PI * 1.9);
            c.Colour(kInk).Stroke(4);
        } else {
            // A surprised eye is larger (15 x 22 against 12 x 18) and has a smaller pupil, radius
            // 4 against 6.
            const double ry = face == Face::Surprise ? 22 : 18, rx = face == Face::Surprise ? 15 : 12;
            c.Ellipse(x, y, rx, ry).Colour(0xFFFFFFFFu).Fill();
            c.Ellipse(x, y + 3, rx - 3, ry - 4).Colour(iris).Fill();
            c.Circle(x, y + 4, face == Face::Surprise ? 4 : 6).Colour(0xFF1A1420u).Fill();
            c.Circle(x - 4, y - 4, 4).Colour(0xFFFFFFFFu).Fill();
            c.Ellipse(x, y, rx, ry).Colour(kInk).Stroke(3);
        }
        // Brows.
        cairo_new_path(cr);
        // Positive tilt lowers each brow's inner end and negative tilt raises it. For Sad (tilt
        // -8), the left brow runs from y 124 at its outer end to 132 at its inner end, and the
        // right brow mirrors it. Surprise lifts both ends by 8 px.
        const double tilt = face == Face::Sad || face == Face::Worried ? -8.0
                            : face == Face::Serious                    ? 6.0
                                                                       : 0.0;
        cairo_move_to(cr, x - 14,
                      y - 30 - (side < 0 ? -tilt : tilt) * 0.5 - (face == Face::Surprise ? 8 : 0));
        cairo_line_to(cr, x + 14,
                      y - 30 + (side < 0 ? -tilt : tilt) * 0.5 - (face == Face::Surprise ? 8 : 0));
        c.Colour(kInk).Stroke(4);
    }
    // Cheeks.
    c.Ellipse(160, 182, 16, 8).Colour(0x50F07888u).Fill();
    c.Ellipse(260, 182, 16, 8).Colour(0x50F07888u).Fill();
}

void Mouth(Canvas& c, Face face) {
    cairo_t* cr = c.Cr();
    // Each case builds its own path from here, and every case ends with a stroke.
    cairo_new_path(cr);
    switch (face) {
        case Face::Smile:
            cairo_move_to(cr, 194, 196);
            cairo_curve_to(cr, 200, 220, 220, 220, 226, 196);
            cairo_close_path(cr);
            // Only the smile is a closed shape, filled with a red tongue colour before it is
            // outlined.
            c.Colour(0xFFC04A5Au).FillKeep();
            c.Colour(kInk).Stroke(3);
            break;
        case Face::Surprise:
            c.Ellipse(210, 204, 9, 12).Colour(0xFFA83A4Au).FillKeep();
            c.Colour(kInk).Stroke(3);
            break;
        case Face::Sad:
        case Face::Worried:
            // The control points sit above the ends, so Sad and Worried share an arch that bows
            // upward. Normal's arch bows downward instead.
            cairo_move_to(cr, 196, 208);
            cairo_curve_to(cr, 204, 198, 216, 198, 224, 208);
            c.Colour(kInk).Stroke(3.5);
            break;
        case Face::Serious:
            cairo_move_to(cr, 198, 204);
            cairo_line_to(cr, 222, 204);
            c.Colour(kInk).Stroke(3.5);
            break;
        case Face::Normal:
            cairo_move_to(cr, 198, 200);
            cairo_curve_to(cr, 204, 208, 216, 208, 222, 200);
            c.Colour(kInk).Stroke(3.5);
            break;
    }
}

std::vector<uint8_t> Character(const Look& look, Face face, Pose pose) {
    // Shapes are drawn from back to front, so each later part covers the ones before it.
    Canvas c(420, 600);
    cairo_t* cr = c.Cr();
    // Hair behind the head.
    if (look.ponytail) {
        // The ponytail's outline goes from the head's top right down to y 300 and back up. It is
        // drawn first so that the head covers its root.
        cairo_move_to(cr, 260, 90);
        cairo_curve_to(cr, 360, 80, 360, 240, 320, 300);
        cairo_curve_to(cr, 300, 230, 300, 160, 250, 120);
        cairo_close_path(cr);
        Outlined(c, look.hair);
    } else {
        c.RoundRect(122, 80, 176, 170, 60);
        Outlined(c, look.hair);
    }
    // Legs and shoes.
    Limb(c, 182, 420, 176, 570, 30, look.ponytail ? look.bottom : kSkin);
    Limb(c, 238, 420, 244, 570, 30, look.ponytail ? look.bottom : kSkin);
    c.Ellipse(170, 580, 30, 14);
    Outlined(c, look.accent);
    c.Ellipse(250, 580, 30, 14);
    Outlined(c, look.accent);
    // Arms (behind the body when down).
    const uint32_t sleeve = look.top;
    // Down draws both lowered arms here, before the body covers their tops. Point keeps only the
    // left arm down and Wave keeps only the right one.
    if (pose == Pose::Down || pose == Pose::Point) Limb(c, 150, 270, 130, 400, 24, sleeve);
    if (pose == Pose::Down || pose == Pose::Wave) Limb(c, 270, 270, 290, 400, 24, sleeve);
    // The body.
    c.Linear(0, 240, 0, 440, {{0, look.top}, {1, look.hairShade == 0 ? look.top : look.top}});
    // The torso is a hexagon from the shoulders at y 240 to the hem at 430, filled with the
    // gradient set just before it.
    c.Poly({160, 240, 260, 240, 282, 330, 270, 430, 150, 430, 138, 330}).FillKeep();
    c.Colour(kInk).Stroke(3);
    if (look.ponytail) {
        c.Rect(150, 330, 120, 14).Colour(look.accent).Fill();  // the coverall's belt
        c.Rect(196, 250, 6, 170).Colour(0x40000000u).Fill();   // its zip
        c.Poly({160, 240, 210, 290, 260, 240}).Colour(0xFFFFFFFFu).FillKeep();
        c.Colour(kInk).Stroke(2.5);
    } else {
        // The skirt is drawn over the torso's lower part and flares to 200 px wide at y 460.
        c.Poly({138, 360, 282, 360, 310, 460, 110, 460});  // the skirt
        Outlined(c, look.bottom);
        c.Poly({176, 240, 210, 276, 244, 240}).Colour(0xFFFFFFFFu).FillKeep();
        c.Colour(kInk).Stroke(2.5);
        c.Poly({196, 262, 210, 286, 224, 262, 210, 300}).Colour(look.accent).Fill();  // the bow
    }
    // Hands.
    if (pose == Pose::Down || pose == Pose::Point) {
        c.Circle(130, 408, 15);
        Outlined(c, kSkin, 3);
    }
    if (pose == Pose::Down || pose == Pose::Wave) {
        c.Circle(290, 408, 15);
        Outlined(c, kSkin, 3);
    }
    if (pose == Pose::Wave) {
        // The raised arm is drawn after the body, so it stays in front of the torso.
        Limb(c, 150, 270, 96, 170, 24, sleeve);
        c.Circle(90, 150, 18);
        Outlined(c, kSkin, 3);
    }
    if (pose == Pose::Point) {
        Limb(c, 270, 270, 340, 190, 24, sleeve);
        c.Circle(346, 182, 15);
        Outlined(c, kSkin, 3);
        // A thin 7 px limb stands in for the pointing finger, extending from the raised hand.
        Limb(c, 352, 174, 372, 146, 7, kSkin);
    }
    // Neck and head.
    c.Rect(194, 214, 32, 34);
    Outlined(c, kSkinShade, 3);
    c.Radial(190, 130, 20, 110, {{0, kSkin}, {1, kSkinShade}});
    c.Ellipse(210, 150, 88, 84).FillKeep();
    c.Colour(kInk).Stroke(3.5);
    // Fringe and the hair's details.
    cairo_new_path(cr);
    // A curve over the top of the head from x 118 to 302, then a zigzag back along five points,
    // shapes the fringe's strands.
    cairo_move_to(cr, 118, 160);
    cairo_curve_to(cr, 110, 40, 310, 40, 302, 160);
    cairo_line_to(cr, 280, 110);
    cairo_line_to(cr, 250, 128);
    cairo_line_to(cr, 232, 100);
    cairo_line_to(cr, 200, 124);
    cairo_line_to(cr, 180, 98);
    cairo_line_to(cr, 150, 126);
    cairo_close_path(cr);
    c.Linear(0, 60, 0, 160, {{0, look.hair}, {1, look.hairShade}});
    c.FillKeep();
    c.Colour(kInk).Stroke(3.5);
    c.Ellipse(180, 78, 30, 8).Colour(0x60FFFFFFu).Fill();  // the shine
    // Eye colour follows the outfit: brown with the ponytail, blue without.
    Eyes(c, face, look.ponytail ? 0xFF7A5A2Au : 0xFF3A6AB0u);
    Mouth(c, face);
    if (look.ponytail) {
        // The goggles sit up on the forehead, with their lenses at x 180 and 240.
        c.RoundRect(132, 64, 156, 22, 10);  // the goggles' band and lenses
        Outlined(c, 0xFF5A4A3Au, 3);
        c.Circle(180, 74, 18);
        Outlined(c, 0xFF8ED0E8u, 3);
        c.Circle(240, 74, 18);
        Outlined(c, 0xFF8ED0E8u, 3);
        c.Rect(250, 184, 24, 5).Colour(0x80303030u).Fill();  // a smudge of oil
    } else {
        // Two triangles that meet at (276, 92) form the ribbon on the right of the head.
        c.Poly({276, 92, 312, 70, 318, 110});  // the ribbon
        Outlined(c, look.accent, 3);
        c.Poly({276, 92, 300, 124, 262, 120});
        Outlined(c, look.accent, 3);
    }
    return c.Png();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemoscenes <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    // ok is combined with && before each Save, so after the first failed write no further file is
    // written.
    bool ok = true;
    struct Picture {
        const char* path;
        // Every entry with a thumbnail is also shown in the extras. The title has no thumbnail and
        // skips that step.
        const char* thumbnail;  // the extras' thumbnail of it, or null
        void (*draw)(Canvas&);
    };
    const Picture pictures[] = {
        {"/demo/bg/town.png", "town.png", Town},
        {"/demo/bg/park.png", "park.png", Park},
        {"/demo/bg/museum.png", "museum.png", Museum},
        {"/demo/bg/hangar.png", "hangar.png", Hangar},
        {"/demo/bg/sky.png", "shooting.png", SkyPicture},
        {"/demo/bg/night.png", "bg_night.png", Night},
        {"/demo/cg/photo.png", "photo.png", Photo},
        {"/demo/cg/flight.png", "flight.png", Flight},
        {"/demo/cg/lanterns.png", "lanterns.png", Lanterns},
        {"/demo/title/title.png", nullptr, Title},
    };
    for (const Picture& p : pictures) {
        Canvas full(kW, kH);
        p.draw(full);
        ok = ok && Save(data + p.path, full.Png());
        if (!p.thumbnail) continue;
        // The thumbnail: the middle 960 x 720 of the picture at 200 x 150.
        Canvas thumb(200, 150);
        // The scale 150 / 720 shrinks 1280 to 266.7. Shifting by 160 * 150 / 720 = 33.3 maps x 160
        // to 0 and x 1120 to 200, which keeps the middle 960 x 720.
        thumb.Paste(full, -160 * 150.0 / kH, 0, 150.0 / kH);
        ok = ok && Save(data + "/thumbnail/" + p.thumbnail, thumb.Png());
    }
    ok = ok && Save(data + "/demo/choice/bar.png", Bar(false));
    ok = ok && Save(data + "/demo/choice/bar_on.png", Bar(true));
    // The fields are hair, hairShade, top, bottom, accent and ponytail. Minato's top and bottom
    // are the same colour, the coverall's.
    const Look aoi{0xFF2E3A6Au, 0xFF1E2648u, 0xFFF8F8FCu, 0xFF6AA8E0u, 0xFF3A7AD8u, false};
    const Look minato{0xFFC8703Au, 0xFF9A4E24u, 0xFF7A8C6Au, 0xFF7A8C6Au, 0xFFE0A040u, true};
    const struct {
        const char* name;
        const Look* look;
        Face face;
        Pose pose;
    } characters[] = {
        {"aoi_normal", &aoi, Face::Normal, Pose::Down},
        {"aoi_smile", &aoi, Face::Smile, Pose::Down},
        {"aoi_surprise", &aoi, Face::Surprise, Pose::Down},
        {"aoi_sad", &aoi, Face::Sad, Pose::Down},
        {"aoi_wave", &aoi, Face::Smile, Pose::Wave},
        {"minato_normal", &minato, Face::Normal, Pose::Down},
        {"minato_smile", &minato, Face::Smile, Pose::Down},
        {"minato_serious", &minato, Face::Serious, Pose::Down},
        {"minato_worried", &minato, Face::Worried, Pose::Down},
        {"minato_point", &minato, Face::Smile, Pose::Point},
    };
    // Each entry's name becomes its file name under demo/chara/.
    for (const auto& ch : characters)
        ok = ok && Save(data + "/demo/chara/" + ch.name + ".png", Character(*ch.look, ch.face, ch.pose));
    // Exit code 1 means a write failed and 2 means the arguments were wrong.
    if (!ok) {
        std::fprintf(stderr, "vgdemoscenes: could not write every picture under %s\n", data.c_str());
        return 1;
    }
    return 0;
}
