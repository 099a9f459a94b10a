// Skeleton sprites (kind 3) through the media layer's wrapper: loading by extension, stepping and
// drawing from the sprite's position, scale and angle, segment hits on the bounds, and pasting a
// picture into the page under a hit.
#include <gtest/gtest.h>

#include "media/sprite.h"
#include "media/sprite/sprite_skeleton.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/skel_fixture.h"

namespace {

class SpriteSkeletonTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        vgtest::WriteSkelFixture(DataDiskPath("chara"), "fixture");
        plat::test::ClearMessageBoxes();
    }
    std::string Boxes() const {
        std::string all;
        for (const auto& b : plat::test::MessageBoxes()) all += b.text + "\n";
        return all;
    }
};

TEST_F(SpriteSkeletonTest, AtlasNamesLoadAsSkeletonsAndDrawFromTheStep) {
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, true, false, "chara\\fixture.ATLAS")) << Boxes();
    EXPECT_EQ(s.kind, CSprite::kSkeleton);
    s.SetAnimation("idle", false, 0);
    s.Step(100, 100, 0, 1, 1, 0);  // advances 0.01 s
    s.Draw(0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_EQ(At(100, 80), 0xFF0000FFu);  // blue torso of skin "normal"
    EXPECT_FALSE(s.IsPastMotionEnd(100000));

    // Scale -1 mirrors about the position; the skeleton keeps the step's position.
    ClearTarget();
    s.Step(150, 100, 0, -1, 1, 0);
    s.Draw(0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_EQ(At(150, 80), 0xFF0000FFu);
    EXPECT_EQ(At(138, 77), 0xFFFFFF00u);  // flag's yellow corner, now left of the body
    EXPECT_EQ(At(70, 120), kBackground);

    // Skin names reach the skeleton ("" right after the load would be no change of name).
    s.SetSkin("normal");
    s.SetSkin("");
    ClearTarget();
    s.Step(100, 100, 0, 1, 1, 0);
    s.Draw(0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_EQ(At(100, 80), 0xFFFF0000u);
}

TEST_F(SpriteSkeletonTest, SegmentsHitTheBoundingBoxes) {
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, true, false, "chara\\fixture.atlas"));
    s.Step(100, 100, 0, 1, 1, 0);  // box 95..105 x 75..85
    const struct {
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {80, 70, 90, 90, false},   // wholly left
        {80, 80, 120, 80, true},   // across the middle
        {100, 60, 100, 90, true},  // straight down through it
        {80, 60, 120, 70, false},  // above
        {90, 60, 110, 100, true},  // diagonal through
        {106, 60, 130, 90, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.HitSegment(c.x1, c.y1, c.x2, c.y2), c.hit)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST_F(SpriteSkeletonTest, PasteMultipliesIntoThePageUnderTheHit) {
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, true, false, "chara\\fixture.atlas"));
    s.Step(100, 100, 0, 1, 1, 0);
    ASSERT_TRUE(s.skeleton->HitTestRegion(98, 78));  // torso: page pixel (8, 0) of region "blue"
    int32_t hx = 0, hy = 0;
    CSurface* page = s.skeleton->GetHitPage(hx, hy);
    ASSERT_TRUE(page);
    EXPECT_EQ(hx, 8);
    EXPECT_EQ(hy, 0);
    WritePicture("stamp.png", 2, 2, [](int, int) { return 0xFF808080u; });
    CSurface stamp;
    ASSERT_TRUE(stamp.Load(false, false, true, "stamp.png"));
    s.PasteImage(stamp, -2, -1);  // lands at (hit x + 2, hit y + 1) of the page
    const plat::gfx::Surface* p = plat::gfx::LookupSurface(page->CurrentImage());
    auto pagePixel = [&](int x, int y) { return p->pixels[y * p->stride + x]; };
    EXPECT_EQ(pagePixel(10, 1) & 0xFF, 0x80u);
    EXPECT_EQ(pagePixel(11, 2) & 0xFF, 0x80u);
    EXPECT_EQ(pagePixel(9, 1) & 0xFF, 0xFFu);   // left of the stamp
    EXPECT_EQ(pagePixel(10, 0) & 0xFF, 0xFFu);  // above it

    // Drawn again, the torso shows the darker stamp.
    s.Draw(0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_EQ(At(98, 77) & 0xFF, 0x80u);
}

TEST_F(SpriteSkeletonTest, BrokenSkeletonIsToldAndTheSpriteStaysUnusable) {
    std::remove(DataDiskPath("chara\\fixture.json").c_str());
    CSprite s;
    s.Load(true, false, true, false, "chara\\fixture.atlas");
    EXPECT_NE(Boxes().find("Unable to read skeleton file: "), std::string::npos) << Boxes();
    EXPECT_NE(Boxes().find("fixture.json"), std::string::npos) << Boxes();
    s.Step(100, 100, 0, 1, 1, 0);
    s.Draw(0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_FALSE(s.HitSegment(80, 80, 120, 80));
    EXPECT_FALSE(Drawn(100, 80));
}

}  // namespace
