// Skeleton sprites' wrapper: loading through the data folder, posing from position, scale and
// angle, animation switches with their cross-fade, drawing with blend kinds, hit tests.
#include <gtest/gtest.h>

#include <cmath>

#include "media/spine/spine.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/skel_fixture.h"

namespace {

class SpineTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        vgtest::WriteSkelFixture(DataDiskPath("chara"), "fixture");
    }
    std::string AtlasPath() const { return g_DataFolder + "chara\\fixture.atlas"; }
    std::string Boxes() const {
        std::string all;
        for (const auto& b : plat::test::MessageBoxes()) all += b.text + "\n";
        return all;
    }
    // Loads the fixture placed at (100, 100).
    void LoadFixture(CSpine& s) {
        ASSERT_TRUE(s.Load(AtlasPath(), 1.0f));
        ASSERT_TRUE(s.IsLoaded()) << Boxes();
        s.positionX = 100;
        s.positionY = 100;
    }
    float Arm(CSpine& s) { return s.skeleton->bones[2].rotation; }
};

constexpr uint32_t kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF;

TEST(SpinePaths, AtlasNameTurnsIntoTheSkeletonName) {
    const struct {
        const char* atlas;
        const char* json;
    } cases[] = {
        {"chara\\girl.atlas", "chara\\girl.json"}, {"CHARA\\GIRL.ATLAS", "CHARA\\GIRL.json"},
        {"a.Atlas\\b.atlas", "a.json\\b.json"},    {"wait.atlasx", "wait.jsonx"},
        {"\x83\x5C.atlas", "\x83\x5C.json"},  // a double-byte character ending in 0x5C
        {"no extension", "no extension"},
    };
    for (const auto& c : cases) EXPECT_EQ(SkeletonJsonPath(c.atlas), c.json) << c.atlas;
}

TEST(SpinePaths, PointInTriangleIsStrict) {
    const struct {
        double x, y;
        bool in;
    } cases[] = {{1, 1, true},
                 {0.5, 0.5, true},
                 {3, 3, false},
                 {0, 2, false} /* on an edge */,
                 {2, 2, false} /* on the hypotenuse */,
                 {-1, 1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointInTriangle(c.x, c.y, 0, 0, 4, 0, 0, 4), c.in) << c.x << "," << c.y;
        EXPECT_EQ(PointInTriangle(c.x, c.y, 0, 0, 0, 4, 4, 0), c.in) << "other winding " << c.x << "," << c.y;
    }
}

TEST_F(SpineTest, LoadsThroughTheDataFolderWithTheNormalSkin) {
    CSpine s;
    LoadFixture(s);
    EXPECT_TRUE(plat::test::MessageBoxes().empty()) << Boxes();
    EXPECT_EQ(s.skinName, "") << "the normal skin is on, but no skin has been set by name";
    ASSERT_TRUE(s.rootBone);
    ASSERT_EQ(s.atlas->pages.size(), 1u);
    EXPECT_EQ(s.atlas->pages[0].width, 64);
    s.Advance(0);
    s.Draw(1, 0);
    EXPECT_EQ(At(100, 80), kBlue);    // torso of skin "normal"
    EXPECT_EQ(At(111, 77), kYellow);  // flag, from the turned region
    EXPECT_EQ(At(70, 120), kGreen);   // mesh
    EXPECT_EQ(At(80, 100), kGreen);   // weighted mesh
    EXPECT_EQ(At(150, 80), kBackground);
    // The additive slot is the last one drawn: its batch keeps the additive kind.
    EXPECT_EQ(At(100, 140), 0xFF90A0B0u);
    // The default position is (500, 500).
    CSpine t;
    ASSERT_TRUE(t.Load(AtlasPath(), 1.0f));
    t.Advance(0);
    EXPECT_FLOAT_EQ(t.skeleton->bones[1].worldX, 500);
}

TEST_F(SpineTest, NegativeScaleMirrorsWithTheRootAtScaleOne) {
    CSpine s;
    LoadFixture(s);
    s.scaleX = -1;
    s.Advance(0);
    EXPECT_FLOAT_EQ(s.rootBone->scaleX, 1);
    EXPECT_TRUE(s.skeleton->flipX);
    s.Draw(1, 0);
    EXPECT_EQ(At(88, 77), kYellow);
    EXPECT_EQ(At(76, 77), kCyan);
    EXPECT_EQ(At(130, 120), kGreen);
    EXPECT_EQ(At(70, 120), kBackground);

    // A positive angle turns the picture clockwise: the flag (right of the body) goes down.
    CSpine r;
    LoadFixture(r);
    r.angle = 90;
    r.Advance(0);
    EXPECT_NEAR(r.rootBone->rotation, -90, 1e-4);
    // Body at (0, 20) above the root turns to (20, 0): right of the root on screen.
    EXPECT_NEAR(r.skeleton->bones[1].worldX, 120, 1e-3);
    EXPECT_NEAR(r.skeleton->bones[1].worldY, 100, 1e-3);
}

