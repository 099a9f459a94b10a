// The draw forms on generated pictures: where each one lands, what it samples, the draw offset
// (added everywhere but the quadrilateral) and truncation toward zero.
#include <array>
#include <cmath>

#include "tests/media_surface/media_fixture.h"

namespace {

using mediatest::Coord;
using mediatest::MediaTest;

class DrawTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        WritePicture("coord.png", 100, 100, Coord);
        ASSERT_TRUE(pic_.Load(false, true, true, "coord.png"));
        ASSERT_EQ(pic_.width, 100);
        ASSERT_EQ(pic_.height, 100);
    }
    void SetOffset(int x, int y) {
        config_->letterboxX = x;
        config_->letterboxY = y;
    }
    CSurface pic_;
};

void ExpectRect(const plat::Rect& got, const plat::Rect& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

TEST_F(DrawTest, DrawAddsTheOffsetInFloatAndTruncatesTowardZero) {
    const struct {
        float x, y;
        int ox, oy;
        int left, top;
    } cases[] = {
        {10.9f, 20.2f, 0, 0, 10, 20},
        {10.5f, 20.5f, 7, 3, 17, 23},
        {-10.5f, -20.5f, 3, 1, -7, -19},  // int(-7.5) is -7, not the floor -8
        {-0.9f, 0.0f, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ClearTarget();
        SetOffset(c.ox, c.oy);
        pic_.Draw(c.x, c.y, 1.0f, 0);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int sx = std::max(0, -c.left), sy = std::max(0, -c.top);
        EXPECT_EQ(At(c.left + sx, c.top + sy), Coord(sx, sy));
        ExpectRect(Bounds(), plat::Rect{std::max(0, c.left), std::max(0, c.top), c.left + 100, c.top + 100});
    }
}

TEST_F(DrawTest, CentredDrawUsesIntegerHalves) {
    WritePicture("odd.png", 5, 3, Coord);
    CSurface odd;
    ASSERT_TRUE(odd.Load(false, true, true, "odd.png"));
    odd.DrawCentered(50, 50, 1.0f, 0);
    ExpectRect(Bounds(), plat::Rect{48, 49, 53, 52});
}

TEST_F(DrawTest, ScaledDrawStretchesFromTheCornerOrAboutTheCentre) {
    SetOffset(4, 2);
    const struct {
        float x, y, sx, sy;
        bool centred;
        plat::Rect box;
    } cases[] = {
        {50.7f, 20.0f, 2.0f, 0.5f, false, {54, 22, 254, 72}},
        {50.7f, 60.0f, 2.0f, 0.5f, true, {4, 87, 204, 137}},  // x: int(50 - 50), y: int(60 + 25)
        {10.0f, 10.0f, 0.25f, 0.25f, true, {51, 49, 76, 74}},
    };
    for (const auto& c : cases) {
        ClearTarget();
        pic_.DrawScaled(c.x, c.y, c.sx, c.sy, 1.0f, c.centred);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " centred " << c.centred);
        ExpectRect(Bounds(), c.box);
    }
    EXPECT_EQ(g_BlendMode, 0);  // always kind 0
}

TEST_F(DrawTest, RotatedDrawAtHalfScaleCoversFiftyOneSquareInsideTheImage) {
    SetOffset(5, 5);
    pic_.DrawRotated(20, 30, 0, 255, 50, 50, 0.0f);
    ExpectRect(Bounds(), plat::Rect{50, 60, 101, 111});
    EXPECT_EQ(pic_.lastX, 45);
    EXPECT_EQ(pic_.lastY, 55);
    EXPECT_EQ(pic_.lastWidth, 50);
    EXPECT_EQ(pic_.lastHeight, 50);

    ClearTarget();  // at 100 % it is a plain draw at (x, y)
    pic_.DrawRotated(20, 30, 0, 255, 100, 100, 0.0f);
    ExpectRect(Bounds(), plat::Rect{25, 35, 125, 135});
    EXPECT_EQ(At(25, 35), Coord(0, 0));
}

TEST_F(DrawTest, RotatedDrawSkipsZeroScaleOrAlphaAndIgnoresScaleYWhenTurning) {
    for (auto args : {std::array<int, 3>{0, 100, 255}, {100, 0, 255}, {100, 100, 0}}) {
        pic_.DrawRotated(50, 50, 0, args[2], args[0], args[1], 0.0f);
        EXPECT_EQ(Bounds().right, 0) << args[0] << " " << args[1] << " " << args[2];
    }
    // A full turn by the 3.14 factor is not quite 2 pi, but the size follows scale x only.
    pic_.DrawRotated(160, 120, 0, 255, 50, 400, 360.0f);
    plat::Rect b = Bounds();
    EXPECT_NEAR(b.Width(), 50, 1);
    EXPECT_NEAR(b.Height(), 50, 1);
    EXPECT_NEAR((b.left + b.right) / 2, 160, 1);
    EXPECT_NEAR((b.top + b.bottom) / 2, 120, 1);
}

TEST_F(DrawTest, RectDrawsWholeUnscaledOrStretched) {
    SetOffset(3, 4);
    // The whole picture into a rectangle of its size: the picture at the destination's corner.
    pic_.DrawRect(1.0f, plat::Rect{20, 20, 120, 120}, plat::Rect{0, 0, 100, 100}, 0);
    ExpectRect(Bounds(), plat::Rect{23, 24, 123, 124});
    EXPECT_EQ(At(23, 24), Coord(0, 0));
    EXPECT_EQ(At(122, 123), Coord(99, 99));

    // A part from (0, 0) whose right and bottom happen to equal the destination's, stretched:
    // only that part, into the destination.
    ClearTarget();
    plat::SetSampling(plat::Sampling::Nearest);
    pic_.DrawRect(1.0f, plat::Rect{20, 20, 50, 50}, plat::Rect{0, 0, 50, 50}, 0);
    ExpectRect(Bounds(), plat::Rect{23, 24, 53, 54});
    EXPECT_EQ(At(23, 24), Coord(0, 0));
    EXPECT_EQ(At(52, 53), Coord(49, 49));

    ClearTarget();  // equal sizes: that part unscaled
    pic_.DrawRect(1.0f, plat::Rect{10, 10, 40, 30}, plat::Rect{60, 70, 90, 90}, 0);
    ExpectRect(Bounds(), plat::Rect{13, 14, 43, 34});
    EXPECT_EQ(At(13, 14), Coord(60, 70));
    EXPECT_EQ(At(42, 33), Coord(89, 89));

    ClearTarget();  // other sizes: stretched (nearest) into the destination
    plat::SetSampling(plat::Sampling::Nearest);
    pic_.DrawRect(1.0f, plat::Rect{100, 100, 160, 120}, plat::Rect{10, 20, 40, 30}, 0);
    ExpectRect(Bounds(), plat::Rect{103, 104, 163, 124});
    EXPECT_EQ(At(103, 104), Coord(10, 20));
    EXPECT_EQ(At(162, 123), Coord(39, 29));

    ClearTarget();  // a source reaching outside the picture is clipped to it
    pic_.DrawRect(1.0f, plat::Rect{0, 0, 40, 40}, plat::Rect{80, 80, 120, 120}, 0);
    EXPECT_EQ(At(3, 4), Coord(80, 80));
    EXPECT_FALSE(Drawn(3 + 25, 4 + 25));
}

TEST_F(DrawTest, RotatedSubTurnsAboutThePivotOfThePartAndMirrorsOnNegativeScale) {
    SetOffset(2, 1);
    plat::Rect part{50, 0, 100, 50};
    pic_.DrawRotatedSub(100, 100, part, 0.0f, 25, 25, 1.0f, 1.0f, 0);
    ExpectRect(Bounds(), plat::Rect{77, 76, 127, 126});
    EXPECT_EQ(At(77, 76), Coord(50, 0));

    ClearTarget();  // scale -1 mirrors both axes about the pivot
    pic_.DrawRotatedSub(100, 100, part, 0.0f, 25, 25, -1.0f, 1.0f, 0);
    ExpectRect(Bounds(), plat::Rect{77, 76, 127, 126});
    EXPECT_EQ(At(77, 76), Coord(99, 49));
    EXPECT_EQ(At(126, 125), Coord(50, 0));

    ClearTarget();  // a quarter turn (radians) about the pivot at the part's corner
    pic_.DrawRotatedSub(100, 100, part, static_cast<float>(M_PI / 2), 0, 0, 0.5f, 1.0f, 0);
    plat::Rect b = Bounds();
    EXPECT_NEAR(b.left, 102 - 25, 1);
    EXPECT_NEAR(b.right, 102, 1);
    EXPECT_NEAR(b.top, 101, 1);
    EXPECT_NEAR(b.bottom, 101 + 25, 1);
}

TEST_F(DrawTest, QuadTakesNoDrawOffset) {
    SetOffset(7, 3);
    pic_.DrawQuad(10, 10, 60, 10, 60, 60, 10, 60, plat::Rect{0, 0, 50, 50}, 1.0, 0);
    ExpectRect(Bounds(), plat::Rect{10, 10, 60, 60});
    EXPECT_EQ(At(10, 10), Coord(0, 0));
    EXPECT_EQ(At(59, 59), Coord(49, 49));

    ClearTarget();  // a trapezoid: the top edge is half as wide
    pic_.DrawQuad(110, 10, 130, 10, 140, 50, 100, 50, plat::Rect{0, 0, 100, 100}, 1.0, 0);
    EXPECT_TRUE(Drawn(120, 11));
    EXPECT_FALSE(Drawn(105, 11));
    EXPECT_TRUE(Drawn(101, 49));
}

TEST_F(DrawTest, UnloadedSurfaceDrawsNothing) {
    CSurface empty;
    empty.Draw(0, 0, 1.0f, 0);
    empty.DrawCentered(50, 50, 1.0f, 0);
    empty.DrawScaled(0, 0, 2, 2, 1.0f, false);
    empty.DrawRotated(0, 0, 0, 255, 50, 50, 0.0f);
    empty.DrawRect(1.0f, plat::Rect{0, 0, 10, 10}, plat::Rect{1, 1, 5, 5}, 0);
    empty.DrawRotatedSub(50, 50, plat::Rect{0, 0, 10, 10}, 1.0f, 0, 0, 1, 1.0f, 0);
    empty.DrawQuad(0, 0, 10, 0, 10, 10, 0, 10, plat::Rect{0, 0, 1, 1}, 1.0, 0);
    EXPECT_EQ(Bounds().right, 0);
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
}

}  // namespace
