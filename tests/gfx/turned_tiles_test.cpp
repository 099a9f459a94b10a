// Small cells turned and added to (or taken from) the target with bilinear sampling are drawn from
// tiles made once per cell, scale, turn (in 1/1024 of a turn) and position (in 1/8 pixel): the pixels
// are those of the exact draw at the turn and position rounded to those steps, wherever the tile lands
// (frame edges, clips, bands, any number of drawing threads), never of a picture since rewritten, and
// within a few steps of the exact draw where it was asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/draw_batch.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/filters.h"
#include "platform/gfx/kernels.h"
#include "tests/gfx/gfx_test_util.h"

namespace turnedtiles {

using plat::BlendMode;

constexpr int kTileFrameW = 150, kTileFrameH = 110;
constexpr double kTurn = 6.283185307179586;

// A turned cell's draw.
struct Turned {
    double x, y, pivX, pivY, scale, angle;
    BlendMode mode = BlendMode::Add;
    int param = 255;
    int tint[3] = {255, 255, 255};
    bool trans = true;
    bool clipped = false;     // drawn within kClip
    bool coverAfter = false;  // followed by the whole sheet drawn opaque at (x, y)
    const plat::SrcRect* cell = nullptr;  // the sheet's cell drawn (nullptr: the frame's)
};
constexpr int kClip[4] = {30, 20, 120, 90};

// A glow bullet's cell: a soft round of colour whose alpha falls to 0 at its rim, with a sharp,
// opaque white bar across it (hard alpha edges), in a 20 x 20 cell at (4, 3) of a larger sheet.
int GlowSheet() {
    std::vector<uint32_t> px(size_t(40) * 30, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const double r = std::hypot(x + 0.5 - 10, y + 0.5 - 10) / 10;
            const uint32_t a = r >= 1 ? 0 : uint32_t(255 * (1 - r) * (1 - r));
            uint32_t p = a << 24 | uint32_t(40 + 10 * x) << 16 | uint32_t(200 - 5 * y) << 8 | 90;
            if (y >= 8 && y < 11 && x >= 3 && x < 17) p = 0xFFFFFFFFu;
            px[size_t(3 + y) * 40 + size_t(4 + x)] = p;
        }
    return gfxtest::MakeImage(40, 30, px);
}
const plat::SrcRect kCell{4, 3, 20, 20};

// The draws on a grey frame (so that taking away shows), on `threads` drawing threads, from tiles (those
// kept from earlier frames too) or not; `inBatch` gathers them in a picture batch, replayed by the
// drawing threads.
std::vector<uint32_t> Frame(int sheet, const std::vector<Turned>& draws, bool tiles, int threads = 1,
                            const plat::SrcRect& cell = kCell, bool inBatch = false) {
    if (!tiles) plat::gfx::SetTurnedTiles(false);
    plat::gfx::SetDrawThreads(threads);
    const int target = plat::CreateTarget(kTileFrameW, kTileFrameH, false);
    plat::SetRenderTarget(target);
    plat::SetClearColor(60, 70, 80);
    plat::ClearTarget();
    plat::SetSampling(plat::Sampling::Bilinear);
    {
        std::optional<plat::PictureBatch> batch;
        if (inBatch) batch.emplace();
        for (const Turned& d : draws) {
            plat::SetBlendMode(d.mode, d.param);
            plat::SetTint(d.tint[0], d.tint[1], d.tint[2]);
            if (d.clipped)
                plat::SetClipRect(kClip[0], kClip[1], kClip[2], kClip[3]);
            else
                plat::SetClipRect(0, 0, kTileFrameW, kTileFrameH);
            plat::DrawImageRotatedPivot(d.x, d.y, d.pivX, d.pivY, d.scale, d.angle, sheet,
                                        d.cell ? *d.cell : cell, d.trans);
            if (d.coverAfter) {
                plat::SetBlendMode(BlendMode::None, 255);
                plat::DrawImage(int(d.x), int(d.y), sheet, false);
            }
        }
    }
    std::vector<uint32_t> px = gfxtest::Pixels(target);
    plat::DeleteImage(target);
    gfxtest::ResetState();
    if (!tiles) plat::gfx::SetTurnedTiles(true);
    plat::gfx::SetDrawThreads(0);
    return px;
}

// The draw at its place rounded to 1/8 pixel and its turn to 1/1024 of a turn.
Turned Rounded(Turned d) {
    d.x = std::round(d.x * 8) / 8;
    d.y = std::round(d.y * 8) / 8;
    d.angle = std::round(d.angle / kTurn * 1024) * (kTurn / 1024);
    return d;
}

// The largest difference of any channel of any pixel.
int Largest(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int sh = 0; sh < 32; sh += 8)
            most = std::max(most, std::abs(int(a[i] >> sh & 255) - int(b[i] >> sh & 255)));
    return most;
}

