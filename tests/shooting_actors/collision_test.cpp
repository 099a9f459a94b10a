// The collidable base: the four hit tests (plane, collidable flag, strict edges, truncation, the
// skeleton branch), the off-field test, hit rectangles copied from the sprite and physics bodies.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/app/cmain.h"
#include "core/task/task.h"
#include "media/sprite.h"
#include "media/sprite/sprite_skeleton.h"
#include "shooting/actors/collision.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"

namespace {

using tolvimar::CCollision;
using tolvimar::HitRect;

// A skeleton whose bounds are a fixed box.
class BoxSkeleton : public ISpriteSkeleton {
public:
    BoxSkeleton(float x0, float y0, float x1, float y1) : x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}
    bool Load(const char*, float) override { return true; }
    void Place(int32_t, int32_t, float, float, float) override {}
    void SetTime(float) override {}
    void Advance(float) override {}
    void SetTimeScale(float) override {}
    void Draw(float, int) override {}
    void SetSkin(const char*) override {}
    void SetAnimation(const char*, bool, int) override {}
    void AddAnimation(const char*, bool, int, float) override {}
    bool GetBounds(float& minX, float& minY, float& maxX, float& maxY) const override {
        minX = x0_, minY = y0_, maxX = x1_, maxY = y1_;
        return true;
    }
    CSurface* GetHitPage(int32_t&, int32_t&) override { return nullptr; }

private:
    float x0_, y0_, x1_, y1_;
};

class Collision : public ::testing::Test {
protected:
    Collision() {
        InitTaskSystem();
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
        h.main().physicsWorld = new b2World(b2Vec2(0.0f, 10.0f));
    }
    ~Collision() override {
        ShutdownTaskSystem();  // destroys the bodies first
        delete h.main().physicsWorld;
        h.main().physicsWorld = nullptr;
        world_.reset();
    }
    static CCollision* Make(float x, float y, float z = 1024.0f, HitRect r = {-8, -8, 8, 8}) {
        auto* c = new CCollision(x, y, nullptr, z);
        c->hitRects[0] = r;
        return c;
    }
    b2World& Physics() { return *h.main().physicsWorld; }

    vgtest::AdvHarness h;
    std::unique_ptr<CShootingWorld> world_;
};

TEST_F(Collision, ConstructionValues) {
    CCollision* c = Make(10, 20, 30);
    EXPECT_EQ(c->prevX, 10);
    EXPECT_EQ(c->prevY, 20);
    EXPECT_EQ(c->prevZ, 30);
    EXPECT_EQ(c->hitRectCount, 1);
    EXPECT_EQ(c->glow, 1);
    EXPECT_TRUE(c->collidable);
    EXPECT_TRUE(c->checkOutside);
    EXPECT_EQ(c->alternateSprite, 0);
    EXPECT_EQ(c->body, nullptr);
    EXPECT_EQ(c->TemplatesIfMade(), nullptr);
}

// The four pair tests share one guard and differ in what they compare. Each case places two
// objects with one 16 x 16 rectangle (or as given) and states every test's answer.
TEST_F(Collision, PairTestTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float ax, ay, az, bx, by, bz;
        bool aCollidable, bCollidable;
        int aCount;
        bool hit, first, boxes;
    } cases[] = {
        {"overlapping", 0, 0, 1024, 10, 0, 1024, true, true, 1, true, true, true},
        {"shared edge", 0, 0, 1024, 16, 0, 1024, true, true, 1, false, false, false},
        {"one pixel into the edge", 0, 0, 1024, 15, 0, 1024, true, true, 1, true, true, true},
        {"z differs by a hair", 0, 0, 1024, 0, 0, std::nextafter(1024.0f, 2000.0f), true, true, 1, false, false,
         false},
        {"NaN depth", 0, 0, nan, 0, 0, nan, true, true, 1, false, false, false},
        {"another common plane", 0, 0, 500, 4, 4, 500, true, true, 1, true, true, true},
        {"this not collidable", 0, 0, 1024, 0, 0, 1024, false, true, 1, false, false, false},
        {"other not collidable", 0, 0, 1024, 0, 0, 1024, true, false, 1, false, false, false},
        {"no rectangles", 0, 0, 1024, 0, 0, 1024, true, true, 0, false, true, false},
        // 0.9 and 16.5 truncate to 0 and 16 (touching in whole pixels) while the floats overlap.
        {"truncation", 0.9f, 0, 1024, 16.5f, 0, 1024, true, true, 1, true, true, false},
    };
    for (const Case& c : cases) {
        CCollision* a = Make(c.ax, c.ay, c.az);
        CCollision* b = Make(c.bx, c.by, c.bz);
        a->collidable = c.aCollidable;
        b->collidable = c.bCollidable;
        a->hitRectCount = c.aCount;
        EXPECT_EQ(a->HitTest(*b), c.hit) << c.what;
        EXPECT_EQ(b->HitTest(*a), c.hit) << c.what << " (reversed)";
        // The first rectangle is tested whatever the count says.
        EXPECT_EQ(a->HitTestFirstRect(*b), c.first) << c.what;
        EXPECT_EQ(a->HitTestBoxes(*b, 0, 0, 0, 0), c.boxes) << c.what;
        delete a;
        delete b;
    }
}