TEST_F(SpineTest, SwitchingCrossFadesOverFourTenthsOfASecond) {
    CSpine s;
    LoadFixture(s);
    s.SetAnimation("lower", 0, true);
    s.Advance(0);
    EXPECT_NEAR(Arm(s), -30, 1e-3);
    s.SetAnimation("raise", 0, true);
    s.Advance(20);  // 0.2 s: half way
    EXPECT_NEAR(Arm(s), 15, 1e-3);
    s.Advance(20);
    EXPECT_NEAR(Arm(s), 60, 1e-3);
    EXPECT_EQ(s.previousName, "lower");

    // Setting the current one again restarts it and shifts nothing.
    s.SetAnimation("idle", 0, false);
    s.Advance(50);
    s.SetAnimation("idle", 0, false);
    EXPECT_EQ(s.currentName, "idle");
    EXPECT_EQ(s.previousName, "raise");
    EXPECT_EQ(s.earlierName, "lower");
    EXPECT_FLOAT_EQ(s.state->Current(0)->time, 0);
    // A queued one always shifts the names.
    s.AddAnimation("idle", 0, false, 0);
    EXPECT_EQ(s.previousName, "idle");
    EXPECT_EQ(s.earlierName, "raise");
    // An unknown name changes the names but not what plays.
    s.SetAnimation("nothing", 0, false);
    EXPECT_EQ(s.state->Current(0)->animation->name, "idle");
}

TEST_F(SpineTest, ClockSteps) {
    const struct {
        const char* what;
        bool setTime;
        float arg, timeScale, seconds;
    } cases[] = {
        {"Advance(1) is 0.01 s", false, 1, 1, 0.01f},
        {"Advance(10) at half speed", false, 10, 0.5f, 0.05f},
        {"SetTime(50)", true, 50, 1, 0.5f},
        {"SetTime(50) at double speed", true, 50, 2, 1.0f},
    };
    for (const auto& c : cases) {
        CSpine s;
        LoadFixture(s);
        s.timeScale = c.timeScale;
        s.SetAnimation("idle", 0, false);
        if (c.setTime)
            s.SetTime(c.arg);
        else
            s.Advance(c.arg);
        EXPECT_NEAR(s.state->Current(0)->time, c.seconds, 1e-6) << c.what;
        EXPECT_NEAR(Arm(s), 90 * c.seconds, 1e-3) << c.what;
        EXPECT_NEAR(s.skeleton->time, c.arg * c.timeScale, 1e-5) << c.what;
    }
}

TEST_F(SpineTest, BoundsAndHitTest) {
    CSpine s;
    LoadFixture(s);
    s.Advance(0);
    EXPECT_FLOAT_EQ(s.bounds->minX, 95);
    EXPECT_FLOAT_EQ(s.bounds->maxX, 105);
    EXPECT_FLOAT_EQ(s.bounds->minY, 75);
    EXPECT_FLOAT_EQ(s.bounds->maxY, 85);

    // Torso (region "blue" at 8..16 x 0..8 of the page): triangle (bottom-left, top-left,
    // top-right) holds the upper-left half, its second vertex is the top-left corner; the other
    // triangle's second vertex is the top-right corner.
    const struct {
        int x, y;
        bool hit;
        int hitX, hitY;
    } cases[] = {{98, 78, true, 8, 0},
                 {102, 82, true, 16, 0},
                 {100, 80, false, 0, 0} /* on the diagonal */,
                 {50, 50, false, 0, 0},
                 {65, 115, true, 16, 16} /* the mesh, first in draw order */};
    for (const auto& c : cases) {
        s.hitPage = nullptr;
        EXPECT_EQ(s.HitTestRegion(c.x, c.y), c.hit) << c.x << "," << c.y;
        if (!c.hit) continue;
        EXPECT_EQ(s.hitPage, s.atlas->pages[0].userObject);
        EXPECT_EQ(s.hitX, c.hitX) << c.x << "," << c.y;
        EXPECT_EQ(s.hitY, c.hitY) << c.x << "," << c.y;
    }
}

TEST_F(SpineTest, DamagedOrMissingFilesLeaveAnEmptySkeleton) {
    const struct {
        const char* what;
        std::function<void(const std::string& dir)> spoil;
        const char* box;
    } cases[] = {
        {"no skeleton file", [](const std::string& d) { std::remove((d + "/fixture.json").c_str()); },
         "Unable to read skeleton file: "},
        {"damaged skeleton",
         [](const std::string& d) { vgtest::WriteBytes(d + "/fixture.json", "{\"bones\": 3}"); },
         "bones is not a list"},
        {"damaged atlas",
         [](const std::string& d) { vgtest::WriteBytes(d + "/fixture.atlas", "p.png\nr\n xy: a\n"); },
         "bad region xy"},
        {"no atlas", [](const std::string& d) { std::remove((d + "/fixture.atlas").c_str()); },
         "Unable to read skeleton file: "},
    };
    for (const auto& c : cases) {
        vgtest::WriteSkelFixture(DataDiskPath("chara"), "fixture");
        c.spoil(DataDiskPath("chara"));
        plat::test::ClearMessageBoxes();
        CSpine s;
        EXPECT_TRUE(s.Load(AtlasPath(), 1.0f)) << c.what;
        EXPECT_FALSE(s.IsLoaded()) << c.what;
        EXPECT_NE(Boxes().find(c.box), std::string::npos) << c.what << ": " << Boxes();
        // Everything else does nothing.
        s.SetAnimation("idle", 0, true);
        s.AddAnimation("idle", 0, true, 0);
        s.SetSkin("");
        s.Advance(1);
        s.SetTime(1);
        s.Draw(1, 0);
        EXPECT_FALSE(s.HitTestRegion(100, 80));
    }
    EXPECT_FALSE(Drawn(100, 80));
}

