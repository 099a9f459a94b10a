// Drawing in bands on worker threads gives the bytes of drawing on one thread: a random frame of
// every kind of draw, under every blend mode, tint, sampling and clip, is drawn with one thread and
// with several, and the targets compared.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/draw_batch.h"
#include "platform/gfx/draw_clock.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/filters.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

constexpr int kW = 333, kH = 251;  // odd sizes: bands of unequal rows

class DrawBandsTest : public ::testing::Test {
protected:
    // The threads draw every queue, however their cost compares with the game's thread alone
    // (the test below of that choice asks for it).
    void SetUp() override {
        gfxtest::ResetState();
        plat::gfx::queue::KeepThreads(true);
    }
    void TearDown() override {
        plat::gfx::queue::KeepThreads(true);
        plat::gfx::queue::HoldBands(false);
        plat::gfx::drawclock::Drive(nullptr);
        plat::gfx::SetDrawThreads(0);
        plat::SetClipRect(0, 0, 1 << 20, 1 << 20);
        gfxtest::ResetState();
        for (int img : images_) plat::DeleteImage(img);
    }
    int Keep(int img) {
        images_.push_back(img);
        return img;
    }
    std::vector<int> images_;
};

std::vector<uint32_t> Noise(int w, int h, std::mt19937& rng, bool soft) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t& p : px) {
        uint32_t a = rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() & 255;
        p = (soft ? a : 255u) << 24 | (rng() & 0xFFFFFF);
    }
    return px;
}

// One frame of `draws` random draws, from `seed`, onto two targets (opaque and with alpha); the
// frame's two pictures, read back. `startedAhead`: the drawing threads are started first by another
// thread, as the game's start-up does.
std::vector<uint32_t> DrawFrame(uint32_t seed, int draws, int threads, const std::vector<int>& sources,
                                int rule, bool startedAhead = false) {
    plat::gfx::SetDrawThreads(threads);
    if (startedAhead) std::thread([] { plat::PrepareDrawThreads(); }).join();
    std::mt19937 rng(seed);
    const int screen = plat::CreateTarget(kW, kH, false), layer = plat::CreateTarget(kW, kH, true);
    auto pick = [&](int n) { return n > 1 ? int(rng() % uint32_t(n)) : 0; };
    auto coord = [&](int range) { return pick(range + 80) - 40; };
    static const plat::BlendMode kModes[] = {plat::BlendMode::None,   plat::BlendMode::Alpha,
                                             plat::BlendMode::Add,    plat::BlendMode::Sub,
                                             plat::BlendMode::InvSrc, plat::BlendMode::MulAlpha};
    plat::SetRenderTarget(screen);
    plat::SetClearColor(20, 40, 60);
    plat::ClearTarget();
    for (int i = 0; i < draws; ++i) {
        if (pick(40) == 0) {  // another target now and then, and back
            plat::SetRenderTarget(plat::GetRenderTarget() == screen ? layer : screen);
            if (pick(3) == 0) plat::ClearTarget();
        }
        plat::SetBlendMode(kModes[pick(6)], pick(4) == 0 ? 255 : pick(256));
        if (pick(3) == 0)
            plat::SetTint(pick(256), pick(256), pick(256));
        else
            plat::SetTint(255, 255, 255);
        plat::SetSampling(pick(2) ? plat::Sampling::Bilinear : plat::Sampling::Nearest);
        if (pick(4) == 0)
            plat::SetClipRect(coord(kW), coord(kH), coord(kW), coord(kH));
        else
            plat::SetClipRect(0, 0, kW, kH);
        const int img = sources[size_t(pick(int(sources.size())))];
        int iw = 0, ih = 0;
        plat::GetImageSize(img, &iw, &ih);
        const bool trans = pick(5) != 0;
        switch (pick(12)) {
            case 0:
                plat::DrawImage(coord(kW), coord(kH), img, trans);
                break;
            case 1:
                plat::DrawImageStretched(coord(kW), coord(kH), coord(kW), coord(kH), img, trans);
                break;
            case 2:
                plat::DrawImageRegionStretched(coord(kW), coord(kH), coord(kW), coord(kH), pick(iw), pick(ih),
                                               1 + pick(iw), 1 + pick(ih), img, trans);
                break;
            case 3:
                plat::DrawImageRotated(coord(kW) + pick(100) / 7.0, coord(kH) + pick(100) / 9.0,
                                       0.25 + pick(300) / 100.0, pick(6283) / 1000.0, img, trans);
                break;
            case 4:
                plat::DrawImageRotatedPivot(
                    coord(kW), coord(kH), pick(iw), pick(ih), (pick(2) ? 1 : -1) * 1.3, pick(6283) / 1000.0,
                    img, plat::SrcRect{pick(iw / 2), pick(ih / 2), 8 + pick(iw / 2), 8 + pick(ih / 2)},
                    trans);
                break;
            case 5:
                plat::DrawImageQuad(coord(kW), coord(kH), coord(kW), coord(kH), coord(kW), coord(kH),
                                    coord(kW), coord(kH), img, plat::SrcRect{0, 0, iw, ih}, trans);
                break;
            case 6: {
                std::vector<plat::Vertex> v(size_t(3 * (1 + pick(12))));
                for (plat::Vertex& p : v) {
                    bool white = pick(3) == 0;
                    p = plat::Vertex{float(coord(kW)) + pick(256) / 256.0f,
                                     float(coord(kH)) + pick(256) / 256.0f,
                                     uint8_t(white ? 255 : pick(256)),
                                     uint8_t(white ? 255 : pick(256)),
                                     uint8_t(white ? 255 : pick(256)),
                                     uint8_t(white ? 255 : pick(256)),
                                     pick(1000) / 999.0f,
                                     pick(1000) / 999.0f};
                }
                // Now and then a corner (often the first) off any target or not a number: only
                // its own triangle is left out.
                if (pick(6) == 0) {
                    plat::Vertex& bad = v[size_t(pick(2) ? 0 : pick(int(v.size())))];
                    (pick(2) ? bad.x : bad.y) = pick(2) ? NAN : 1e30f;
                }
                plat::DrawTriangles(v.data(), int(v.size()), img, trans);
                break;
            }
            case 7:
                plat::FillRect(coord(kW), coord(kH), coord(kW), coord(kH), rng() & 0xFFFFFF);
                break;
            case 8:
                plat::FillCircle(coord(kW), coord(kH), pick(120), rng() & 0xFFFFFF);
                break;
            case 9: {
                // A mask that the caller reuses at once: a queued draw must have kept its own copy.
                std::vector<uint8_t> mask(size_t(40 * 30));
                for (uint8_t& m : mask) m = uint8_t(rng());
                plat::DrawCoverageMask(coord(kW), coord(kH), mask.data(), 33, 30, 40, rng() & 0xFFFFFF);
                std::fill(mask.begin(), mask.end(), 0xFF);
                break;
            }
            case 10:
                plat::DrawImageWithRule(coord(kW), coord(kH), img, trans, pick(2) ? rule : -1, pick(256),
                                        pick(256));
                break;
            case 11: {
                // The target read while it is drawn onto, and filters of it (split in rows among the
                // threads; onto the other target or itself): all finish the queue.
                const int self = plat::GetRenderTarget(), other = self == screen ? layer : screen;
                const int to = pick(3) ? other : self;
                switch (pick(5)) {
                    case 0:
                        plat::DrawImageStretched(coord(kW), coord(kH), coord(kW), coord(kH), self, trans);
                        break;
                    case 1:
                        plat::FilterHsb(self, to, 1, pick(360), pick(100) - 50, 0);
                        break;
                    case 2:
                        plat::FilterMono(self, to, pick(511) - 255, pick(511) - 255);
                        break;
                    case 3:
                        plat::FilterGauss(self, to, 1 + pick(12), 20 + pick(400));
                        break;
                    case 4:
                        plat::FilterReduce(self, other, 1 + pick(5));
                        break;
                }
                break;
            }
        }
    }
    plat::SetClipRect(0, 0, kW, kH);
    std::vector<uint32_t> out = gfxtest::Pixels(screen), l = gfxtest::Pixels(layer);
    out.insert(out.end(), l.begin(), l.end());
    plat::DeleteImage(screen);
    plat::DeleteImage(layer);
    return out;
}

TEST_F(DrawBandsTest, ARandomFrameIsTheSameBytesWithAnyNumberOfThreads) {
    std::mt19937 rng(7);
    std::vector<int> sources;
    for (auto [w, h] : {std::pair{37, 29}, std::pair{64, 64}, std::pair{1, 5}, std::pair{200, 150}})
        sources.push_back(Keep(gfxtest::MakeImage(w, h, Noise(w, h, rng, true))));
    sources.push_back(Keep(gfxtest::MakeImage(48, 40, Noise(48, 40, rng, false), false)));
    std::vector<uint32_t> grey(size_t(64 * 48));
    for (uint32_t& p : grey) p = 0xFF000000u | (rng() & 255) * 0x010101u;
    const int rule = Keep(gfxtest::MakeImage(64, 48, grey, false));
    for (uint32_t seed : {1u, 2u, 3u}) {
        const std::vector<uint32_t> one = DrawFrame(seed, 400, 1, sources, rule);
        for (int threads : {2, 3, 8}) {
            const std::vector<uint32_t> many = DrawFrame(seed, 400, threads, sources, rule);
            ASSERT_EQ(one.size(), many.size());
            size_t diff = 0;
            while (diff < one.size() && one[diff] == many[diff]) ++diff;
            EXPECT_EQ(diff, one.size())
                << "seed " << seed << ", " << threads << " threads: first difference at "
                << diff % (kW * kH) % kW << "," << diff % (kW * kH) / kW
                << (diff >= size_t(kW) * kH ? " of the layer" : " of the screen");
        }
    }
}

