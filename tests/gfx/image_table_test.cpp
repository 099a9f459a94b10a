// Image handles, targets, clear and capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/plat.h"

namespace {

// Fixture for the image-table tests. TearDown deletes every image, so no handle, target or view
// made by one test is left in the table for the next.
struct ImageTableTest : ::testing::Test {
    void TearDown() override { plat::DeleteAllImages(); }
};

// Copies an image's visible pixels row by row into a packed vector. It takes width pixels from
// each row and skips whatever lies past them in the stride. img must be a live handle, because the
// looked-up surface is used unchecked.
std::vector<uint32_t> Copy(int img) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    std::vector<uint32_t> out;
    for (int y = 0; y < s->height; ++y)
        out.insert(out.end(), s->pixels + y * s->stride, s->pixels + y * s->stride + s->width);
    return out;
}

// The test expects this handle layout: bits 28..30 hold the kind, and the low 16 bits hold the
// slot. Other bits change when a slot is reused, so an old handle to that slot stops resolving.
TEST_F(ImageTableTest, HandlesAreTaggedAndStaleHandlesFail) {
    int a = plat::CreateTarget(4, 3, true);
    ASSERT_GT(a, 0);
    EXPECT_EQ((a >> 28) & 7, 1);  // image kind
    int w = 0, h = 0;
    ASSERT_EQ(plat::GetImageSize(a, &w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    plat::DeleteImage(a);
    int b = plat::CreateTarget(2, 2, false);  // reuses the slot with a new generation
    ASSERT_GT(b, 0);
    // Same slot but a different handle. Only the low 16 bits match, so every lookup through a must
    // fail instead of finding b.
    EXPECT_EQ(b & 0xFFFF, a & 0xFFFF);
    EXPECT_NE(b, a);
    EXPECT_EQ(plat::GetImageSize(a, &w, &h), -1);
    EXPECT_EQ(plat::SetRenderTarget(a), -1);
    EXPECT_EQ(plat::gfx::LookupSurface(a), nullptr);
    plat::DeleteImage(a);  // ignored: b survives
    EXPECT_TRUE(plat::IsImageValid(b));
    // The bad handles are: negative, zero, a large positive value, b's slot under kind 2
    // (0x20010000 gives (h >> 28) & 7 == 2), and b + 1, whose slot index is one past b's.
    for (int bad : {-1, 0, 0x7FFFFFFF, int(0x20010000) | (b & 0xFFFF), b + 1})
        EXPECT_EQ(plat::GetImageSize(bad, &w, &h), -1) << std::hex << bad;
    // Zero or negative sides and a width of 100000 are all refused. These calls use the
    // two-argument form of CreateTarget.
    for (auto [cw, ch] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {100000, 1}})
        EXPECT_EQ(plat::CreateTarget(cw, ch), -1);
}

// Alpha targets start at 0 and a clear leaves alpha 0. Opaque targets start and clear with alpha
// 0xFF. The RGB bytes 0x12, 0x34, 0x56 pack as 0x123456.
TEST_F(ImageTableTest, TargetsStartZeroAndClearAndCaptureSetAlpha) {
    struct Case {
        bool alpha;
        uint32_t initial, cleared;
    } cases[] = {{true, 0x00000000u, 0x00123456u}, {false, 0xFF000000u, 0xFF123456u}};
    for (const Case& c : cases) {
        int t = plat::CreateTarget(3, 2, c.alpha);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(t);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->hasAlpha, c.alpha);
        EXPECT_EQ(s->pixels[5], c.initial);
        ASSERT_EQ(plat::SetRenderTarget(t), 0);
        EXPECT_EQ(plat::GetRenderTarget(), t);
        plat::SetClearColor(0x12, 0x34, 0x56);
        plat::ClearTarget();
        s = plat::gfx::LookupSurface(t);  // the clear may have been queued
        for (int i = 0; i < 6; ++i) EXPECT_EQ(s->pixels[i], c.cleared);
        // Capture of a region partly outside the target: alpha 255, outside part untouched.
        s->pixels[1 * s->stride + 2] = 0x00ABCDEFu;
        int cap = plat::CreateImage(2, 2);
        ASSERT_EQ(plat::CaptureRegion(2, 1, 4, 3, cap), 0);
        const plat::gfx::Surface* cs = plat::gfx::LookupSurface(cap);
        // Capture forces alpha to 0xFF, even from an alpha target whose pixel holds 0x00ABCDEF.
        EXPECT_EQ(cs->pixels[0], 0xFFABCDEFu);
        // These captured pixels fall outside the 3x2 target, and the test expects them to read
        // opaque black.
        EXPECT_EQ(cs->pixels[1], 0xFF000000u);
        EXPECT_EQ(cs->pixels[2], 0xFF000000u);
    }
}

