// Picture draws gathered in batches and replayed in bands by several threads give the bytes of
// drawing each on one thread: random frames of every picture draw under every blend mode, tint,
// sampling and clip, changed within batches, with other draws, target switches, draws of a target
// onto itself and pixel reads made while a batch is open.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "platform/gfx/draw_batch.h"
#include "platform/gfx/draw_queue.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

// Both targets take this size; the failure message below splits a pixel's index by it into x, y
// and screen or layer.
constexpr int kBatchW = 301, kBatchH = 233;

// Makes 500 random steps from the seed and returns the screen's pixels followed by the layer's. No
// result read back feeds the generator, so the same seed makes the same calls whatever the thread
// count.
std::vector<uint32_t> BatchFrame(uint32_t seed, int threads, const std::vector<int>& sources) {
    plat::gfx::SetDrawThreads(threads);
    std::mt19937 rng(seed);
    // For n of 1 or less this returns 0 without taking a number, so a 3-wide picture's iw / 2 of 1
    // leaves the sequence unchanged.
    auto pick = [&](int n) { return n > 1 ? int(rng() % uint32_t(n)) : 0; };
    // Gives -30 to range + 29, so draws may start or end up to 30 pixels outside the target:
    // coord(301) is pick(361) - 30, in [-30, 330].
    auto coord = [&](int range) { return pick(range + 60) - 30; };
    static const plat::BlendMode kModes[] = {plat::BlendMode::None,   plat::BlendMode::Alpha,
                                             plat::BlendMode::Add,    plat::BlendMode::Sub,
                                             plat::BlendMode::InvSrc, plat::BlendMode::MulAlpha};
    // The targets are created fresh for each call and deleted before it returns, so every thread
    // count starts from the same cleared screen.
    const int screen = plat::CreateTarget(kBatchW, kBatchH, false),
              layer = plat::CreateTarget(kBatchW, kBatchH, true);
    plat::SetRenderTarget(screen);
    plat::SetClearColor(30, 50, 70);
    plat::ClearTarget();
    std::optional<plat::PictureBatch> batch;
    for (int i = 0; i < 500; ++i) {
        if (pick(8) == 0) {  // batches opened and ended anywhere, nested now and then
            // With a batch open, it ends half the time. Otherwise the else branch makes a second
            // batch that ends at once as it leaves scope, while the outer one stays open.
            if (batch && pick(2))
                batch.reset();
            else if (!batch)
                batch.emplace();
            else
                plat::PictureBatch inner;
        }
        // The target switches about once in 50 steps, between the screen and the layer.
        if (pick(50) == 0) plat::SetRenderTarget(plat::GetRenderTarget() == screen ? layer : screen);
        // The second argument is 255 a quarter of the time, otherwise any of 0 to 255.
        if (pick(3) == 0) plat::SetBlendMode(kModes[pick(6)], pick(4) == 0 ? 255 : pick(256));
        if (pick(6) == 0) plat::SetTint(pick(3) ? 255 : pick(256), 255, pick(2) ? 255 : pick(256));
        if (pick(6) == 0) plat::SetSampling(pick(2) ? plat::Sampling::Bilinear : plat::Sampling::Nearest);
        // Random corners may be reversed or lie outside the target. About 9 steps in 100 reset the
        // clip to the whole target instead.
        if (pick(10) == 0)
            plat::SetClipRect(coord(kBatchW), coord(kBatchH), coord(kBatchW), coord(kBatchH));
        else if (pick(10) == 0)
            plat::SetClipRect(0, 0, kBatchW, kBatchH);
        const int img = sources[size_t(pick(int(sources.size())))];
        int iw = 0, ih = 0;
        plat::GetImageSize(img, &iw, &ih);
        // True four times in five.
        const bool trans = pick(5) != 0;
        switch (pick(10)) {
            case 0:
                plat::DrawImage(coord(kBatchW), coord(kBatchH), img, trans);
                break;
            case 1:
                // The region starts inside the picture, but its size of 1 to iw may run past the
                // edge: origin 30 with width 37 in a 37-wide picture.
                plat::DrawImageRegion(coord(kBatchW), coord(kBatchH), pick(iw), pick(ih), 1 + pick(iw),
                                      1 + pick(ih), img, trans);
                break;
            case 2:  // mirrored too
                plat::DrawImageRegionStretched(coord(kBatchW), coord(kBatchH), coord(kBatchW), coord(kBatchH),
                                               pick(iw), pick(ih), 1 + pick(iw), 1 + pick(ih), img, trans);
                break;
            case 3: {  // small and turned, as a sprite's parts
                const int x = coord(kBatchW), y = coord(kBatchH);
                plat::DrawImageRegionStretched(x, y, x + 4 + pick(20), y + 4 + pick(20), pick(iw / 2),
                                               pick(ih / 2), 1 + pick(16), 1 + pick(16), img, trans);
                break;
            }
            case 4:
                // Pivot x and y get fractional offsets. The scale is 0.3 to 2.29 with either sign,
                // and the angle is 0 half the time, otherwise 0 to 6.282.
                plat::DrawImageRotatedPivot(
                    coord(kBatchW) + pick(100) / 7.0, coord(kBatchH) + pick(100) / 9.0, pick(iw), pick(ih),
                    (pick(2) ? 1 : -1) * (0.3 + pick(200) / 100.0), pick(2) ? 0.0 : pick(6283) / 1000.0, img,
                    plat::SrcRect{pick(iw / 2), pick(ih / 2), 4 + pick(iw / 2), 4 + pick(ih / 2)}, trans);
                break;
            case 5:
                plat::DrawImageQuad(coord(kBatchW), coord(kBatchH), coord(kBatchW), coord(kBatchH),
                                    coord(kBatchW), coord(kBatchH), coord(kBatchW), coord(kBatchH), img,
                                    plat::SrcRect{0, 0, iw, ih}, trans);
                break;
            case 6:
                plat::DrawImageRotated(coord(kBatchW), coord(kBatchH), 0.5 + pick(100) / 50.0,
                                       pick(6283) / 1000.0, img, trans);
                break;
            case 7:  // another kind of draw
                if (pick(2))
                    plat::FillRect(coord(kBatchW), coord(kBatchH), coord(kBatchW), coord(kBatchH),
                                   rng() & 0xFFFFFF);
                else
                    plat::ClearTarget();
                break;
            case 8: {  // the target drawn onto itself: finishes the queue and draws alone
                const int self = plat::GetRenderTarget();
                // The source rectangle starts anywhere in the target and is 1 to 60 pixels wide
                // and high.
                plat::DrawImageRegionStretched(coord(kBatchW), coord(kBatchH), coord(kBatchW), coord(kBatchH),
                                               pick(kBatchW), pick(kBatchH), 1 + pick(60), 1 + pick(60), self,
                                               trans);
                break;
            }
            case 9:  // pixels read (the queue finished) while a batch may hold draws
                if (pick(4) == 0) (void)gfxtest::Pixel(plat::GetRenderTarget(), pick(kBatchW), pick(kBatchH));
                break;
        }
    }
    // Any batch still open ends here, before the pixels are read.
    batch.reset();
    plat::SetClipRect(0, 0, kBatchW, kBatchH);
    // The screen comes first, so an index of kBatchW * kBatchH or more falls in the layer.
    std::vector<uint32_t> out = gfxtest::Pixels(screen), l = gfxtest::Pixels(layer);
    out.insert(out.end(), l.begin(), l.end());
    plat::DeleteImage(screen);
    plat::DeleteImage(layer);
    return out;
}

