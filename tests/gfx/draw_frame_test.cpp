// Frames kept: a frame whose draws are those of the last frame drawn whole, over pictures not
// written since, is dropped at its end (draw_queue.h's EndFrame) once its first repeat was seen to
// leave the pixels as they were; any change of a draw (its source rectangle too) or any write into
// the frame's picture has it drawn again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/raster.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

class FramesKeptTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        gfxtest::ResetState();
        plat::gfx::SetDrawThreads(GetParam());
        std::mt19937 rng(7);
        std::vector<uint32_t> px(32 * 32);
        for (uint32_t& p : px) p = 0xFF000000u | (rng() & 0xFFFFFF);
        picture_ = gfxtest::MakeImage(32, 32, px, false);
        screen_ = plat::CreateTarget(64, 48, false);
    }
    void TearDown() override {
        plat::gfx::queue::StopFrames();
        plat::DeleteImage(picture_);
        plat::DeleteImage(screen_);
        plat::gfx::SetDrawThreads(0);
        gfxtest::ResetState();
    }
    // One frame onto the screen: a fill and the picture's rectangle at (sx, 0), 24 x 24; then its
    // end: 'K' when its draws were dropped, 'D' when drawn. The screen then holds what drawing the
    // frame in full gives (checked against a picture drawn so every time).
    char Frame(int sx) {
        for (int target : {reference_, screen_}) {
            if (target < 0) continue;
            plat::SetRenderTarget(target);
            plat::SetBlendMode(plat::BlendMode::None, 255);
            plat::FillRect(0, 0, 64, 48, 0x204060);
            plat::DrawImageRegionStretched(4, 4, 28, 28, sx, 0, 24, 24, picture_, false);
        }
        const bool kept = plat::gfx::queue::EndFrame(plat::gfx::PeekSurface(screen_));
        if (!kept) plat::gfx::FlushDraws();
        EXPECT_TRUE(gfxtest::Pixels(screen_) == gfxtest::Pixels(reference_))
            << "the screen holds the frame drawn in full";
        return kept ? 'K' : 'D';
    }
    std::string Frames(int n, int sx) {
        std::string out;
        for (int i = 0; i < n; ++i) out += Frame(sx);
        return out;
    }
    int picture_ = -1, screen_ = -1;
    int reference_ = -1;
};

// The first frame and its first repeat are drawn (the repeat then compared with the pixels it was
// drawn over), the repeats after dropped; a draw of another source rectangle of the same picture is
// drawn at once, and then kept in turn.
TEST_P(FramesKeptTest, AFrameDrawingAnotherSourceRectangleIsDrawn) {
    reference_ = plat::CreateTarget(64, 48, false);
    plat::gfx::queue::EndFrame(plat::gfx::PeekSurface(screen_));  // frames kept from here on
    EXPECT_EQ(Frames(4, 0), "DDKK");
    EXPECT_EQ(Frames(4, 8), "DDKK") << "the source rectangle moved";
    EXPECT_EQ(Frames(1, 0), "D");
    plat::DeleteImage(reference_);
}

// Pixels written into the frame's picture by other means than a draw (a look-up for writing) are
// drawn over again by the next frame, though its draws are the same.
TEST_P(FramesKeptTest, AFrameAfterAWriteIntoItsPictureIsDrawn) {
    reference_ = plat::CreateTarget(64, 48, false);
    plat::gfx::queue::EndFrame(plat::gfx::PeekSurface(screen_));
    EXPECT_EQ(Frames(4, 0), "DDKK");
    plat::gfx::Surface* s = plat::gfx::LookupSurfaceForWriting(screen_);
    ASSERT_NE(s, nullptr);
    s->pixels[5 * s->stride + 5] ^= 0xFFFFFF;
    // Drawn over the write; then, as after any frame not compared, the first repeat is drawn too.
    EXPECT_EQ(Frames(4, 0), "DDDK");
    // A write into another picture, not read by the frame, leaves it kept.
    const int other = plat::CreateTarget(8, 8, false);
    plat::gfx::LookupSurfaceForWriting(other)->pixels[0] = 1;
    EXPECT_EQ(Frames(1, 0), "K");
    plat::DeleteImage(other);
    // A write into the picture the frame reads changes its count of writes: drawn.
    plat::gfx::LookupSurfaceForWriting(picture_)->pixels[3] ^= 0xFFFFFF;
    EXPECT_EQ(Frames(3, 0), "DDK");
    plat::DeleteImage(reference_);
}

INSTANTIATE_TEST_SUITE_P(DrawingThreads, FramesKeptTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param); });

}  // namespace