// Every pair of rectangles counts, and the draw offset moves an object in all the tests.
TEST_F(Collision, AnyPairOfRectanglesAndTheDrawOffsetCount) {
    CCollision* a = Make(0, 0);
    a->hitRects[0] = {-2, -2, 2, 2};
    a->hitRects[1] = {100, 0, 104, 4};
    a->hitRectCount = 2;
    CCollision* b = Make(200, 0);
    b->hitRects[0] = {0, 0, 1, 1};
    b->hitRects[1] = {-99, 1, -97, 3};  // at x 101..103: meets a's second rectangle
    b->hitRectCount = 2;
    EXPECT_TRUE(a->HitTest(*b));
    EXPECT_FALSE(a->HitTestFirstRect(*b));
    EXPECT_TRUE(a->HitTestBoxes(*b, 0, 0, 0, 0));
    b->offsetX = 50;
    EXPECT_FALSE(a->HitTest(*b));
    a->offsetX = 50;
    EXPECT_TRUE(a->HitTest(*b));
    // The z offset belongs to the plane.
    a->offsetZ = 1;
    EXPECT_FALSE(a->HitTest(*b));
    b->z = 1023;
    b->offsetZ = 2;
    EXPECT_TRUE(a->HitTest(*b));
}

// The graze box grows only this object's rectangles.
TEST_F(Collision, HitTestBoxesGrowsThisObjectsRectangles) {
    CCollision* player = Make(0, 0, 1024, {-2, -2, 2, 2});
    CCollision* bullet = Make(10, 0, 1024, {-2, -2, 2, 2});
    EXPECT_FALSE(player->HitTestBoxes(*bullet, 0, 0, 0, 0));
    EXPECT_FALSE(player->HitTestBoxes(*bullet, -6, -6, 6, 6));  // grown to 8: touches the bullet at 8
    EXPECT_TRUE(player->HitTestBoxes(*bullet, -7, -7, 7, 7));
    EXPECT_FALSE(bullet->HitTestBoxes(*player, 0, 0, 0, 0));
}

TEST_F(Collision, HitTestRectOnlyOnTheGamePlane) {
    CCollision* c = Make(100, 100);
    EXPECT_TRUE(c->HitTestRect({90, 90, 95, 95}));
    EXPECT_FALSE(c->HitTestRect({108, 90, 120, 120}));  // shared edge at x 108
    EXPECT_FALSE(c->HitTestRect({0, 0, 10, 10}));
    c->z = 1000;
    EXPECT_FALSE(c->HitTestRect({90, 90, 95, 95}));
    c->offsetZ = 24;
    EXPECT_TRUE(c->HitTestRect({90, 90, 95, 95}));
    c->collidable = false;
    EXPECT_FALSE(c->HitTestRect({90, 90, 95, 95}));
}

// Against a skeleton the diagonals of this object's rectangles meet the skeleton's bounds; the
// skeleton object's own rectangles are not used, and a skeleton on this side is not special.
TEST_F(Collision, SkeletonTargetsAreHitByTheDiagonals) {
    CSprite skeletonSprite;
    skeletonSprite.kind = CSprite::kSkeleton;
    skeletonSprite.skeleton = new BoxSkeleton(100, 100, 200, 200);
    CCollision* enemy = Make(0, 0);
    enemy->sprite = &skeletonSprite;
    enemy->hitRectCount = 0;  // its own rectangles would not matter
    CCollision* shot = Make(95, 95, 1024, {0, 0, 10, 20});
    EXPECT_TRUE(shot->HitTest(*enemy));
    EXPECT_TRUE(shot->HitTestFirstRect(*enemy));
    shot->x = 80;  // the diagonal (80,95)-(90,115) stays left of the box
    EXPECT_FALSE(shot->HitTest(*enemy));
    shot->hitRects[1] = {30, 0, 40, 20};  // a second rectangle at (110..120, 95..115)
    shot->hitRectCount = 2;
    EXPECT_TRUE(shot->HitTest(*enemy));
    EXPECT_FALSE(shot->HitTestFirstRect(*enemy));
    enemy->z = 1000;
    EXPECT_FALSE(shot->HitTest(*enemy));
    enemy->sprite = nullptr;
}