TEST(PictureBatch, RandomBatchedFramesAreTheBytesOfDrawingEachOnOneThread) {
    gfxtest::ResetState();
    // A fixed seed gives every thread count and frame seed the same source pictures.
    std::mt19937 rng(5);
    std::vector<int> sources;
    for (auto [w, h, alpha] : {std::tuple{37, 29, true}, std::tuple{64, 48, true}, std::tuple{3, 7, true},
                               std::tuple{40, 30, false}}) {
        std::vector<uint32_t> px(size_t(w) * h);
        for (uint32_t& p : px)
            p = (alpha ? rng() % 3 == 0 ? 0u : rng() & 255 : 255u) << 24 | (rng() & 0xFFFFFF);
        sources.push_back(gfxtest::MakeImage(w, h, px, alpha));
    }
    // Each seed is drawn once on one thread as the reference, then compared with 2, 3, 4 and 8
    // threads.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        const std::vector<uint32_t> one = BatchFrame(seed, 1, sources);
        for (int threads : {2, 3, 4, 8}) {
            const std::vector<uint32_t> many = BatchFrame(seed, threads, sources);
            ASSERT_EQ(one.size(), many.size());
            size_t diff = 0;
            while (diff < one.size() && one[diff] == many[diff]) ++diff;
            EXPECT_EQ(diff, one.size())
                << "seed " << seed << ", " << threads << " threads: first difference at "
                << diff % (kBatchW * kBatchH) % kBatchW << "," << diff % (kBatchW * kBatchH) / kBatchW
                << (diff >= size_t(kBatchW) * kBatchH ? " of the layer" : " of the screen");
        }
    }
    // The thread count is set back before the sources are deleted and the state reset.
    plat::gfx::SetDrawThreads(0);
    for (int img : sources) plat::DeleteImage(img);
    gfxtest::ResetState();
}

}  // namespace