// Where two frames first differ, for the message.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "first difference at " + std::to_string(i % kTileFrameW) + "," + std::to_string(i / kTileFrameW);
    return "the same";
}

// Draws that reach every edge of the frame, hang half off it, are scaled (and mirrored), faded,
// tinted, drawn without their alpha or taken away, at turns and places between the steps.
std::vector<Turned> EdgeDraws() {
    std::vector<Turned> d;
    const double places[][2] = {{-3.3, 40.6}, {kTileFrameW + 2.71, 17.2},    {75.05, -6.4}, {33.9, kTileFrameH + 4.44},
                                {-8.2, -7.9}, {kTileFrameW - 1.3, kTileFrameH - 0.6}, {75.5, 55.5},  {20.25, 90.1}};
    int k = 0;
    for (const auto& p : places) {
        const double angle = 0.1 + 0.77 * k;
        d.push_back(Turned{p[0], p[1], 10, 10, 1.0, angle});
        d.push_back(Turned{p[0] + 31.3, p[1] + 5.7, 3.5, 12, k % 2 ? 1.6 : -0.7, -angle});
        ++k;
    }
    d.push_back(Turned{60.4, 30.2, 10, 10, 1.2, 2.5, BlendMode::Sub});
    d.push_back(Turned{100.1, 70.9, 0, 0, 1.0, 4.1, BlendMode::Add, 255, {255, 255, 255}, false});
    return d;
}

TEST(TurnedTiles, AreTheExactDrawAtThePlaceAndTurnRoundedToTheirSteps) {
    gfxtest::ResetState();
    const int sheet = GlowSheet();
    const std::vector<Turned> draws = EdgeDraws();
    std::vector<Turned> rounded;
    for (const Turned& d : draws) rounded.push_back(Rounded(d));
    const std::vector<uint32_t> tiled = Frame(sheet, draws, true), exact = Frame(sheet, rounded, false);
    EXPECT_EQ(tiled, exact) << FirstDifference(tiled, exact);
    // One draw at a time too, so that no draw hides another's fault under saturation.
    for (size_t i = 0; i < draws.size(); ++i) {
        const std::vector<uint32_t> one = Frame(sheet, {draws[i]}, true),
                                    ref = Frame(sheet, {rounded[i]}, false);
        EXPECT_EQ(one, ref) << "draw " << i << ": " << FirstDifference(one, ref);
    }
    // Within a clip: only the tile's rows and columns inside it.
    const int target = plat::CreateTarget(kTileFrameW, kTileFrameH, false);
    std::vector<uint32_t> clipped;
    for (bool tiles : {true, false}) {
        plat::gfx::SetTurnedTiles(tiles);
        plat::SetRenderTarget(target);
        plat::SetClearColor(0, 0, 0);
        plat::ClearTarget();
        plat::SetClipRect(70, 50, 82, 59);
        plat::SetSampling(plat::Sampling::Bilinear);
        plat::SetBlendMode(BlendMode::Add, 255);
        const Turned d =
            tiles ? Turned{75.3, 55.6, 10, 10, 1.0, 1.0} : Rounded(Turned{75.3, 55.6, 10, 10, 1.0, 1.0});
        plat::DrawImageRotatedPivot(d.x, d.y, d.pivX, d.pivY, d.scale, d.angle, sheet, kCell, true);
        if (tiles)
            clipped = gfxtest::Pixels(target);
        else
            EXPECT_EQ(clipped, gfxtest::Pixels(target));
    }
    plat::DeleteImage(target);
    plat::DeleteImage(sheet);
    gfxtest::ResetState();
    plat::gfx::SetTurnedTiles(true);
}

