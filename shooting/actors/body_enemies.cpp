/*
 * Runs physics-driven enemies: CBodyEnemy puts a Box2D body, dynamic or static as chosen at
 * construction, under an enemy base and copies the body's position and angle onto the enemy after
 * each base update. Damage gives an awake dynamic body a sideways impulse and a torque before the
 * base takes the hit. SetSprite sets the frame and hit rectangles according to SpriteFrame and
 * then adds the box fixture, so the body made in the constructor must already exist. The four
 * named kinds differ only in body type, push and frame.
 */
#include <numbers>

#include "media/sprite.h"
#include "shooting/actors/enemy_kinds.h"

namespace tolvimar {

// The base gets no sprite here; SetSprite supplies one and adds the fixture to the body created
// below.
template <class Base>
CBodyEnemy<Base>::CBodyEnemy(int32_t m, float px, float py, float pz, float parameter, bool dynamic,
                             float push, SpriteFrame spriteFrame)
    : Base(nullptr, m, px, py, pz, parameter), push_(push), spriteFrame_(spriteFrame) {
    if (dynamic)
        this->CreateDynamicBody();
    else
        this->CreateStaticBody();
}

template <class Base>
void CBodyEnemy<Base>::Update() {
    // The handle is taken before Base::Update, which may delete this task; a handle that tests
    // false afterwards means no member may be touched.
    TaskHandle self = this->Handle();
    Base::Update();
    if (!self) return;
    if (const b2Body* b = this->body) {
        const b2Vec2 p = b->GetPosition();
        // Box2D works in metres, the enemy in pixels.
        this->x = p.x * CCollision::kPixelsPerMetre;
        this->y = p.y * CCollision::kPixelsPerMetre;
        // Radians become turns, negated and offset by one: angle 0 gives 1.0, a quarter turn of
        // pi/2 gives 1 - 0.25 = 0.75.
        this->angle = 1.0f - b->GetAngle() / (2.0f * std::numbers::pi_v<float>);
    }
}

// A push that would wake the body is not given: only an awake dynamic body moves.
template <class Base>
void CBodyEnemy<Base>::Damage(int32_t amount) {
    if (b2Body* b = this->body; b && b->GetType() == b2_dynamicBody && b->IsAwake()) {
        // Pushing through the centre of mass moves without spinning; the torque spins it. The wake
        // flag false keeps these calls from waking a body.
        b->ApplyLinearImpulse(b2Vec2(push_, 0.0f), b->GetWorldCenter(), false);
        b->ApplyTorque(kTorque, false);
    }
    Base::Damage(amount);
}

template <class Base>
void CBodyEnemy<Base>::SetSprite(CSprite* s) {
    this->sprite = s;
    // kKeepRects steps to frame 0 without choosing a motion or copying hit rectangles, so the
    // enemy keeps its own rectangles.
    if (spriteFrame_ == SpriteFrame::kKeepRects) {
        if (s && s->loaded) s->Step(0.0f, 0.0f, 0, 1.0f, 1.0f, 0.0f);
    } else {
        // A motion is selected only if the sprite has it.
        if (s && s->GetMotion(this->motion)) s->SetMotion(this->motion);
        if (s && s->loaded)
            s->Step(0.0f, 0.0f, spriteFrame_ == SpriteFrame::kFrame1 ? 1 : 0, 1.0f, 1.0f, 0.0f);
        this->CopyHitRects();
    }
    this->CreateBoxFixture();
}

// Explicit instantiations for the two bases the kinds below use.
template class CBodyEnemy<CEnemy>;
template class CBodyEnemy<CBigEnemy>;

CCircleBodyEnemy::CCircleBodyEnemy(int32_t m, float px, float py, float pz, float parameter)
    : CBodyEnemy(m, px, py, pz, parameter, true, kBodyPush, SpriteFrame::kKeepRects) {}

CDynamicBodyEnemy::CDynamicBodyEnemy(int32_t m, float px, float py, float pz, float parameter)
    : CBodyEnemy(m, px, py, pz, parameter, true, kBodyPush, SpriteFrame::kFrame1) {}

CDynamicBigBodyEnemy::CDynamicBigBodyEnemy(int32_t m, float px, float py, float pz, float parameter)
    : CBodyEnemy(m, px, py, pz, parameter, true, kBodyPush, SpriteFrame::kFrame1) {}

CStaticBigBodyEnemy::CStaticBigBodyEnemy(int32_t m, float px, float py, float pz, float parameter)
    : CBodyEnemy(m, px, py, pz, parameter, false, kStaticBodyPush, SpriteFrame::kFrame0) {}

}  // namespace tolvimar