TEST_F(SpineTest, MissingPagePictureIsToldAndNotDrawn) {
    std::remove(DataDiskPath("chara\\fixture.png").c_str());
    CSpine s;
    LoadFixture(s);
    EXPECT_NE(Boxes().find("File not found"), std::string::npos) << Boxes();
    s.Advance(0);
    s.Draw(1, 0);
    EXPECT_FALSE(Drawn(100, 80));
    EXPECT_FALSE(s.HitTestRegion(98, 78));
}

TEST_F(SpineTest, ReleaseFreesThePagePictures) {
    CSpine s;
    LoadFixture(s);
    int page = s.atlas->pages[0].image;
    ASSERT_TRUE(plat::IsImageValid(page));
    s.Release();
    EXPECT_FALSE(plat::IsImageValid(page));
    EXPECT_FALSE(s.IsLoaded());
}

TEST_F(SpineTest, SkinSwitchAndEmptySkin) {
    CSpine s;
    LoadFixture(s);
    // Right after the load the skin name is empty: an empty name changes nothing, so the normal
    // skin's torso stays.
    s.SetSkin("");
    s.Advance(0);
    s.Draw(1, 0);
    EXPECT_EQ(At(100, 80), kBlue);

    // "normal" is a change of name: the slots go back to their setup pose, bringing back the
    // torso that the animation took away.
    s.SetAnimation("wave", 0, false);
    s.Advance(60);  // 0.6 s: the body's attachment is gone
    ClearTarget();
    s.Draw(1, 0);
    EXPECT_NE(At(100, 80), kBlue);
    s.SetSkin("normal");
    EXPECT_EQ(s.skinName, "normal");
    ClearTarget();
    s.Draw(1, 0);
    EXPECT_EQ(At(100, 80), kBlue);

    // Now the empty name is a change: no skin, the default skin's red torso.
    s.SetSkin("");
    ClearTarget();
    s.Draw(1, 0);
    EXPECT_EQ(At(100, 80), 0xFFFF0000u);
    s.SetSkin("missing");  // unknown: slots back to setup, no skin put on, the name kept
    EXPECT_EQ(s.skinName, "missing");
    ClearTarget();
    s.Draw(1, 0);
    EXPECT_EQ(At(100, 80), 0xFFFF0000u);
}

// One slot with a grid mesh of n x n vertices over the green region, 2 pixels a cell.
std::string GridSkeleton(int n) {
    std::string uvs, verts, tris;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            auto sep = [](std::string& s) { return s.empty() ? "" : ","; };
            uvs += sep(uvs) + std::to_string(double(x) / (n - 1)) + "," + std::to_string(double(y) / (n - 1));
            verts += sep(verts) + std::to_string(x * 2) + "," + std::to_string(-y * 2);
            if (x + 1 < n && y + 1 < n) {
                int a = y * n + x;
                tris += sep(tris) + std::to_string(a) + "," + std::to_string(a + 1) + "," +
                        std::to_string(a + n) + "," + std::to_string(a + 1) + "," +
                        std::to_string(a + n + 1) + "," + std::to_string(a + n);
            }
        }
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "m", "bone": "root", "attachment": "m"}],
      "skins": {"default": {"m": {"m": {"type": "mesh", "path": "green", "uvs": [)" +
           uvs + "], \"triangles\": [" + tris + "], \"vertices\": [" + verts + "]}}}}}";
}

TEST_F(SpineTest, LargeMeshesFlushTheBufferAndOversizedOnesAreSkipped) {
    const struct {
        int n;
        bool drawn;
    } cases[] = {{21, true} /* 2,400 indices for a 400-vertex buffer, 882 values */,
                 {23, false} /* 1,058 vertex values: over 1000 */};
    for (const auto& c : cases) {
        vgtest::WriteBytes(DataDiskPath("chara\\fixture.json"), GridSkeleton(c.n));
        CSpine s;
        LoadFixture(s);
        s.Advance(0);
        ClearTarget();
        s.Draw(1, 0);
        int far = 100 + (c.n - 1) * 2 - 1;
        EXPECT_EQ(Drawn(100, far), c.drawn) << c.n;
        EXPECT_EQ(Drawn(far, 100), c.drawn) << c.n;
        EXPECT_EQ(Drawn(far, far), c.drawn) << c.n;
    }
}

}  // namespace