// A derived view is cleared several pixels at a store: every width, whatever its start on the
// row, fills exactly its own columns and rows.
TEST_F(ImageTableTest, ClearOfDerivedViewStaysInsideItsColumns) {
    constexpr int kW = 24, kH = 4;
    // The width steps by 1 below 10 and by 5 from 10 on. So for start 0 the widths are 1..10, 15
    // and 20; 25 would pass kW and ends the loop.
    for (int x = 0; x < 3; ++x)
        for (int w = 1; w <= kW - x; w += (w < 10 ? 1 : 5)) {
            int p = plat::CreateTarget(kW, kH, true);
            // The view covers rows 1..2 and columns x..x+w-1 of the 24x4 parent.
            int d = plat::DeriveImage(p, x, 1, w, 2);
            ASSERT_GT(d, 0);
            ASSERT_EQ(plat::SetRenderTarget(d), 0);
            plat::SetClearColor(0x12, 0x34, 0x56);
            plat::ClearTarget();
            const plat::gfx::Surface* s = plat::gfx::LookupSurface(p);
            for (int y = 0; y < kH; ++y)
                for (int i = 0; i < kW; ++i) {
                    const bool inside = y >= 1 && y < 3 && i >= x && i < x + w;
                    // Pixels inside the view read 0x00123456 because the parent has alpha. Pixels
                    // outside keep the zero that a new alpha target starts with.
                    ASSERT_EQ(s->pixels[y * s->stride + i], inside ? 0x00123456u : 0u)
                        << "start " << x << " width " << w << " at " << i << ", " << y;
                }
            // Both images are freed on each pass, so every case starts from a freshly zeroed
            // parent.
            plat::DeleteImage(d);
            plat::DeleteImage(p);
        }
}

// A whole target is cleared as one run stored in pieces from its end back: sizes below, at and past
// a piece, several pieces with and without a remainder, a screen; every pixel takes the colour.
TEST_F(ImageTableTest, ClearOfALargeTargetReachesEveryPixel) {
    // The pixel counts are 65280, 65536, 65792, 131072, 196787 (641*307) and 921600.
    for (auto [w, h] : {std::pair{255, 256}, {256, 256}, {257, 256}, {512, 256}, {641, 307}, {1280, 720}}) {
        const int t = plat::CreateTarget(w, h, false);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(t);
        ASSERT_NE(s, nullptr);
        // Every pixel first gets a value unlike the clear colour, so any pixel the clear skips
        // still differs and find_if reports it.
        std::fill_n(s->pixels, size_t(w) * size_t(h), 0xDEADBEEFu);
        ASSERT_EQ(plat::SetRenderTarget(t), 0);
        plat::SetClearColor(0x12, 0x34, 0x56);
        plat::ClearTarget();
        const uint32_t* px = plat::gfx::LookupSurface(t)->pixels;  // the clear may have been queued
        const uint32_t* end = px + size_t(w) * size_t(h);
        // The target is opaque, so the expected colour carries alpha 0xFF. find_if returns end
        // only if every pixel matches.
        const uint32_t* other = std::find_if(px, end, [](uint32_t p) { return p != 0xFF123456u; });
        EXPECT_EQ(other, end) << w << " x " << h << ": pixel " << (other - px) << " not cleared";
        plat::DeleteImage(t);
    }
}