// Sprites land on whole pixels, where a cell's tiles are found by turn from the cell drawn last: a
// draw at the same turn right after another that differs from it in one thing only (scale, pivot,
// alpha kept or not, the cell's place or size) takes a tile of its own, the exact draw's.
TEST(TurnedTiles, AWholePixelDrawDifferingFromTheLastInOneThingTakesItsOwnTile) {
    gfxtest::ResetState();
    const int sheet = GlowSheet();
    const Turned base{50, 40, 10, 10, 1.0, 1.0};
    static const plat::SrcRect kShorter{4, 3, 20, 17}, kNarrower{4, 3, 17, 20}, kRight{5, 3, 20, 20},
        kLower{4, 4, 20, 20};
    struct Case {
        const char* name;
        Turned draw;
    };
    const Case cases[] = {
        {"scale", Turned{50, 40, 10, 10, 1.25, 1.0}},
        {"pivot x", Turned{50, 40, 7, 10, 1.0, 1.0}},
        {"pivot y", Turned{50, 40, 10, 6, 1.0, 1.0}},
        {"alpha not kept", Turned{50, 40, 10, 10, 1.0, 1.0, BlendMode::Add, 255, {255, 255, 255}, false}},
        {"cell height",
         Turned{
             50, 40, 10, 10, 1.0, 1.0, BlendMode::Add, 255, {255, 255, 255}, true, false, false, &kShorter}},
        {"cell width",
         Turned{
             50, 40, 10, 10, 1.0, 1.0, BlendMode::Add, 255, {255, 255, 255}, true, false, false, &kNarrower}},
        {"cell left",
         Turned{50, 40, 10, 10, 1.0, 1.0, BlendMode::Add, 255, {255, 255, 255}, true, false, false, &kRight}},
        {"cell top",
         Turned{50, 40, 10, 10, 1.0, 1.0, BlendMode::Add, 255, {255, 255, 255}, true, false, false, &kLower}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> tiled = Frame(sheet, {base, c.draw}, true),
                                    exact = Frame(sheet, {Rounded(base), Rounded(c.draw)}, false);
        EXPECT_EQ(tiled, exact) << c.name << ": " << FirstDifference(tiled, exact);
    }
    plat::DeleteImage(sheet);
    gfxtest::ResetState();
}

// How far the tiles lie from the exact draw where it was asked for: a cell with soft and hard alpha
// edges at turns all round the steps, at whole pixels (where sprites are drawn) and between the
// steps of the place too, at full strength; faded and tinted, which weighs the tile's colour.
TEST(TurnedTiles, StayWithinAFewStepsOfTheExactDraw) {
    gfxtest::ResetState();
    const int sheet = GlowSheet();
    int wholePixels = 0, betweenSteps = 0, weighed = 0;
    for (int k = 0; k < 96; ++k) {
        const double angle = k * (kTurn / 96) + k * 0.000731;  // anywhere between the steps
        const Turned whole{40, 40, 10, 10, 1.0 + (k % 3) * 0.4, angle};
        wholePixels =
            std::max(wholePixels, Largest(Frame(sheet, {whole}, true), Frame(sheet, {whole}, false)));
        const double fx = (k * 5 % 16) / 16.0 + 0.013, fy = (k * 3 % 16) / 16.0 + 0.041;
        const Turned between{40 + fx, 40 + fy, 10, 10, 1.0 + (k % 3) * 0.4, angle};
        betweenSteps =
            std::max(betweenSteps, Largest(Frame(sheet, {between}, true), Frame(sheet, {between}, false)));
        Turned w = Rounded(between);
        w.param = 100 + k;
        w.tint[0] = 255 - 2 * k, w.tint[2] = 128 + k;
        w.mode = k % 2 ? BlendMode::Add : BlendMode::Sub;
        weighed = std::max(weighed, Largest(Frame(sheet, {w}, true), Frame(sheet, {w}, false)));
    }
    // A hard edge of full contrast moved by up to half a step of the turn (1/2048 of a turn, 0.04 pixel
    // at the cell's corners) or of the place (1/16 pixel) changes by that part of 255; soft ones by less.
    EXPECT_LE(wholePixels, 8);
    EXPECT_LE(betweenSteps, 28);
    EXPECT_LE(weighed, 1);
    plat::DeleteImage(sheet);
    gfxtest::ResetState();
}

TEST(TurnedTiles, AreTheSameBytesOnAnyNumberOfDrawingThreadsAndInBatches) {
    gfxtest::ResetState();
    const int sheet = GlowSheet();
    std::vector<Turned> draws = EdgeDraws();
    for (int k = 0; k < 300; ++k)  // enough pixels for the queue to go to the threads
        draws.push_back(Turned{(k * 37 % 170) - 10 + k / 7.0 * 0.1,
                               (k * 53 % 130) - 10 + k * 0.013,
                               10,
                               10,
                               0.8 + (k % 5) * 0.1,
                               k * 0.21,
                               k % 9 ? BlendMode::Add : BlendMode::Sub,
                               k % 4 ? 255 : 140,
                               {255, k % 3 ? 255 : 180, 255}});
    const std::vector<uint32_t> one = Frame(sheet, draws, true, 1);
    for (int threads : {2, 4, 8}) {
        const std::vector<uint32_t> many = Frame(sheet, draws, true, threads);
        EXPECT_EQ(many, one) << threads << " threads: " << FirstDifference(many, one);
    }
    // Volleys: long runs of draws under one context (queued together on several threads), cut by an
    // opaque picture drawn over them, by a clip and by a fade.
    std::vector<Turned> volleys;
    for (int k = 0; k < 400; ++k) {
        Turned d{double(k * 29 % 160) - 5 + (k % 3) * 0.375, double(k * 41 % 120) - 5, 10, 10, 1.0, k * 0.173};
        d.clipped = k >= 200 && k < 260;
        d.coverAfter = k % 97 == 96;
        if (k >= 300 && k < 330) d.param = 100;
        volleys.push_back(d);
    }
    const std::vector<uint32_t> oneVolleys = Frame(sheet, volleys, true, 1);
    for (int threads : {2, 4, 8}) {
        const std::vector<uint32_t> many = Frame(sheet, volleys, true, threads);
        EXPECT_EQ(many, oneVolleys) << threads << " threads, volleys: " << FirstDifference(many, oneVolleys);
    }
    // Gathered in a batch, replayed on the drawing threads, which make the tiles of their bands.
    for (int threads : {2, 4}) {
        const std::vector<uint32_t> batched = Frame(sheet, draws, true, threads, kCell, true);
        EXPECT_EQ(batched, one) << threads << " threads in a batch: " << FirstDifference(batched, one);
    }
    plat::gfx::SetDrawThreads(0);
    plat::DeleteImage(sheet);
}

// A picture written after its tiles were made (through its pixels, drawn onto, filtered, or deleted
// and another made in its place) is drawn as it is now.
TEST(TurnedTiles, APictureRewrittenIsNeverDrawnFromAStaleTile) {
    gfxtest::ResetState();
    // One between the steps of the place, one at a whole pixel (where most draws are).
    const std::vector<Turned> d{Turned{50.3, 40.7, 10, 10, 1.0, 0.9}, Turned{90, 60, 10, 10, 1.0, 2.2}};
    const std::vector<Turned> rounded{Rounded(d[0]), Rounded(d[1])};
    int sheet = GlowSheet();
    // Each time the tile is made from the pixels as they are, then they change, then the cell is drawn.
    auto check = [&](const char* what, const std::vector<uint32_t>& before) {
        const std::vector<uint32_t> tiled = Frame(sheet, d, true);
        const std::vector<uint32_t> exact = Frame(sheet, rounded, false);
        EXPECT_EQ(tiled, exact) << what << ": " << FirstDifference(tiled, exact);
        EXPECT_NE(tiled, before) << what;
    };
    std::vector<uint32_t> before = Frame(sheet, d, true);
    {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(sheet);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) s->pixels[y * s->stride + x] ^= 0x00FF00FFu;
        plat::gfx::NoteWrite(sheet);
    }
    check("its pixels written", before);
    before = Frame(sheet, d, true);
    plat::SetRenderTarget(sheet);
    plat::SetBlendMode(BlendMode::None, 255);
    plat::FillRect(8, 6, 20, 14, 0x2040FF);
    check("drawn onto", before);
    before = Frame(sheet, d, true);
    const int copy = plat::CreateTarget(40, 30, true);
    plat::FilterMono(sheet, copy, 30, -30);
    plat::FilterMono(copy, sheet, -20, 40);
    plat::DeleteImage(copy);
    check("filtered into", before);
    before = Frame(sheet, d, true);
    plat::DeleteImage(sheet);
    sheet = gfxtest::MakeImage(40, 30, std::vector<uint32_t>(size_t(40) * 30, 0xC0FF8040u));
    check("deleted, another made", before);
    plat::DeleteImage(sheet);
    gfxtest::ResetState();
}