// Drawing threads started by another thread before the first draw (the start-up's warm-up) take
// the first queue as those started by it would: same bytes, with one thread (nothing started) too.
TEST_F(DrawBandsTest, ThreadsStartedAheadByAnotherThreadDrawTheSameBytes) {
    std::mt19937 rng(11);
    std::vector<int> sources;
    for (auto [w, h] : {std::pair{37, 29}, std::pair{200, 150}})
        sources.push_back(Keep(gfxtest::MakeImage(w, h, Noise(w, h, rng, true))));
    const int rule = Keep(gfxtest::MakeImage(64, 48, Noise(64, 48, rng, false), false));
    const std::vector<uint32_t> one = DrawFrame(5, 300, 1, sources, rule);
    for (int threads : {1, 3, 8})
        EXPECT_EQ(DrawFrame(5, 300, threads, sources, rule, true), one) << threads << " threads";
}

// Draws piled onto a few rows keep the threads holding those rows' bands busy long after the
// others are done: the idle threads take over rows split off the busy bands, at any point of their
// replay, and the bytes stay those of one thread; so do those of the frame's reduction by 8, which
// each band does on its own rows once they are drawn.
TEST_F(DrawBandsTest, DrawsPiledOntoAFewRowsAreTheSameBytesWhenTheirRowsAreSharedOut) {
    std::mt19937 rng(11);
    const int sprite = Keep(gfxtest::MakeImage(48, 48, Noise(48, 48, rng, true)));
    auto frame = [&](int threads) {
        plat::gfx::SetDrawThreads(threads);
        const int screen = plat::CreateTarget(640, 480, false), small = plat::CreateImage(80, 60);
        plat::SetRenderTarget(screen);
        plat::SetBlendMode(plat::BlendMode::None, 255);
        plat::FillRect(0, 0, 640, 480, 0x203040);
        plat::SetSampling(plat::Sampling::Bilinear);
        std::mt19937 at(3);
        for (int i = 0; i < 1500; ++i) {
            plat::SetBlendMode(i % 3 ? plat::BlendMode::Alpha : plat::BlendMode::Add, 60 + int(at() % 196));
            plat::DrawImageRotated(at() % 640, 20 + at() % 40, 1.0, (at() % 6283) / 1000.0, sprite, true);
        }
        plat::FilterReduce(screen, small, 8);
        std::vector<uint32_t> px = gfxtest::Pixels(screen), reduced = gfxtest::Pixels(small);
        px.insert(px.end(), reduced.begin(), reduced.end());
        plat::DeleteImage(screen);
        plat::DeleteImage(small);
        return px;
    };
    const std::vector<uint32_t> one = frame(1);
    for (int threads : {2, 4, 8}) {
        const std::vector<uint32_t> many = frame(threads);
        size_t diff = 0;
        while (diff < one.size() && one[diff] == many[diff]) ++diff;
        EXPECT_EQ(diff, one.size()) << threads << " threads: first difference at " << diff % 640 << ","
                                    << diff / 640 << (diff >= 640 * 480 ? " (the reduction)" : "");
    }
}

// A blur is shared out in rows by its work, its taps counted, not by its pixels alone: small
// pictures blurred wide (the 1/8 picture of a frame's glow, fewer rows than pieces, a narrow
// column, in place) are split among the threads and come out the bytes of one thread.
TEST_F(DrawBandsTest, ASmallPictureBlurredWideIsTheSameBytesWithAnyNumberOfThreads) {
    std::mt19937 rng(5);
    const struct {
        int w, h, pixelWidth;
        bool inPlace;
    } cases[] = {{160, 90, 8, false}, {400, 3, 30, true}, {7, 700, 16, false}, {61, 47, 64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " width " << c.pixelWidth << (c.inPlace ? " in place" : ""));
        const std::vector<uint32_t> px = Noise(c.w, c.h, rng, true);
        auto blur = [&](int threads) {
            plat::gfx::SetDrawThreads(threads);
            const int src = gfxtest::MakeImage(c.w, c.h, px);
            const int dst = c.inPlace ? src : plat::CreateImage(c.w, c.h);
            EXPECT_EQ(plat::FilterGauss(src, dst, c.pixelWidth, 150), 0);
            std::vector<uint32_t> out = gfxtest::Pixels(dst);
            plat::DeleteImage(src);
            if (dst != src) plat::DeleteImage(dst);
            return out;
        };
        const std::vector<uint32_t> one = blur(1);
        EXPECT_NE(one, px);
        for (int threads : {2, 3, 8}) EXPECT_EQ(blur(threads), one) << threads << " threads";
    }
}

