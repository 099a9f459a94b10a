/*
 * Collision base of the shooting actors: a position with its previous position, up to kMaxHitRects
 * hit rectangles relative to the drawn position, overlap tests against another actor or a fixed
 * rectangle, an off-screen test and an optional physics body. CopyHitRects fills the rectangles
 * from the live sprite's hit boxes. The tests clamp rectangle counts with ValidCount and need both
 * actors collidable on the same drawn z. When the other actor's live sprite is a skeleton, the
 * tests switch to segment tests along each own rectangle's diagonal. Body and fixture creation
 * share templates made on first use.
 */
#include "shooting/actors/collision.h"

#include <cstdlib>

#include "core/app/cmain.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "shooting/effects/effects.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

b2World* PhysicsWorld() {
    // Without a main object there is no world: DestroyBody then only forgets its body, and
    // CreateBody makes none.
    return g_Main ? g_Main->physicsWorld : nullptr;
}

// The skeleton branch: the diagonal of each given rectangle of `self` against the skeleton.
bool DiagonalsHitSkeleton(const CCollision& self, const CSprite& skeleton, int count) {
    // Each diagonal runs from (left, top) to (right, bottom), offset by the drawn position. The
    // skeleton is asked for every rectangle, even after a hit.
    bool hit = false;
    for (int i = 0; i < count; ++i) {
        const HitRect& r = self.hitRects[i];
        const float ax = self.DrawnX(), ay = self.DrawnY();
        hit |= skeleton.HitSegment(ax + static_cast<float>(r.left), ay + static_cast<float>(r.top),
                                   ax + static_cast<float>(r.right), ay + static_cast<float>(r.bottom));
    }
    return hit;
}

bool RectsOverlap(float ax, float ay, const HitRect& a, float bx, float by, const HitRect& b) {
    // The comparisons are strict, so edges that only touch do not count. With a at x 0 and right
    // 8, and b at x 16 and left -8, 8 > 8 fails: no hit.
    return bx + static_cast<float>(b.right) > ax + static_cast<float>(a.left) &&
           ax + static_cast<float>(a.right) > bx + static_cast<float>(b.left) &&
           by + static_cast<float>(b.bottom) > ay + static_cast<float>(a.top) &&
           ay + static_cast<float>(a.bottom) > by + static_cast<float>(b.top);
}

int ValidCount(int32_t count) {
    // A negative or oversized hitRectCount never indexes past hitRects.
    return count < 0 ? 0 : (count > CCollision::kMaxHitRects ? CCollision::kMaxHitRects : count);
}

}  // namespace

CCollision::CCollision(float x_, float y_, CSprite* sprite_, float z_)
    : x(x_), y(y_), z(z_), prevX(x_), prevY(y_), prevZ(z_), sprite(sprite_) {
    // A 16 by 16 square centred on the position, kept until CopyHitRects replaces it.
    hitRects[0] = {-8, -8, 8, 8};
}

CCollision::~CCollision() {
    DestroyBody();
}

void CCollision::DestroyBody() {
    if (!body) return;
    // The pointer is cleared even when no world is there to destroy the body.
    if (b2World* world = PhysicsWorld()) world->DestroyBody(body);
    body = nullptr;
}

CSprite* CCollision::LiveSprite() const {
    // A negative slot means the sprite is not tracked, and it is returned as it is. Otherwise it
    // counts as live only while the handler's generation for the slot still equals the recorded
    // one, and null is returned after the slot moves on.
    if (spriteSlot_ < 0) return sprite;
    const CSpriteHandler* handler = g_Main && g_Main->media ? &g_Main->media->spriteHandler : nullptr;
    return handler && handler->Generation(spriteSlot_) == spriteGeneration_ ? sprite : nullptr;
}

void CCollision::HandSpriteSlotTo(CEffectTask& effect) const {
    // The effect receives the same slot and generation, so it can make the same liveness check.
    effect.FollowSlot(spriteSlot_, spriteGeneration_);
}

void CCollision::CopyHitRects() {
    const CSprite* shown = LiveSprite();
    // Without a live sprite, the previous rectangles and count stay.
    if (!shown) return;
    hitRectCount = ValidCount(shown->hitBoxCount);
    for (int i = 0; i < hitRectCount; ++i) {
        const SpriteHitBox& b = shown->hitBoxes[i];
        hitRects[i] = {b.left, b.top, b.right, b.bottom};
    }
}

bool CCollision::SharesPlane(const CCollision& other) const {
    // == is false for a NaN on either side.
    return collidable && other.collidable && DrawnZ() == other.DrawnZ();
}

bool CCollision::HitTest(const CCollision& other) const {
    if (!SharesPlane(other)) return false;
    const int own = ValidCount(hitRectCount);
    if (const CSprite* theirSprite = other.LiveSprite();
        theirSprite && theirSprite->kind == CSprite::kSkeleton)
        return DiagonalsHitSkeleton(*this, *theirSprite, own);
    const int theirs = ValidCount(other.hitRectCount);
    const float ax = DrawnX(), ay = DrawnY(), bx = other.DrawnX(), by = other.DrawnY();
    bool hit = false;
    for (int j = 0; j < theirs; ++j)
        for (int i = 0; i < own; ++i) hit |= RectsOverlap(ax, ay, hitRects[i], bx, by, other.hitRects[j]);
    return hit;
}