// The tiles kept stay within their budget (the least recently used given up once the queue is done),
// and giving them up changes no pixel, with draws still queued for the threads.
TEST(TurnedTiles, KeepToTheirBudget) {
    gfxtest::ResetState();
    const int sheet = GlowSheet();
    std::vector<Turned> draws, rounded;
    for (int k = 0; k < 600; ++k) {
        draws.push_back(
            Turned{(k * 37 % 150) + 0.3, (k * 53 % 110) + 0.6, 10, 10, 1.0, (k + 0.5) * (kTurn / 600)});
        rounded.push_back(Rounded(draws.back()));
    }
    const std::vector<uint32_t> exact = Frame(sheet, rounded, false);
    constexpr size_t kBudget = 64 << 10;
    for (int threads : {1, 4}) {
        plat::gfx::SetTurnedTiles(true, kBudget);
        plat::gfx::SetDrawThreads(threads);
        const int target = plat::CreateTarget(kTileFrameW, kTileFrameH, false);
        plat::SetRenderTarget(target);
        plat::SetClearColor(60, 70, 80);
        plat::ClearTarget();
        plat::SetSampling(plat::Sampling::Bilinear);
        plat::SetBlendMode(BlendMode::Add, 255);
        size_t most = 0;
        for (const Turned& d : draws) {
            plat::DrawImageRotatedPivot(d.x, d.y, d.pivX, d.pivY, d.scale, d.angle, sheet, kCell, d.trans);
            most = std::max(most, plat::gfx::GetTurnedTileStats().bytes);
        }
        EXPECT_GT(plat::gfx::GetTurnedTileStats().tiles, 0u);
        EXPECT_LE(most, kBudget + 8192) << threads << " threads";
        const std::vector<uint32_t> tiled = gfxtest::Pixels(target);
        EXPECT_EQ(tiled, exact) << threads << " threads: " << FirstDifference(tiled, exact);
        plat::DeleteImage(target);
        gfxtest::ResetState();
    }
    plat::gfx::SetTurnedTiles(true);
    plat::gfx::SetDrawThreads(0);
    plat::DeleteImage(sheet);
}

}  // namespace turnedtiles