// A bilinear stretch over many rows drawn in bands keeps its columns for the next one drawn the same
// way: the second of each pair below differs from the first in one thing alone that its columns
// depend on, and must get columns of its own (the bytes of one thread), not the kept ones.
TEST_F(DrawBandsTest, AStretchDrawnJustLikeTheLastOneButForOneThingGetsItsOwnColumns) {
    std::mt19937 rng(9);
    const int wide = Keep(gfxtest::MakeImage(40, 30, Noise(40, 30, rng, true)));
    const int narrow = Keep(gfxtest::MakeImage(33, 30, Noise(33, 30, rng, true)));
    struct Stretch {
        int img, x1, x2, sx, sw, clipLeft, clipRight;
    };
    const Stretch base{wide, 10, 300, 0, 40, 50, 250};
    const struct {
        const char* what;
        Stretch first, second;
    } cases[] = {
        {"the same again", base, base},
        {"a narrower picture", base, {narrow, 10, 300, 0, 40, 50, 250}},
        {"a source left off the picture", {wide, 10, 300, -2, 45, 50, 250}, {wide, 10, 300, -4, 45, 50, 250}},
        {"a source wider than the picture", base, {wide, 10, 300, 0, 44, 50, 250}},
        {"mirrored", base, {wide, 300, 10, 0, 40, 50, 250}},
        {"moved under the same clip", base, {wide, 13, 303, 0, 40, 50, 250}},
        {"wider under the same clip", base, {wide, 10, 310, 0, 40, 50, 250}},
        {"the clip moved", base, {wide, 10, 300, 0, 40, 60, 260}},
        {"the clip narrower", base, {wide, 10, 300, 0, 40, 50, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = [&](int threads) {
            plat::gfx::SetDrawThreads(threads);
            const int screen = plat::CreateTarget(320, 200, false);
            plat::SetRenderTarget(screen);
            plat::SetSampling(plat::Sampling::Bilinear);
            plat::SetBlendMode(plat::BlendMode::Alpha, 200);
            for (const Stretch& s : {c.first, c.second}) {
                plat::SetClipRect(s.clipLeft, 0, s.clipRight, 200);
                plat::DrawImageRegionStretched(s.x1, 0, s.x2, 190, s.sx, 0, s.sw, 30, s.img, true);
            }
            plat::SetClipRect(0, 0, 320, 200);
            std::vector<uint32_t> px = gfxtest::Pixels(screen);
            plat::DeleteImage(screen);
            return px;
        };
        const std::vector<uint32_t> one = frame(1);
        EXPECT_EQ(frame(4), one);
    }
}

// Small white triangles (the strips of a mesh, from under a pixel to 64 rows tall) cut by the bands:
// the part of a triangle in a lower band samples its rows as the whole triangle does on one thread.
TEST_F(DrawBandsTest, SmallTrianglesCutByBandsAreTheSameBytesWithAnyNumberOfThreads) {
    std::mt19937 rng(13);
    const int sprite = Keep(gfxtest::MakeImage(64, 64, Noise(64, 64, rng, true)));
    auto uni = [&](double lo, double hi) { return float(lo + (hi - lo) * (rng() / 4294967296.0)); };
    std::vector<plat::Vertex> strips;
    for (int i = 0; i < 500; ++i) {
        const float w = uni(0.3, 16), h = uni(0.5, 64), x = uni(-10, 330), y = uni(-10, 250),
                    lean = uni(-w, w);
        const float u = uni(0, 0.7), v = uni(0, 0.7), du = uni(0.05, 0.3), dv = uni(0.05, 0.3);
        const plat::Vertex a{x, y, 255, 255, 255, 255, u, v}, b{x + w, y, 255, 255, 255, 255, u + du, v},
            c{x + lean, y + h, 255, 255, 255, 255, u, v + dv},
            d{x + w + lean, y + h, 255, 255, 255, 255, u + du, v + dv};
        strips.insert(strips.end(), {a, b, c, b, d, c});
    }
    // Lists of many triangles crossing the bands in runs (a skeleton's mesh drawn as one list): each
    // band passes over runs wholly above or below it, and so does any thread count over runs outside
    // the clip. White, of one opaque colour, with a colour per corner, and with NaN corners among
    // them; each also under a clip cutting rows off; the bytes of each triangle drawn on its own.
    struct List {
        const char* name;
        std::vector<plat::Vertex> v;
    };
    std::vector<List> lists = {
        {"white", strips}, {"one colour", strips}, {"corner colours", strips}, {"NaN corners", strips}};
    for (plat::Vertex& p : lists[1].v) p.r = 250, p.g = 120, p.b = 40;
    for (plat::Vertex& p : lists[2].v)
        p.r = uint8_t(rng()), p.g = uint8_t(rng()), p.b = uint8_t(rng()), p.a = 200;
    for (size_t k = 0; k < lists[3].v.size(); k += 7) lists[3].v[k].y = NAN;
    // A mesh slightly turned, cell by cell in rows as a skeleton's: runs of four triangles end on
    // every row near the bands' and the clip's edges.
    std::vector<plat::Vertex> mesh;
    auto at = [](int i, int j) {
        const float x = 6.5f * float(i) - 8, y = 6.5f * float(j) - 8;
        return plat::Vertex{x + 0.05f * y, y - 0.05f * x, 255, 255, 255, 255, float(i) / 60, float(j) / 50};
    };
    for (int j = 0; j < 45; ++j)
        for (int i = 0; i < 54; ++i)
            mesh.insert(mesh.end(),
                        {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    lists.push_back({"mesh", mesh});
    for (const List& list : lists)
        for (bool clip : {false, true})
            for (plat::Sampling sampling : {plat::Sampling::Bilinear, plat::Sampling::Nearest}) {
                auto frame = [&](int threads, bool alone = false) {
                    plat::gfx::SetDrawThreads(threads);
                    const int screen = plat::CreateTarget(320, 240, false);
                    plat::SetRenderTarget(screen);
                    plat::SetBlendMode(plat::BlendMode::None, 255);
                    plat::FillRect(0, 0, 320, 240, 0x203040);
                    plat::SetBlendMode(plat::BlendMode::Alpha, 255);
                    plat::SetSampling(sampling);
                    if (clip) plat::SetClipRect(0, 37, 320, 181);
                    for (size_t k = 0; k < list.v.size(); k += alone ? 3 : list.v.size())
                        plat::DrawTriangles(list.v.data() + k, alone ? 3 : int(list.v.size()), sprite, true);
                    plat::SetClipRect(0, 0, 1 << 20, 1 << 20);
                    std::vector<uint32_t> px = gfxtest::Pixels(screen);
                    plat::DeleteImage(screen);
                    return px;
                };
                const std::vector<uint32_t> one = frame(1, true);
                for (int threads : {1, 2, 4, 8})
                    EXPECT_EQ(frame(threads), one) << list.name << (clip ? ", clipped, " : ", ") << threads
                                                   << " threads, sampling " << int(sampling);
            }
}

// Turned pictures almost wholly off the target, only the corner nearest it reaching in: whichever
// corner that is (each one in turn over the angles), its part is drawn in bands as on one thread,
// not left out as if the picture missed the target.
TEST_F(DrawBandsTest, TurnedPicturesReachingInByOneCornerAreDrawnWithAnyNumberOfThreads) {
    std::mt19937 rng(17);
    const int sprite = Keep(gfxtest::MakeImage(40, 40, Noise(40, 40, rng, false)));
    constexpr double kOut = 18;  // the centre's distance past the edge; a corner reaches ~10 pixels in
    const struct {
        double x, y;
    } kPast[] = {{-kOut, kH / 2.0}, {kW + kOut, kH / 2.0}, {kW / 2.0, -kOut}, {kW / 2.0, kH + kOut}};
    for (int turn = 0; turn < 4; ++turn) {
        const double angle = 0.6 + turn * M_PI / 2;
        for (const auto& at : kPast) {
            auto frame = [&](int threads) {
                plat::gfx::SetDrawThreads(threads);
                const int screen = plat::CreateTarget(kW, kH, false);
                plat::SetRenderTarget(screen);
                plat::SetBlendMode(plat::BlendMode::None, 255);
                plat::FillRect(0, 0, kW, kH, 0x203040);
                plat::SetBlendMode(plat::BlendMode::Alpha, 255);
                plat::DrawImageRotated(at.x, at.y, 1.0, angle, sprite, false);
                std::vector<uint32_t> px = gfxtest::Pixels(screen);
                plat::DeleteImage(screen);
                return px;
            };
            const std::vector<uint32_t> one = frame(1);
            ASSERT_NE(std::count(one.begin(), one.end(), 0xFF203040u), ptrdiff_t(one.size()))
                << "nothing drawn at (" << at.x << ", " << at.y << ")";
            for (int threads : {2, 4})
                EXPECT_EQ(frame(threads), one)
                    << threads << " threads, angle " << angle << ", centre (" << at.x << ", " << at.y << ")";
        }
    }
}

// A frame drawn on several threads, or with its large copies queued on one, is read back whole by
// any reading way to the pixels, and a picture written by the caller between draws is drawn with
// its new pixels.
TEST_F(DrawBandsTest, ReadingThePixelsFinishesTheQueuedDraws) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        plat::gfx::SetDrawThreads(threads);
        const int screen = Keep(plat::CreateTarget(640, 480, false));
        const int src = Keep(plat::CreateTarget(640, 480, false));
        plat::SetRenderTarget(screen);
        plat::FillRect(0, 0, 640, 480, 0x102030);
        EXPECT_EQ(gfxtest::Pixel(screen, 639, 479), 0xFF102030u);
        plat::DrawImage(0, 0, src, false);    // black
        plat::FilterMono(screen, src, 0, 0);  // reads the finished black frame
        EXPECT_EQ(gfxtest::Pixel(src, 320, 240), 0xFF000000u);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(src);
        s->pixels[240 * s->stride + 320] = 0xFFFFFFFFu;
        plat::gfx::NoteWrite(src);
        plat::DrawImage(0, 0, src, false);
        EXPECT_EQ(gfxtest::Pixel(screen, 320, 240), 0xFFFFFFFFu);
        EXPECT_EQ(gfxtest::Pixel(screen, 321, 240), 0xFF000000u);
    }
}

// On one thread, large 1:1 draws (a background and its layers) are queued and drawn band by band:
// between draws of other kinds, onto another target and back, clipped, half off the target, tinted,
// under every rule, with the other target and the screen itself as pictures, the bytes are those of
// drawing each at once.
TEST_F(DrawBandsTest, LargeCopiesDrawnInBandsOnOneThreadAreTheBytesOfDrawingEachAtOnce) {
    using plat::BlendMode;
    std::mt19937 rng(17);
    const int bg = Keep(gfxtest::MakeImage(kW, kH, Noise(kW, kH, rng, false), false));
    const int layer = Keep(gfxtest::MakeImage(kW, kH, Noise(kW, kH, rng, true)));
    const int tall = Keep(gfxtest::MakeImage(120, 700, Noise(120, 700, rng, true)));
    const int sprite = Keep(gfxtest::MakeImage(37, 29, Noise(37, 29, rng, true)));
    auto frame = [&](bool eachAtOnce) {
        plat::gfx::SetDrawThreads(1);
        const int screen = plat::CreateTarget(kW, kH, false),
                  other = plat::CreateTarget(kW - 50, kH + 30, true);
        auto draw = [&](BlendMode mode, int param, auto&& how) {
            plat::SetBlendMode(mode, param);
            how();
            if (eachAtOnce) plat::gfx::FlushDraws();
        };
        plat::SetRenderTarget(screen);
        draw(BlendMode::None, 255, [&] { plat::DrawImage(0, 0, bg, false); });
        draw(BlendMode::Alpha, 200, [&] { plat::DrawImage(-40, 17, layer, true); });
        draw(BlendMode::Alpha, 255, [&] { plat::DrawImageRotated(100, 100, 1.5, 0.3, sprite, true); });
        plat::SetTint(200, 120, 255);
        draw(BlendMode::Add, 255, [&] { plat::DrawImage(0, 0, layer, true); });
        plat::SetTint(255, 255, 255);
        plat::SetClipRect(20, 30, 300, 200);
        draw(BlendMode::InvSrc, 160, [&] { plat::DrawImage(150, -100, tall, true); });
        plat::SetClipRect(0, 0, 1 << 20, 1 << 20);
        plat::SetRenderTarget(other);
        draw(BlendMode::Alpha, 255, [&] { plat::FillRect(50, 60, 100, 80, 0x80FF00FF); });
        draw(BlendMode::None, 255, [&] { plat::DrawImage(0, 0, layer, true); });
        plat::SetRenderTarget(screen);
        draw(BlendMode::Sub, 128, [&] { plat::DrawImage(10, 10, layer, true); });
        draw(BlendMode::MulAlpha, 255, [&] { plat::DrawImage(20, -70, other, true); });
        draw(BlendMode::Alpha, 90, [&] { plat::DrawImageRegion(3, 5, 0, 0, kW - 3, kH - 5, screen, false); });
        draw(BlendMode::Alpha, 128, [&] { plat::DrawImage(0, 0, layer, true); });
        std::vector<uint32_t> px = gfxtest::Pixels(screen), second = gfxtest::Pixels(other);
        px.insert(px.end(), second.begin(), second.end());
        plat::DeleteImage(screen);
        plat::DeleteImage(other);
        return px;
    };
    const std::vector<uint32_t> banded = frame(false), each = frame(true);
    ASSERT_EQ(banded.size(), each.size());
    size_t diff = 0;
    while (diff < each.size() && banded[diff] == each[diff]) ++diff;
    EXPECT_EQ(diff, each.size()) << "first difference at " << diff % (kW * kH) % kW << ","
                                 << diff % (kW * kH) / kW
                                 << (diff >= size_t(kW) * kH ? " (the other target)" : "");
}

// Pictures whose alpha stays the same over runs of 5 to 40 pixels: whole groups of sixteen clear or
// opaque pixels, and groups clear in one half only, besides the mixed ones.
std::vector<uint32_t> AlphaRuns(int w, int h, std::mt19937& rng) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size();) {
        const uint32_t a = rng() % 3 == 0 ? 0 : rng() % 2 == 0 ? 255 : rng() & 255;
        for (size_t end = std::min(px.size(), i + 5 + rng() % 36); i < end; ++i)
            px[i] = a << 24 | (rng() & 0xFFFFFF);
    }
    return px;
}