TEST_F(ImageTableTest, SetRenderTargetResetsClipAndDeletedTargetIsCleared) {
    int t = plat::CreateTarget(10, 8);
    plat::SetRenderTarget(t);
    plat::SetClipRect(2, 3, 5, 20);
    int x1, y1, x2, y2;
    plat::GetClipRect(&x1, &y1, &x2, &y2);
    // The clip is read back as corners, and y2 = 20 is clamped to the target's height of 8.
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{2, 3, 5, 8}));
    // Setting the same target again resets the clip to the whole 10x8.
    plat::SetRenderTarget(t);
    plat::GetClipRect(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{0, 0, 10, 8}));
    plat::DeleteImage(t);
    EXPECT_EQ(plat::GetRenderTarget(), -1);
    plat::ClearTarget();  // no target: nothing happens
}

TEST_F(ImageTableTest, DrawsAfterTheTargetIsDeletedReachNoPictureMadeInItsPlace) {
    // The test runs twice: once with only the target deleted, once with every image deleted.
    // Either way the next target of the same size takes the old slot.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all deleted" : "target deleted");
        const int t = plat::CreateTarget(6, 4);
        ASSERT_EQ(plat::SetRenderTarget(t), 0);
        all ? plat::DeleteAllImages() : plat::DeleteImage(t);
        const int reuse = plat::CreateTarget(6, 4);  // takes the deleted target's slot
        ASSERT_EQ(reuse & 0xFFFF, t & 0xFFFF);
        const int picture = plat::CreateTarget(2, 2);
        const std::vector<uint32_t> before = Copy(reuse);
        // The deleted handle t, or -1, is refused. The fill and draw after it must then leave
        // reuse untouched, even though reuse occupies t's old slot.
        EXPECT_EQ(plat::SetRenderTarget(all ? -1 : t), -1);
        plat::FillRect(0, 0, 6, 4, 0xFF102030u);
        plat::DrawImage(1, 1, picture, false);
        EXPECT_EQ(Copy(reuse), before);
        ASSERT_EQ(plat::SetRenderTarget(reuse), 0);  // set again, draws reach it
        plat::FillRect(0, 0, 6, 4, 0xFF102030u);
        // After reuse is set explicitly, the fill reaches all 6*4 = 24 pixels.
        EXPECT_EQ(Copy(reuse), std::vector<uint32_t>(24, 0xFF102030u));
        plat::DeleteImage(picture);
        plat::DeleteImage(reuse);
    }
}

TEST_F(ImageTableTest, DerivedImagesSharePixelsAndOutliveParent) {
    int p = plat::CreateTarget(8, 8, true);
    int d = plat::DeriveImage(p, 2, 3, 4, 2);
    ASSERT_GT(d, 0);
    const plat::gfx::Surface* ps = plat::gfx::LookupSurface(p);
    const plat::gfx::Surface* ds = plat::gfx::LookupSurface(d);
    // A view keeps its parent's stride of 8, not its own width of 4.
    EXPECT_EQ(ds->stride, 8);
    ds->pixels[1 * ds->stride + 3] = 0x11223344u;
    // View pixel (3,1) is parent pixel (2+3, 3+1) = (5,4), which is index 4*8+5 = 37.
    EXPECT_EQ(ps->pixels[4 * 8 + 5], 0x11223344u);
    // These are refused: x+w = 9 past width 8, zero width, negative x, and y+h = 9 past height 8.
    for (auto [x, y, w, h] : {std::array{5, 0, 4, 1}, {0, 0, 0, 1}, {-1, 0, 2, 2}, {0, 7, 1, 2}})
        EXPECT_EQ(plat::DeriveImage(p, x, y, w, h), -1);
    plat::DeleteImage(p);
    // ds was looked up before the parent was deleted, and the view's pixels still hold the write.
    EXPECT_EQ(ds->pixels[1 * ds->stride + 3], 0x11223344u);  // still readable
}

}  // namespace