bool CCollision::HitTestFirstRect(const CCollision& other) const {
    if (!SharesPlane(other)) return false;
    if (const CSprite* theirSprite = other.LiveSprite();
        theirSprite && theirSprite->kind == CSprite::kSkeleton)
        return DiagonalsHitSkeleton(*this, *theirSprite, 1);
    // Rectangle 0 of each side is tested even when a count is 0, since no ValidCount applies here.
    return RectsOverlap(DrawnX(), DrawnY(), hitRects[0], other.DrawnX(), other.DrawnY(), other.hitRects[0]);
}

// a and b move this actor's left and top edges; c and d move its right and bottom edges. The test
// is in integers after truncation: a drawn x of 10.9 becomes 10, and with left -8 and a = -2 the
// left edge is 0.
bool CCollision::HitTestBoxes(const CCollision& other, int32_t a, int32_t b, int32_t c, int32_t d) const {
    if (!SharesPlane(other)) return false;
    // Truncation toward zero of the drawn positions (positions far outside int range are never
    // on the field; clamp so the conversion stays defined).
    const auto whole = [](float v) -> int64_t {
        // NaN maps to 0.
        if (!(v == v)) return 0;
        if (v > 2.0e9f) return 2000000000;
        if (v < -2.0e9f) return -2000000000;
        return static_cast<int64_t>(v);
    };
    const int64_t pax = whole(DrawnX()), pay = whole(DrawnY());
    const int64_t pbx = whole(other.DrawnX()), pby = whole(other.DrawnY());
    const int own = ValidCount(hitRectCount), theirs = ValidCount(other.hitRectCount);
    bool hit = false;
    for (int j = 0; j < theirs; ++j) {
        const HitRect& o = other.hitRects[j];
        for (int i = 0; i < own; ++i) {
            const HitRect& r = hitRects[i];
            hit |= pax + r.left + a < pbx + o.right && pbx + o.left < pax + r.right + c &&
                   pay + b + r.top < pby + o.bottom && pby + o.top < pay + r.bottom + d;
        }
    }
    return hit;
}

bool CCollision::HitTestRect(const HitRect& rect) const {
    // Only the game plane counts, and rect is in screen coordinates, not relative to the position.
    if (!collidable || DrawnZ() != kGamePlaneZ) return false;
    const float ax = DrawnX(), ay = DrawnY();
    const int own = ValidCount(hitRectCount);
    for (int i = 0; i < own; ++i) {
        const HitRect& r = hitRects[i];
        if (ax + static_cast<float>(r.right) > static_cast<float>(rect.left) &&
            static_cast<float>(rect.right) > ax + static_cast<float>(r.left) &&
            ay + static_cast<float>(r.bottom) > static_cast<float>(rect.top) &&
            static_cast<float>(rect.bottom) > ay + static_cast<float>(r.top))
            return true;
    }
    return false;
}

bool CCollision::IsOutside(float margin) const {
    // With checkOutside off or no world, nothing is ever outside.
    if (!checkOutside || !g_ShootingWorld) return false;
    const auto& s = g_ShootingWorld->screenRect;
    const float px = DrawnX(), py = DrawnY();
    // With screen left 0 and margin 32, x -33 is outside but x -32 is not.
    return static_cast<float>(s.left) - margin > px || px > static_cast<float>(s.right) + margin ||
           static_cast<float>(s.top) - margin > py || py > static_cast<float>(s.bottom) + margin;
}

CCollision::BodyTemplates& CCollision::Templates() {
    if (!templates_) templates_ = std::make_unique<BodyTemplates>();
    return *templates_;
}

void CCollision::CreateBody(b2BodyType type) {
    DestroyBody();
    // The old body goes first, so an actor never holds two.
    b2World* world = PhysicsWorld();
    b2BodyDef& bodyDef = Templates().bodyDef;
    bodyDef.type = type;
    // Pixels become physics units through kPixelsPerMetre. The def is filled even when no body can
    // be made.
    bodyDef.position.Set(x / kPixelsPerMetre, y / kPixelsPerMetre);
    // A missing or locked world makes no body, and body stays null.
    if (!world || world->IsLocked()) return;
    body = world->CreateBody(&bodyDef);
}

void CCollision::CreateDynamicBody() {
    CreateBody(b2_dynamicBody);
}

void CCollision::CreateStaticBody() {
    CreateBody(b2_staticBody);
}

void CCollision::CreateBoxFixture() {
    BodyTemplates& t = Templates();
    b2Vec2* boxVertices = t.boxVertices;
    const HitRect& r = hitRects[0];
    const float left = static_cast<float>(r.left) / kPixelsPerMetre;
    const float top = static_cast<float>(r.top) / kPixelsPerMetre;
    const float right = static_cast<float>(r.right) / kPixelsPerMetre;
    const float bottom = static_cast<float>(r.bottom) / kPixelsPerMetre;
    boxVertices[0].Set(left, top);
    boxVertices[1].Set(left, bottom);
    boxVertices[2].Set(right, bottom);
    boxVertices[3].Set(right, top);
    // The differences are taken in 64 bits so subtracting two int32 edges cannot overflow. A
    // rectangle of width or height 0 leaves the shape unset.
    const int64_t width = std::llabs(static_cast<int64_t>(r.right) - r.left);
    const int64_t height = std::llabs(static_cast<int64_t>(r.bottom) - r.top);
    if (width < 1 || height < 1) return;
    t.boxShape.Set(boxVertices, 4);
    // The shape is marked set even without a body; the fixture needs one.
    t.boxShapeSet = true;
    if (!body) return;
    t.fixtureDef.shape = &t.boxShape;
    t.fixtureDef.density = 0.6f;
    t.fixtureDef.friction = 0.5f;
    t.fixtureDef.restitution = 0.5f;
    body->CreateFixture(&t.fixtureDef);
}

}  // namespace tolvimar