TEST_F(Collision, OffFieldTest) {
    // The world's screen rectangle is (-512, -352) to (512, 352).
    struct Case {
        float x, y, margin;
        bool outside;
    } cases[] = {{528, 0, 16, false}, {528.5f, 0, 16, true},  {-528, 0, 16, false}, {-529, 0, 16, true},
                 {0, 368, 16, false}, {0, 369, 16, true},     {0, -369, 16, true},   {0, -600, 256, false}};
    for (const Case& c : cases) {
        CCollision* o = Make(c.x, c.y);
        EXPECT_EQ(o->IsOutside(c.margin), c.outside) << c.x << "," << c.y;
        o->checkOutside = false;
        EXPECT_FALSE(o->IsOutside(c.margin));
        delete o;
    }
    CCollision* o = Make(500, 0);
    o->offsetX = 100;
    EXPECT_TRUE(o->IsOutside(16));
}

TEST_F(Collision, HitRectanglesComeFromTheSpriteFrame) {
    CSprite sprite;
    sprite.hitBoxCount = 2;
    sprite.hitBoxes[0] = {-1, -2, 3, 4};
    sprite.hitBoxes[1] = {5, 6, 7, 8};
    CCollision* c = Make(0, 0);
    c->CopyHitRects();  // no sprite: unchanged
    EXPECT_EQ(c->hitRectCount, 1);
    EXPECT_EQ(c->hitRects[0].left, -8);
    c->sprite = &sprite;
    c->CopyHitRects();
    ASSERT_EQ(c->hitRectCount, 2);
    EXPECT_EQ(c->hitRects[0].left, -1);
    EXPECT_EQ(c->hitRects[0].bottom, 4);
    EXPECT_EQ(c->hitRects[1].right, 7);
    sprite.hitBoxCount = 0;
    c->CopyHitRects();
    EXPECT_EQ(c->hitRectCount, 0);
    EXPECT_FALSE(c->HitTest(*Make(0, 0)));
    c->sprite = nullptr;
}

TEST_F(Collision, BodiesLiveInThePhysicsWorldAndDieWithTheObject) {
    CCollision* c = Make(64, -96);
    c->CreateBoxFixture();  // before a body: the shape is set, no fixture made
    EXPECT_TRUE(c->Templates().boxShapeSet);
    EXPECT_EQ(c->Templates().boxShape.m_count, 4);
    EXPECT_FLOAT_EQ(c->Templates().boxVertices[0].x, -0.25f);
    EXPECT_FLOAT_EQ(c->Templates().boxVertices[2].y, 0.25f);
    c->CreateDynamicBody();
    ASSERT_NE(c->body, nullptr);
    EXPECT_EQ(Physics().GetBodyCount(), 1);
    EXPECT_EQ(c->body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(c->body->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(c->body->GetPosition().y, -3.0f);
    EXPECT_EQ(c->body->GetFixtureList(), nullptr);
    c->CreateBoxFixture();
    const b2Fixture* f = c->body->GetFixtureList();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->GetDensity(), 0.6f);
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.5f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.5f);
    // A second create replaces the body.
    c->CreateStaticBody();
    EXPECT_EQ(Physics().GetBodyCount(), 1);
    EXPECT_EQ(c->body->GetType(), b2_staticBody);
    delete c;
    EXPECT_EQ(Physics().GetBodyCount(), 0);
}

// Box2D aborts on a polygon without area: such a rectangle makes no shape and no fixture.
TEST_F(Collision, DegenerateBoxMakesNoFixture) {
    const HitRect degenerate[] = {{0, 0, 0, 0}, {-8, 0, 8, 0}, {3, -8, 3, 8}, {5, 5, 5, 5}};
    for (const HitRect& r : degenerate) {
        CCollision* c = Make(0, 0, 1024, r);
        c->CreateDynamicBody();
        c->CreateBoxFixture();
        EXPECT_FALSE(c->Templates().boxShapeSet);
        EXPECT_EQ(c->body->GetFixtureList(), nullptr);
        delete c;
    }
    // A one-pixel box is a valid polygon, also with its corners given in reverse.
    CCollision* c = Make(0, 0, 1024, {1, 1, 0, 0});
    c->CreateDynamicBody();
    c->CreateBoxFixture();
    EXPECT_NE(c->body->GetFixtureList(), nullptr);
}

}  // namespace