// On one thread, consecutive 1:1 draws over the same rows (a background and the layers over it) are
// blended in one pass: runs of one to ten draws, ended by another rectangle, a tint, another kind of
// draw, a rule without that pass or another target, clipped to odd widths, give the bytes of drawing
// each at once, and so do four threads.
TEST_F(DrawBandsTest, LayersBlendedTogetherAreTheBytesOfDrawingEachAtOnce) {
    using plat::BlendMode;
    std::mt19937 rng(41);
    const int bg = Keep(gfxtest::MakeImage(kW, kH, Noise(kW, kH, rng, false), false));
    const int layers[] = {Keep(gfxtest::MakeImage(kW, kH, AlphaRuns(kW, kH, rng))),
                          Keep(gfxtest::MakeImage(kW, kH, Noise(kW, kH, rng, true))),
                          Keep(gfxtest::MakeImage(kW, kH, AlphaRuns(kW, kH, rng)))};
    struct Layer {
        BlendMode mode;
        int param, picture, x, y;
    };
    struct Case {
        const char* name;
        int clip[4];  // x, y, w, h
        std::vector<Layer> layers;
    };
    const BlendMode kNone = BlendMode::None, kAlpha = BlendMode::Alpha;
    const Case cases[] = {
        {"background alone", {0, 0, kW, kH}, {}},
        {"one layer", {0, 0, kW, kH}, {{kNone, 255, 0, 0, 0}}},
        {"the same layer four times",
         {0, 0, kW, kH},
         {{kNone, 255, 0, 0, 0}, {kNone, 255, 0, 0, 0}, {kNone, 255, 0, 0, 0}, {kNone, 255, 0, 0, 0}}},
        {"strengths and pictures differ",
         {0, 0, kW, kH},
         {{kAlpha, 128, 1, 0, 0}, {kNone, 255, 0, 0, 0}, {kAlpha, 255, 2, 0, 0}, {kAlpha, 7, 0, 0, 0}}},
        {"ten layers, more than one pass takes",
         {0, 0, kW, kH},
         {{kNone, 255, 0, 0, 0},
          {kAlpha, 200, 1, 0, 0},
          {kNone, 255, 2, 0, 0},
          {kAlpha, 99, 0, 0, 0},
          {kNone, 255, 1, 0, 0},
          {kAlpha, 255, 2, 0, 0},
          {kNone, 255, 0, 0, 0},
          {kAlpha, 30, 1, 0, 0},
          {kNone, 255, 2, 0, 0},
          {kAlpha, 180, 0, 0, 0}}},
        {"clipped to odd widths",
         {3, 5, 77, 201},
         {{kNone, 255, 0, 0, 0}, {kAlpha, 140, 1, 0, 0}, {kNone, 255, 2, 0, 0}}},
        {"rectangles differ",
         {0, 0, kW, kH},
         {{kNone, 255, 0, 0, 0},
          {kNone, 255, 1, -3, 0},
          {kNone, 255, 2, -3, 0},
          {kNone, 255, 0, 0, 9},
          {kAlpha, 100, 1, 5, -2}}},
        {"a rule without the pass between",
         {0, 0, kW, kH},
         {{kNone, 255, 0, 0, 0},
          {BlendMode::InvSrc, 200, 1, 0, 0},
          {kNone, 255, 2, 0, 0},
          {BlendMode::Add, 255, 0, 0, 0},
          {BlendMode::Sub, 90, 1, 0, 0},
          {kAlpha, 60, 2, 0, 0}}},
    };
    // kind: 0 plain, 1 a tinted draw in the middle, 2 a rotated draw in the middle, 3 another target's
    // draw in the middle.
    auto frame = [&](const Case& c, int kind, int threads, bool eachAtOnce) {
        plat::gfx::SetDrawThreads(threads);
        const int screen = plat::CreateTarget(kW, kH, false), other = plat::CreateTarget(kW, kH, false);
        auto done = [&] {
            if (eachAtOnce) plat::gfx::FlushDraws();
        };
        plat::SetRenderTarget(screen);
        plat::SetClipRect(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        plat::SetBlendMode(BlendMode::None, 255);
        plat::DrawImage(0, 0, bg, false);
        done();
        for (size_t i = 0; i < c.layers.size(); ++i) {
            if (i == c.layers.size() / 2 && kind != 0) {
                plat::SetBlendMode(BlendMode::Alpha, 255);
                if (kind == 1) {
                    plat::SetTint(200, 120, 255);
                    plat::DrawImage(0, 0, layers[1], true);
                    plat::SetTint(255, 255, 255);
                } else if (kind == 2) {
                    plat::DrawImageRotated(100, 100, 1.5, 0.3, layers[0], true);
                } else {
                    plat::SetRenderTarget(other);
                    plat::DrawImage(0, 0, layers[2], true);
                    plat::SetRenderTarget(screen);
                }
                done();
            }
            const Layer& l = c.layers[i];
            plat::SetBlendMode(l.mode, l.param);
            plat::DrawImage(l.x, l.y, layers[l.picture], true);
            done();
        }
        std::vector<uint32_t> px = gfxtest::Pixels(screen);
        plat::DeleteImage(screen);
        plat::DeleteImage(other);
        plat::SetClipRect(0, 0, 1 << 20, 1 << 20);
        return px;
    };
    for (const Case& c : cases)
        for (int kind = 0; kind < 4; ++kind) {
            const std::vector<uint32_t> each = frame(c, kind, 1, true);
            for (int threads : {1, 4}) {
                const std::vector<uint32_t> together = frame(c, kind, threads, false);
                ASSERT_EQ(together.size(), each.size());
                size_t diff = 0;
                while (diff < each.size() && together[diff] == each[diff]) ++diff;
                EXPECT_EQ(diff, each.size())
                    << c.name << ", kind " << kind << ", " << threads << " threads: first difference at "
                    << diff % kW << "," << diff / kW;
            }
        }
}

// The workers replay a queue while it is being recorded, sleep when the recording pauses and are
// woken for enough new draws or by the queue's end; jobs follow one another (a queue, the frame's
// reduction by its bands, a blur shared out in parts, the next queue) without waiting for every
// worker to have left the last one. Frames of many small draws (too few pixels to wake anyone),
// of large ones and of both, recorded in bursts with pauses long enough for the workers to fall
// asleep between them, or without pauses, are the bytes of one thread.
TEST_F(DrawBandsTest, QueuesRecordedInBurstsWithWorkersAsleepBetweenThemAreTheSameBytes) {
    std::mt19937 rng(13);
    const int sprite = Keep(gfxtest::MakeImage(24, 24, Noise(24, 24, rng, true)));
    const int big = Keep(gfxtest::MakeImage(300, 200, Noise(300, 200, rng, true)));
    struct Mix {
        const char* name;
        int small, large;  // draws a burst
    };
    static const Mix kMixes[] = {{"small draws", 120, 0}, {"large draws", 0, 3}, {"both", 60, 2}};
    auto frame = [&](const Mix& mix, int threads, std::chrono::microseconds pause) {
        plat::gfx::SetDrawThreads(threads);
        const int screen = plat::CreateTarget(kW, kH, false), small = plat::CreateImage(kW / 8, kH / 8),
                  blurred = plat::CreateImage(kW / 8, kH / 8);
        std::mt19937 at(5);
        std::vector<uint32_t> out;
        for (int round = 0; round < 3; ++round) {
            plat::SetRenderTarget(screen);
            plat::SetBlendMode(plat::BlendMode::None, 255);
            plat::FillRect(0, 0, kW, kH, 0x102030 + uint32_t(round));
            for (int burst = 0; burst < 4; ++burst) {
                for (int i = 0; i < mix.small; ++i) {
                    plat::SetBlendMode(i % 2 ? plat::BlendMode::Alpha : plat::BlendMode::Add,
                                       90 + int(at() % 160));
                    plat::DrawImageRotated(int(at() % kW), int(at() % kH), 1.0, (at() % 6283) / 1000.0,
                                           sprite, true);
                }
                for (int i = 0; i < mix.large; ++i) {
                    plat::SetBlendMode(plat::BlendMode::Alpha, 100 + int(at() % 150));
                    plat::DrawImage(int(at() % 100) - 50, int(at() % 120) - 60, big, true);
                }
                std::this_thread::sleep_for(pause);
            }
            plat::FilterReduce(screen, small, 8);
            plat::FilterGauss(small, blurred, 4, 100);
            plat::SetBlendMode(plat::BlendMode::Alpha, 128);
            plat::DrawImageStretched(0, 0, kW, kH, blurred, false);
            for (int img : {screen, small}) {
                std::vector<uint32_t> px = gfxtest::Pixels(img);
                out.insert(out.end(), px.begin(), px.end());
            }
        }
        plat::DeleteImage(screen);
        plat::DeleteImage(small);
        plat::DeleteImage(blurred);
        return out;
    };
    for (const Mix& mix : kMixes) {
        const std::vector<uint32_t> one = frame(mix, 1, std::chrono::microseconds(0));
        for (int threads : {2, 3, 5, 8})
            for (int pauseUs : {0, 400}) {
                const std::vector<uint32_t> many = frame(mix, threads, std::chrono::microseconds(pauseUs));
                ASSERT_EQ(one.size(), many.size());
                size_t diff = 0;
                while (diff < one.size() && one[diff] == many[diff]) ++diff;
                EXPECT_EQ(diff, one.size()) << mix.name << ", " << threads << " threads, pauses of "
                                            << pauseUs << " us: first difference at pixel " << diff;
            }
    }
}

// Each thread keeps its own band of rows from frame to frame, a band growing or shrinking by 8 rows a
// frame as its thread finishes before or after the others: draws piled onto the bottom rows for some
// frames (the bands there shrink to their least), then onto the top ones, on targets of few rows (too
// few for a band each) and many, each frame finished by a reduction, a stretch back and draws over a
// third of the rows only, are the bytes of one thread.
TEST_F(DrawBandsTest, BandsKeptByTheirThreadsAndMovedFrameByFrameAreTheSameBytes) {
    std::mt19937 rng(17);
    const int sprite = Keep(gfxtest::MakeImage(24, 24, Noise(24, 24, rng, true)));
    constexpr int kWide = 200, kFrames = 24;
    auto frames = [&](int height, int threads) {
        plat::gfx::SetDrawThreads(threads);
        const int screen = plat::CreateTarget(kWide, height, false),
                  small = plat::CreateImage(kWide / 8, height / 8);
        std::mt19937 at(9);
        std::vector<uint32_t> out;
        for (int f = 0; f < kFrames; ++f) {
            plat::SetRenderTarget(screen);
            plat::SetBlendMode(plat::BlendMode::None, 255);
            plat::FillRect(0, 0, kWide, height, 0x203040 + uint32_t(f));
            const int pile = f < kFrames / 2 ? height - 12 : 4;
            for (int i = 0; i < 300; ++i) {
                plat::SetBlendMode(i % 2 ? plat::BlendMode::Alpha : plat::BlendMode::Add,
                                   70 + int(at() % 180));
                plat::DrawImageRotated(int(at() % kWide), pile + int(at() % 8), 1.0, (at() % 6283) / 1000.0,
                                       sprite, true);
            }
            plat::FilterReduce(screen, small, 8);
            plat::SetBlendMode(plat::BlendMode::Alpha, 128);
            plat::DrawImageStretched(0, 0, kWide, height, small, false);
            std::vector<uint32_t> px = gfxtest::Pixels(screen);
            out.insert(out.end(), px.begin(), px.end());
            for (int i = 0; i < 40; ++i)
                plat::DrawImageRotated(int(at() % kWide), int(at() % (height / 3 + 1)), 1.5,
                                       (at() % 6283) / 1000.0, sprite, true);
            px = gfxtest::Pixels(screen);
            out.insert(out.end(), px.begin(), px.end());
        }
        plat::DeleteImage(screen);
        plat::DeleteImage(small);
        return out;
    };
    for (int height : {16, 44, 251}) {
        const std::vector<uint32_t> one = frames(height, 1);
        for (int threads : {2, 3, 5, 8}) {
            const std::vector<uint32_t> many = frames(height, threads);
            ASSERT_EQ(one.size(), many.size());
            size_t diff = 0;
            while (diff < one.size() && one[diff] == many[diff]) ++diff;
            const size_t frame = size_t(kWide) * height;
            EXPECT_EQ(diff, one.size())
                << height << " rows, " << threads << " threads: first difference in picture " << diff / frame
                << " at " << diff % frame % kWide << "," << diff % frame / kWide;
        }
    }
}

// Turned and four-cornered pictures queued one after another under the same state share one kept
// copy of it: runs of them, each changing one thing from the run before (the blend, its strength,
// the tint, the clip, the sampling, the picture, a part of it, whether its alpha counts, the
// target), or reading the pixels halfway (the queue finished and its memory reused) with nothing
// changed, are the bytes of one thread.
TEST_F(DrawBandsTest, QuadsQueuedInRunsUnderOneStateKeepEveryChangeOfState) {
    std::mt19937 rng(17);
    const int a = Keep(gfxtest::MakeImage(40, 36, Noise(40, 36, rng, true)));
    const int b = Keep(gfxtest::MakeImage(40, 36, Noise(40, 36, rng, true)));
    const int part = Keep(plat::DeriveImage(a, 8, 6, 24, 20));
    struct Change {
        const char* name;
        void (*apply)(int& img, bool& trans, int screen, int layer);
    };
    static const Change kChanges[] = {
        {"nothing", [](int&, bool&, int, int) {}},
        {"blend", [](int&, bool&, int, int) { plat::SetBlendMode(plat::BlendMode::Add, 200); }},
        {"strength", [](int&, bool&, int, int) { plat::SetBlendMode(plat::BlendMode::Add, 90); }},
        {"tint", [](int&, bool&, int, int) { plat::SetTint(255, 120, 40); }},
        {"clip", [](int&, bool&, int, int) { plat::SetClipRect(30, 20, 300, 200); }},
        {"sampling", [](int&, bool&, int, int) { plat::SetSampling(plat::Sampling::Nearest); }},
        {"picture", [](int& img, bool&, int, int) { img = img == 0 ? 1 : 0; }},
        {"part", [](int& img, bool&, int, int) { img = 2; }},
        {"alpha counted", [](int&, bool& trans, int, int) { trans = !trans; }},
        {"target", [](int&, bool&, int, int layer) { plat::SetRenderTarget(layer); }},
        {"target back", [](int&, bool&, int screen, int) { plat::SetRenderTarget(screen); }},
        {"pixels read", [](int&, bool&, int screen, int) { gfxtest::Pixels(screen); }},
    };
    auto frame = [&](int threads) {
        plat::gfx::SetDrawThreads(threads);
        const int screen = plat::CreateTarget(kW, kH, false), layer = plat::CreateTarget(kW, kH, true);
        const int pictures[] = {a, b, part};
        plat::SetRenderTarget(screen);
        plat::SetBlendMode(plat::BlendMode::Alpha, 255);
        plat::SetTint(230, 255, 200);  // tinted before and after the change of tint
        plat::SetClipRect(0, 0, kW, kH);
        plat::SetSampling(plat::Sampling::Bilinear);
        int img = 0;
        bool trans = true;
        std::mt19937 at(9);
        for (const Change& change : kChanges)
            for (int half = 0; half < 2; ++half) {
                // Each change halfway through a run of quads, so that the last kept state is still in
                // the queue when it happens.
                if (half == 1) change.apply(img, trans, screen, layer);
                for (int i = 0; i < 40; ++i) {
                    const double x = at() % kW, y = at() % kH;
                    if (i % 2)
                        plat::DrawImageRotated(x, y, 1.5, (at() % 6283) / 1000.0, pictures[img], trans);
                    else
                        plat::DrawImageQuad(x, y, x + 30, y + 4, x + 26, y + 33, x - 5, y + 28, pictures[img],
                                            plat::SrcRect{2, 3, 30, 25}, trans);
                }
            }
        std::vector<uint32_t> out = gfxtest::Pixels(screen), l = gfxtest::Pixels(layer);
        out.insert(out.end(), l.begin(), l.end());
        plat::DeleteImage(screen);
        plat::DeleteImage(layer);
        return out;
    };
    const std::vector<uint32_t> one = frame(1);
    for (int threads : {2, 4, 8}) {
        const std::vector<uint32_t> many = frame(threads);
        ASSERT_EQ(one.size(), many.size());
        size_t diff = 0;
        while (diff < one.size() && one[diff] == many[diff]) ++diff;
        EXPECT_EQ(diff, one.size()) << threads << " threads: first difference at " << diff % (kW * kH) % kW
                                    << "," << diff % (kW * kH) / kW
                                    << (diff >= size_t(kW) * kH ? " of the layer" : " of the screen");
    }
}

// Turned pictures queued for the drawing threads to turn are queued with the box any turn of them
// lies in: pivots far outside the picture, large, tiny and mirroring scales, exact quarter turns,
// pictures reaching into the target from beyond each edge by a pixel or two, and positions too far
// off or not numbers (nothing drawn) are the bytes of one thread.
TEST_F(DrawBandsTest, PicturesTurnedByTheDrawingThreadsAreTheBytesOfTurningThemAtOnce) {
    std::mt19937 rng(19);
    const int sprite = Keep(gfxtest::MakeImage(30, 22, Noise(30, 22, rng, true)));
    struct Turn {
        double x, y, pivX, pivY, scale, angle;
    };
    const double q = M_PI / 2;
    static const Turn kTurns[] = {
        {100, 100, 15, 11, 1, 0.3},      {60, 200, -40, 70, 1, 2.1},    {250, 30, 15, 11, 4.5, -0.7},
        {170, 120, 15, 11, 0.02, 1},     {140, 90, 30, 22, -1.5, 5},    {200, 160, 0, 0, 1, q},
        {90, 60, 15, 11, 2, 2 * q},      {300, 200, 15, 11, 1, -3 * q}, {-14, 120, 15, 11, 1, 0.01},
        {kW + 13, 80, 15, 11, 1, -0.01}, {160, -10, 15, 11, 1, 0.5},    {160, kH + 10, 15, 11, 1, 0.5},
        {1e7, 100, 15, 11, 1, 0.4},      {100, -3e6, 15, 11, 1, 0.4},   {NAN, 100, 15, 11, 1, 0.4},
        {100, 100, 15, 11, 1e9, 0.4},    {120, 100, 1e8, 11, 1, 0.4},   {150, 150, 15, 11, 1, 1e7},
    };
    auto frame = [&](int threads) {
        plat::gfx::SetDrawThreads(threads);
        const int screen = plat::CreateTarget(kW, kH, false);
        plat::SetRenderTarget(screen);
        plat::SetClearColor(20, 40, 60);
        plat::ClearTarget();
        plat::SetSampling(plat::Sampling::Bilinear);
        plat::SetBlendMode(plat::BlendMode::Alpha, 230);
        // Each turn among many small ones, so that the workers are drawing while it is queued.
        for (const Turn& t : kTurns) {
            for (int i = 0; i < 30; ++i)
                plat::DrawImageRotated(rng() % kW, rng() % kH, 0.5, (rng() % 6283) / 1000.0, sprite, true);
            plat::DrawImageRotatedPivot(t.x, t.y, t.pivX, t.pivY, t.scale, t.angle, sprite, true);
        }
        std::vector<uint32_t> out = gfxtest::Pixels(screen);
        plat::DeleteImage(screen);
        return out;
    };
    const std::mt19937 start = rng;
    const std::vector<uint32_t> one = frame(1);
    for (int threads : {2, 4, 8}) {
        rng = start;
        const std::vector<uint32_t> many = frame(threads);
        ASSERT_EQ(one.size(), many.size());
        size_t diff = 0;
        while (diff < one.size() && one[diff] == many[diff]) ++diff;
        EXPECT_EQ(diff, one.size()) << threads << " threads: first difference at " << diff % kW << ","
                                    << diff / kW;
    }
}

// Runs a job of `threads` parts each of which waits for all the others to have begun (giving up
// after a long wait, so a test fails rather than hangs): the number of parts that met all the
// others, `threads` when every drawing thread took part at once.
int PartsThatMetAllOthers(int threads) {
    std::atomic<int> begun{0}, met{0};
    plat::gfx::RunParts(threads, [&](int) {
        begun.fetch_add(1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (begun.load() < threads && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        if (begun.load() == threads) met.fetch_add(1);
    });
    return met.load();
}

// The clock the queue's policies read, moved by the test alone (it stands still otherwise): a
// waiting thread spins until the test moves it past its spin, and the times the queue measures are
// those the test made.
class DrivenClock {
public:
    DrivenClock() { plat::gfx::drawclock::Drive(&Read); }
    ~DrivenClock() { plat::gfx::drawclock::Drive(nullptr); }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;
    void Advance(int64_t nanoseconds) { now_.fetch_add(nanoseconds); }

private:
    static int64_t Read() { return now_.load(); }
    static inline std::atomic<int64_t> now_{1'000'000'000};
};

// Waits (a generous bound: the test then fails rather than hangs) until done() holds, moving the
// clock a millisecond at a time: what the threads do once their spin is over.
template <typename F>
bool AwaitMovingTheClock(DrivenClock& clock, const F& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        clock.Advance(1'000'000);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A job that needs every drawing thread at once (each part waits for all the others to have begun)
// is finished when the workers were all asleep as it opened: the opening wakes one of them and each
// woken worker wakes others, so none is left asleep. A part gives up after a long wait, and the test
// then fails rather than hangs.
TEST_F(DrawBandsTest, EveryWorkerAsleepIsWokenForTheNextJob) {
    DrivenClock clock;
    for (int threads : {2, 3, 5, 8}) {
        plat::gfx::SetDrawThreads(threads);
        plat::gfx::RunParts(threads, [](int) {});  // the workers started
        for (int round = 0; round < 12; ++round) {
            ASSERT_TRUE(
                AwaitMovingTheClock(clock, [&] { return plat::gfx::queue::WorkersAsleep() == threads - 1; }))
                << threads << " threads, round " << round << ": the workers never slept";
            ASSERT_EQ(PartsThatMetAllOthers(threads), threads) << threads << " threads, round " << round;
        }
    }
}

// A draw queued straight onto a picture of the test's own that fills its box, over the rows it is
// given, with `value`, and counts the times it ran on another thread than `caller`.
struct NotingFill {
    plat::gfx::Surface dst;
    int left, top, right, bottom;
    uint32_t value;
    const std::thread::id* caller;
    std::atomic<int>* offThread;
    void operator()(plat::gfx::Band b) const {
        if (std::this_thread::get_id() != *caller) offThread->fetch_add(1);
        for (int y = std::max(top, b.top); y < std::min(bottom, b.bottom); ++y)
            std::fill(dst.pixels + ptrdiff_t(y) * dst.stride + left, dst.pixels + ptrdiff_t(y) * dst.stride + right,
                      value);
    }
};

struct NotedFrame {
    static constexpr int kWidth = 640, kHeight = 480;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0);
    plat::gfx::Surface surf{pixels.data(), kWidth, kHeight, kWidth, false};
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    // Queues a fill of rows [top, bottom) and columns [left, right).
    void Fill(int left, int top, int right, int bottom, uint32_t value) {
        plat::gfx::QueueDraw(plat::gfx::queue::Begin(&surf, nullptr), left, top, right, bottom,
                             NotingFill{surf, left, top, right, bottom, value, &caller, &offThread});
    }
    // Whether every pixel of the box holds `value` (the queue finished first).
    bool Holds(int left, int top, int right, int bottom, uint32_t value) {
        plat::gfx::FlushDraws();
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pixels[size_t(y) * kWidth + size_t(x)] != value) return false;
        return true;
    }
    // Waits for a draw run off the calling thread; gives up after a long wait (the test then fails).
    void AwaitOffThread() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (offThread.load() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    }
};

// A frame of a few small draws costs less than waking a worker: it is drawn on the game's thread,
// whether it is finished there or left to the drawing threads; a frame of large draws left to them
// is drawn by the workers. Both come out whole.
TEST_F(DrawBandsTest, ASmallFrameIsDrawnOnTheGameThreadAndALargeOneByTheWorkers) {
    plat::gfx::SetDrawThreads(4);
    NotedFrame f;
    for (bool left : {false, true}) {
        for (int i = 0; i < 20; ++i) f.Fill(i * 30, i * 20, i * 30 + 64, i * 20 + 8, 0xFF000000u | uint32_t(i));
        if (left) plat::gfx::LeaveDrawsToThreads();
        plat::gfx::FlushDraws();
        EXPECT_EQ(f.offThread.load(), 0) << (left ? "left to the threads" : "finished at once");
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(f.Holds(i * 30, i * 20, i * 30 + 64, i * 20 + 8, 0xFF000000u | uint32_t(i))) << i;
    }
    for (int i = 0; i < 4; ++i) f.Fill(0, 0, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF102030u + uint32_t(i));
    plat::gfx::LeaveDrawsToThreads();
    f.AwaitOffThread();
    EXPECT_GT(f.offThread.load(), 0);
    EXPECT_TRUE(f.Holds(0, 0, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF102033u));
}

// One queue of two fills of `screen` (256 x 256) drawn by the threads, each worker holding its
// band from the moment it takes it (as one the scheduler set aside), until the game's thread, done
// with its own rows, waited `holdNs` nanoseconds of the driven clock for theirs (and, when `asleep`,
// went to sleep waiting): the times the game's thread went to sleep meanwhile. False in `ok` when
// the workers never took their bands or the game's thread never waited (a generous bound).
uint64_t SleepsWaitingForHeldRows(DrivenClock& clock, int64_t holdNs, bool asleep, uint32_t color, bool* ok) {
    namespace q = plat::gfx::queue;
    const uint64_t before = q::CallerSleeps();
    const int workers = q::ActiveThreads() - 1;
    q::HoldBands(true);
    plat::SetBlendMode(plat::BlendMode::Alpha, 200);
    plat::FillRect(0, 0, 256, 256, color);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each worker takes its own band while the queue is still recorded.
    while (q::BandsHeld() < workers && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    *ok = q::BandsHeld() == workers;
    plat::FillRect(0, 0, 256, 256, color + 1);
    std::thread holders([&] {
        while (q::CallerWaiting() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        if (q::CallerWaiting() == 0) *ok = false;
        clock.Advance(holdNs);
        while (asleep && q::CallerWaiting() != 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        q::HoldBands(false);
    });
    plat::gfx::FlushDraws();
    holders.join();
    return q::CallerSleeps() - before;
}

// The game's thread waiting for rows a worker holds spins a few milliseconds of the clock before it
// sleeps (on a machine with other load, a thread woken from sleep may wait that long for its core):
// it spins through a hold-up of 3 ms, and sleeps through one of 30 ms. Held to fewer cores than
// threads that draw, it sleeps as soon as a worker would (50 microseconds), leaving the core to
// the holder.
TEST_F(DrawBandsTest, TheGameThreadSpinsThroughShortHoldUpsWhereEachThreadHasACore) {
    DrivenClock clock;
    const int screen = Keep(plat::CreateTarget(256, 256, false));
    plat::SetRenderTarget(screen);
    bool ok = true;
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) >= 2) {
        // (Set anew before each: a queue held up so loses, and drops the thread.)
        plat::gfx::SetDrawThreads(2);
        EXPECT_EQ(SleepsWaitingForHeldRows(clock, 3'000'000, false, 0x101010, &ok), 0u) << "short hold-up";
        ASSERT_TRUE(ok);
        plat::gfx::SetDrawThreads(2);
        EXPECT_GE(SleepsWaitingForHeldRows(clock, 30'000'000, true, 0x202020, &ok), 1u) << "long hold-up";
        ASSERT_TRUE(ok);
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    plat::gfx::SetDrawThreads(2);  // (the cores are read as the count is set)
    const uint64_t sleeps = SleepsWaitingForHeldRows(clock, 1'000'000, true, 0x303030, &ok);
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_GE(sleeps, 1u) << "two threads on one core, a hold-up of 1 ms";
    EXPECT_TRUE(ok);
}

// A draw queued straight onto a picture of the test's own that mixes `value` into every pixel of
// its rows (the result depends on every draw before it, in order: a draw run twice or left out
// shows), costing the game's thread `cost` nanoseconds of the driven clock for each band it runs
// there.
struct CostlyMix {
    plat::gfx::Surface dst;
    uint32_t value;
    int64_t cost;
    const std::thread::id* caller;
    std::atomic<int>* offThread;
    DrivenClock* clock;
    void operator()(plat::gfx::Band b) const {
        if (std::this_thread::get_id() == *caller)
            clock->Advance(cost);
        else
            offThread->fetch_add(1);
        for (int y = std::max(0, b.top); y < std::min(dst.height, b.bottom); ++y)
            for (uint32_t* p = dst.pixels + ptrdiff_t(y) * dst.stride;
                 p < dst.pixels + ptrdiff_t(y) * dst.stride + dst.width; ++p)
                *p = *p * 3u + value;
    }
};

// A worker set aside by the scheduler after it took its band but before it drew any of it keeps the
// frame waiting only as long as drawing the band would take the game's thread: once the game's
// thread, its own rows done, has waited that long (its own band cost it 1 ms of the driven clock),
// it draws the held bands itself and the frame is finished while the workers are still held; the
// workers, back, leave the bands alone. Not before: half that wait takes none. A band its worker
// had begun (its rows may be half drawn) is never taken, however long the wait. Every frame is the
// bytes of one thread.
TEST_F(DrawBandsTest, ABandHeldBeforeItWasBegunIsDrawnByTheGameThreadAfterABandsWorth) {
    namespace q = plat::gfx::queue;
    constexpr int kThreads = 3, kDraws = 8, kSide = 256;
    constexpr int64_t kCost = 125'000;  // of each draw on the game's thread: 1 ms a band
    DrivenClock clock;
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    const plat::gfx::Surface surf{pixels.data(), kSide, kSide, kSide, false};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    auto frame = [&](uint32_t seed, bool held) {
        std::fill(pixels.begin(), pixels.end(), seed);
        for (int i = 0; i < kDraws; ++i) {
            plat::gfx::QueueDraw(
                q::Begin(&surf, nullptr), 0, 0, kSide, kSide,
                CostlyMix{surf, seed * 7u + uint32_t(i), kCost, &caller, &offThread, &clock});
            // Each worker takes its own band as soon as the first draw starts the bands.
            if (i == 0 && held) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (q::BandsHeld() < kThreads - 1 && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
            }
        }
        plat::gfx::FlushDraws();
        return pixels;
    };
    plat::gfx::SetDrawThreads(1);
    const std::vector<uint32_t> one[2] = {frame(1, false), frame(2, false)};

    for (bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "held once begun" : "held before it was begun");
        plat::gfx::SetDrawThreads(kThreads);
        const uint64_t taken = q::BandsTakenOver();
        offThread = 0;
        q::HoldBands(true, begun);
        bool halfWaitTookNone = true, asleep = false;
        std::thread holders([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((q::BandsHeld() < kThreads - 1 || q::CallerWaiting() == 0) &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            clock.Advance(500'000);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            halfWaitTookNone = q::BandsTakenOver() == taken;
            clock.Advance(begun ? 10'000'000 : 600'000);
            // Taken over (the game's thread then finishes with the workers held), or asleep waiting.
            while (std::chrono::steady_clock::now() < giveUp && q::BandsTakenOver() < taken + kThreads - 1 &&
                   q::CallerWaiting() != 2)
                std::this_thread::yield();
            asleep = q::CallerWaiting() == 2;
            // (Held before they began, the workers are let go only once the frame is finished,
            // unless it waits for them: the test then fails rather than hangs.)
            if (begun || q::BandsTakenOver() < taken + kThreads - 1) q::HoldBands(false);
        });
        const std::vector<uint32_t> got = frame(1, true);
        holders.join();
        EXPECT_TRUE(halfWaitTookNone);
        if (begun) {
            EXPECT_TRUE(asleep) << "the game's thread waited for the workers";
            EXPECT_EQ(q::BandsTakenOver(), taken);
        } else {
            EXPECT_EQ(q::BandsHeld(), kThreads - 1) << "the frame was finished with the workers held still";
            EXPECT_EQ(q::BandsTakenOver(), taken + kThreads - 1);
            EXPECT_EQ(offThread.load(), 0) << "the workers drew none of it";
        }
        q::HoldBands(false);
        EXPECT_TRUE(got == one[0]);
        // The workers, back, draw the next frame as before.
        EXPECT_TRUE(frame(2, false) == one[1]);
    }
}

// Frames of sprites, a blur and a reduction onto a 320 x 240 screen, read back.
std::vector<uint32_t> SpriteFrame(int screen, int blurred, int small, int sprite, uint32_t seed) {
    constexpr int kWide = 320, kHigh = 240;
    std::mt19937 at(seed);
    plat::SetRenderTarget(screen);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::FillRect(0, 0, kWide, kHigh, 0x203040 + seed);
    for (int i = 0; i < 120; ++i) {
        plat::SetBlendMode(i % 2 ? plat::BlendMode::Alpha : plat::BlendMode::Add, 70 + int(at() % 180));
        plat::DrawImageRotated(int(at() % kWide), int(at() % kHigh), 1.5, (at() % 6283) / 1000.0, sprite,
                               true);
    }
    plat::FilterGauss(screen, blurred, 3, 200);
    plat::FilterReduce(blurred, small, 8);
    std::vector<uint32_t> px = gfxtest::Pixels(screen), b = gfxtest::Pixels(small);
    px.insert(px.end(), b.begin(), b.end());
    return px;
}

// A worker set aside while it holds rows of a frame (as the scheduler does on a machine with other
// load) keeps the frame waiting: queues it held up that long have fewer threads draw the next ones,
// down to the game's thread alone, and the threads come back, each tried for a few queues, once
// nothing holds them up. Frames of sprites, a blur and a reduction drawn meanwhile are the bytes of
// one thread. The clock moves only as the test moves it: the hold-ups are 20 ms of it, the game's
// thread's own work none.
TEST_F(DrawBandsTest, WorkersHeldUpWhileTheyHoldRowsMakeFewerThreadsDrawUntilNothingHoldsThemUp) {
    constexpr int kThreads = 4, kFrames = 6;
    DrivenClock clock;
    std::mt19937 rng(23);
    const int sprite = Keep(gfxtest::MakeImage(24, 24, Noise(24, 24, rng, true)));
    const int screen = Keep(plat::CreateTarget(320, 240, false)),
              blurred = Keep(plat::CreateTarget(320, 240, false)), small = Keep(plat::CreateImage(40, 30));
    const int held = Keep(plat::CreateTarget(256, 256, false));
    std::vector<std::vector<uint32_t>> one;
    plat::gfx::SetDrawThreads(1);
    for (int f = 0; f < kFrames; ++f) one.push_back(SpriteFrame(screen, blurred, small, sprite, uint32_t(f)));

    plat::gfx::SetDrawThreads(kThreads);
    std::vector<int> counts{plat::gfx::queue::ActiveThreads()};
    for (int f = 0; f < 10 && plat::gfx::queue::ActiveThreads() > 1; ++f) {
        plat::SetRenderTarget(held);
        bool ok = true;
        SleepsWaitingForHeldRows(clock, 20'000'000, false, 0x405060 + uint32_t(f), &ok);
        ASSERT_TRUE(ok) << "frame " << f;
        counts.push_back(plat::gfx::queue::ActiveThreads());
        ASSERT_EQ(SpriteFrame(screen, blurred, small, sprite, uint32_t(f % kFrames)),
                  one[size_t(f % kFrames)])
            << "frame " << f << ", " << counts.back() << " threads";
    }
    // A thread fewer after each: the last few queues, taken together, lost as one would.
    EXPECT_EQ(counts, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(plat::gfx::DrawThreads(), kThreads) << "the most threads stay as set";

    // Nothing holds them up: one more is tried every kFirstQueuesApart (8) queues large enough
    // for the threads, and kept.
    int frames = 0;
    for (; frames < 200 && plat::gfx::queue::ActiveThreads() < kThreads; ++frames) {
        ASSERT_EQ(SpriteFrame(screen, blurred, small, sprite, uint32_t(frames % kFrames)),
                  one[size_t(frames % kFrames)])
            << "frame " << frames << " after, " << plat::gfx::queue::ActiveThreads() << " threads";
    }
    EXPECT_EQ(plat::gfx::queue::ActiveThreads(), kThreads) << frames << " frames after";
    EXPECT_LT(frames, 100);
    // Every worker left out meanwhile is back: a job whose parts each wait for all the others to
    // have begun is finished (a part gives up after a long wait, and the test then fails).
    EXPECT_EQ(PartsThatMetAllOthers(kThreads), kThreads);
}

// A small queue held up in every frame among large ones the threads draw well (a worker woken late
// for the frame's last draw) costs the frame little, and keeps the threads: counted queue by queue
// it would lose each time and have every queue drawn by fewer threads. The large queue's draws cost
// the game's thread 0.2 ms of the driven clock each to record, and the small one is held up 1 ms.
TEST_F(DrawBandsTest, ASmallQueueHeldUpAmongLargeOnesKeepsTheThreads) {
    constexpr int kThreads = 4;
    DrivenClock clock;
    const int screen = Keep(plat::CreateTarget(256, 256, false));
    plat::gfx::SetDrawThreads(kThreads);
    plat::SetRenderTarget(screen);
    std::vector<int> lost;
    for (int frame = 0; frame < 24; ++frame) {
        plat::SetBlendMode(plat::BlendMode::Alpha, 200);
        for (int i = 0; i < 40; ++i) {
            plat::FillRect(0, 6 * i, 256, 6 * i + 64, 0x102030 * uint32_t(i + frame));
            clock.Advance(200'000);
        }
        plat::gfx::FlushDraws();
        bool ok = true;
        SleepsWaitingForHeldRows(clock, 1'000'000, false, 0x405060 + uint32_t(frame), &ok);
        ASSERT_TRUE(ok) << "frame " << frame;
        if (plat::gfx::queue::ActiveThreads() < kThreads) lost.push_back(frame);
    }
    EXPECT_EQ(lost, std::vector<int>{}) << "frames drawn by fewer threads";
}

// A queue whose recording for the threads costs the game's thread more than drawing it at once
// (many small draws: a page of glyphs) is drawn by the game's thread alone, each draw at once, as
// one thread draws (gathering no picture draws for the threads). The driven clock makes each draw
// cost 0.3 ms recorded for the threads and 0.01 ms drawn at once, so that the threads lose whatever
// the machine. The threads are tried again
// now and then (they draw some of the frames after), and every frame comes out whole.
TEST_F(DrawBandsTest, AQueueTheThreadsCostMoreIsDrawnByTheGameThreadAloneAndTheThreadsTriedAgain) {
    DrivenClock clock;
    plat::gfx::queue::KeepThreads(false);
    plat::gfx::SetDrawThreads(4);
    NotedFrame f;
    bool threaded = false;
    auto fill = [&](int left, int top, int right, int bottom, uint32_t value) {
        f.Fill(left, top, right, bottom, value);
        threaded = plat::gfx::queue::Threaded();
        {  // picture draws are gathered for the threads only when they draw the queue
            plat::PictureBatch batch;
            EXPECT_EQ(plat::gfx::batch::Gathering(), threaded);
        }
        clock.Advance(threaded ? 300'000 : 10'000);
    };
    auto frame = [&](uint32_t n) {
        fill(0, 0, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF000000u | n);
        for (int i = 0; i < 20; ++i)
            fill(i * 30, i * 20, i * 30 + 64, i * 20 + 8, 0xFF000000u | (n + uint32_t(i) + 1));
        plat::gfx::FlushDraws();
        bool whole = f.Holds(0, 400, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF000000u | n);
        for (int i = 0; i < 20; ++i)
            whole = whole && f.Holds(i * 30, i * 20, i * 30 + 64, i * 20 + 8, 0xFF000000u | (n + uint32_t(i) + 1));
        return whole;
    };
    std::string ways;  // per frame: 'A' alone, 'T' the threads
    for (uint32_t n = 0; n < 72; ++n) {
        const uint64_t before = plat::gfx::queue::QueuesAlone();
        ASSERT_TRUE(frame(n)) << "frame " << n;
        const bool alone = plat::gfx::queue::QueuesAlone() > before;
        EXPECT_NE(alone, threaded) << "frame " << n;
        ways += alone ? 'A' : 'T';
    }
    EXPECT_NE(ways.substr(0, 12).find('A'), std::string::npos)
        << "the game's thread alone is tried first: " << ways;
    // From then on the game's thread draws most frames alone, the threads some.
    const std::string after = ways.substr(12);
    const auto alone = std::count(after.begin(), after.end(), 'A');
    EXPECT_GE(alone, int(after.size()) * 3 / 4) << ways;
    EXPECT_LT(alone, int(after.size())) << "the threads are tried again: " << ways;
}

// Parts the threads run at a loss (a filter light per pixel, whose rows the threads must fetch from
// other cores' caches) are run by the game's thread alone, as queues are: the driven clock makes a
// part cost 1 ms on a drawing thread and 0.1 ms on the game's thread, so that the threads lose
// whatever the machine (even with every part taken by the game's thread, they win nothing). The
// threads are tried again now and then, and every part runs once each time.
TEST_F(DrawBandsTest, PartsTheThreadsCostMoreAreRunByTheGameThreadAlone) {
    DrivenClock clock;
    plat::gfx::queue::KeepThreads(false);
    plat::gfx::SetDrawThreads(4);
    const std::thread::id caller = std::this_thread::get_id();
    std::string ways;  // per job: 'A' alone, 'T' the threads
    for (int job = 0; job < 60; ++job) {
        std::vector<std::atomic<int>> ran(16);
        const uint64_t before = plat::gfx::queue::PartsAlone();
        plat::gfx::RunParts(16, [&](int i) {
            ran[size_t(i)].fetch_add(1);
            clock.Advance(std::this_thread::get_id() == caller ? 100'000 : 1'000'000);
        });
        for (int i = 0; i < 16; ++i) ASSERT_EQ(ran[size_t(i)].load(), 1) << "job " << job << ", part " << i;
        ways += plat::gfx::queue::PartsAlone() > before ? 'A' : 'T';
    }
    EXPECT_NE(ways.substr(0, 12).find('A'), std::string::npos) << ways;
    const std::string after = ways.substr(12);
    EXPECT_GE(std::count(after.begin(), after.end(), 'A'), int(after.size()) * 3 / 4) << ways;
    EXPECT_NE(after.find('T'), std::string::npos) << "the threads are tried again: " << ways;
}

// Drawing threads with nothing to draw sleep rather than spin: right after a frame they spin a
// while (50 microseconds of the clock), then sleep, between frames and while the recording of a
// frame pauses, and asleep they take no turns however long the wait: all asleep, they take none while
// the clock moves a second (and 20 ms pass). A worker woken late by another (a wake-up passed on) may
// still be on its way: the test waits, moving the clock, until all are asleep that long (a generous
// bound, then it fails).
TEST_F(DrawBandsTest, IdleDrawingThreadsSleepInsteadOfSpinning) {
    constexpr int kThreads = 4;
    DrivenClock clock;
    plat::gfx::SetDrawThreads(kThreads);
    auto settled = [&] {
        return AwaitMovingTheClock(clock, [&] {
            if (plat::gfx::queue::WorkersAsleep() != kThreads - 1) return false;
            const uint64_t turns = plat::gfx::queue::IdleTurns();
            clock.Advance(1'000'000'000);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return plat::gfx::queue::WorkersAsleep() == kThreads - 1 &&
                   plat::gfx::queue::IdleTurns() == turns;
        });
    };
    NotedFrame f;
    const uint64_t start = plat::gfx::queue::IdleTurns();
    for (int i = 0; i < 4; ++i) f.Fill(0, 0, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF000000u + uint32_t(i));
    EXPECT_TRUE(f.Holds(0, 0, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF000003u));
    ASSERT_TRUE(settled()) << "between frames";
    EXPECT_GT(plat::gfx::queue::IdleTurns(), start) << "the workers' turns are counted";

    // A frame whose recording pauses: the workers draw what was recorded, then sleep.
    for (int i = 0; i < 4; ++i) f.Fill(0, 0, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF000010u + uint32_t(i));
    f.AwaitOffThread();
    ASSERT_TRUE(settled()) << "while the recording pauses";
    f.Fill(0, 0, NotedFrame::kWidth, NotedFrame::kHeight / 2, 0xFF000020u);
    EXPECT_TRUE(f.Holds(0, 0, NotedFrame::kWidth, NotedFrame::kHeight / 2, 0xFF000020u));
    EXPECT_TRUE(f.Holds(0, NotedFrame::kHeight / 2, NotedFrame::kWidth, NotedFrame::kHeight, 0xFF000013u));
}

// A process held to a few cores (a CPU set) starts only as many workers as those cores allow, not
// one per core of the machine: workers beyond them would only take turns with the game's thread.
// By default half of those cores draw, at most four, so that other programs keep cores of their
// own.
TEST_F(DrawBandsTest, TheDefaultCountFollowsTheCoresTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    const char* env = std::getenv("VG_DRAW_THREADS");
    const std::string saved = env ? env : "";
    unsetenv("VG_DRAW_THREADS");
    struct Case {
        int cores, threads;
    };
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{7, 3}, Case{12, 4}}) {
        if (c.cores > int(cpus.size())) continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int i = 0; i < c.cores; ++i) CPU_SET(cpus[size_t(i)], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        plat::gfx::SetDrawThreads(0);
        EXPECT_EQ(plat::gfx::DrawThreads(), c.threads) << c.cores << " cores";
    }
    sched_setaffinity(0, sizeof all, &all);
    if (env) setenv("VG_DRAW_THREADS", saved.c_str(), 1);
    plat::gfx::SetDrawThreads(0);
    EXPECT_EQ(plat::gfx::DrawThreads(),
              env ? std::atoi(saved.c_str()) : std::clamp(int(cpus.size()) / 2, 1, 4));
}

}  // namespace
