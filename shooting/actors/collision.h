// The collidable base of every shooting object that can touch another one (player, shots,
// enemies, bullets, items, scripted background elements): a moving sprite in the game's 3D space
// with up to ten hit rectangles relative to its position, the pairwise hit tests, the off-field
// test and the templates from which a physics body is made.
//
// Objects collide only on the same depth plane: z plus the z draw offset must be exactly equal
// (a NaN is never equal). The stages play on the plane z = 1024. Every test uses the position plus
// the draw offset (a child object rides on its parent through the offset).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

#include "core/task/task.h"

class CSprite;

namespace tolvimar {

class CEffectTask;

struct HitRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CCollision : public Task {
public:
    static constexpr int kMaxHitRects = 10;
    static constexpr float kPixelsPerMetre = 32.0f;
    static constexpr float kGamePlaneZ = 1024.0f;

    // The previous position starts equal to the position; rectangle 0 is (-8, -8, 8, 8).
    CCollision(float x, float y, CSprite* sprite, float z);
    // Destroys the physics body in the application's physics world.
    ~CCollision() override;

    void Update() override {}
    void Draw() override {}

    // The rectangles of the sprite's current frame (nothing without a sprite).
    void CopyHitRects();
    // Every rectangle of this object against every rectangle of the other; against a skeleton
    // sprite the diagonal of each own rectangle is tested against the skeleton instead.
    bool HitTest(const CCollision& other) const;
    // The same for the first rectangle of each object only.
    bool HitTestFirstRect(const CCollision& other) const;
    // The rectangle test in whole pixels (positions truncated toward zero) with this object's
    // rectangles grown by the four amounts (the player's graze box passes -E, -E, E, E).
    bool HitTestBoxes(const CCollision& other, int32_t growLeft, int32_t growTop, int32_t growRight,
                      int32_t growBottom) const;
    // A fixed rectangle in game coordinates against this object's rectangles (plane 1024 only).
    bool HitTestRect(const HitRect& rect) const;
    // Whether the drawn position lies beyond the world's screen rectangle grown by the margin;
    // always false with the off-field check off.
    bool IsOutside(float margin) const;

    // A new dynamic or static body at the position (metres = pixels / 32) in the application's
    // physics world, replacing any body the object had.
    void CreateDynamicBody();
    void CreateStaticBody();
    // The box of rectangle 0 becomes the polygon (the shape is set even without a body); with a
    // body it is added as a fixture (density 0.6, friction 0.5, restitution 0.5). A rectangle
    // narrower or lower than one pixel makes no shape: Box2D aborts on a degenerate polygon.
    void CreateBoxFixture();
    void DestroyBody();

    float DrawnX() const { return x + offsetX; }
    float DrawnY() const { return y + offsetY; }
    float DrawnZ() const { return z + offsetZ; }
    // Whether both objects are collidable and on exactly the same plane.
    bool SharesPlane(const CCollision& other) const;

    // The rectangles and the body come first, beside the task's kind that a collision walk reads
    // with them; what moves every frame comes last, next to the members of the derived kinds, so
    // an update reads its own state from neighbouring cache lines.
    int32_t hitRectCount = 1;
    HitRect hitRects[kMaxHitRects];
    int32_t alternateSprite = 0;  // the alternate sprite number that some kinds draw
    b2Body* body = nullptr;

    // The templates a body and its box fixture are made from; made on first use, since most
    // objects never get a body.
    struct BodyTemplates {
        b2BodyDef bodyDef;
        b2FixtureDef fixtureDef;
        b2PolygonShape boxShape;
        bool boxShapeSet = false;
        b2Vec2 boxVertices[4];
    };
    BodyTemplates& Templates();
    const BodyTemplates* TemplatesIfMade() const { return templates_.get(); }

private:
    std::unique_ptr<BodyTemplates> templates_;

public:
    float x, y, z;
    float prevX, prevY, prevZ;
    float offsetX = 0, offsetY = 0, offsetZ = 0;
    float vx = 0, vy = 0, vz = 0;
    float angle = 0;      // turns unless a subclass says otherwise
    float direction = 0;  // enemies: the script parameter; bullets: the direction of flight
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t motion = 0;
    int32_t frame = 0;
    bool collidable = true;
    bool checkOutside = true;
    uint8_t glow = 1;  // a flag scripts set and read back
    CSprite* sprite;   // shared, never freed here

    // The sprite, or null once the sprite handler's slot it was taken from has released it: a
    // script may release the slot after the owner last looked and before another object tests it.
    CSprite* LiveSprite() const;
    // An effect made with this object's sprite follows the same slot.
    void HandSpriteSlotTo(CEffectTask& effect) const;

protected:
    int32_t spriteSlot_ = -1;  // the sprite handler's slot the sprite came from, or -1
    uint32_t spriteGeneration_ = 0;

private:
    void CreateBody(b2BodyType type);
};

}  // namespace tolvimar
