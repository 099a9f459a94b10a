/*
 * Large enemies and snakes. On death a large enemy leaves a crash covering its hit rectangles, may
 * hand over to a plain large enemy that runs nextFunction, may leave a death sprite, and then
 * deletes itself. Each frame a snake records its head position into history arrays. It places
 * every live segment further back along that trail by the sum of the spacings and turns each
 * segment to face the one ahead. Segments are held by handle, so one that has been shot down is
 * seen and dropped.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/save/game_data.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/effects/effects.h"

namespace tolvimar {

CBigEnemy::CBigEnemy(CSprite* s, int32_t m, float px, float py, float pz, float parameter)
    : CEnemy(s, m, px, py, pz, parameter) {
    margin = kLargeMargin;
    explosionSize = kLargeExplosionSize;
}

void CBigEnemy::Die() {
    // Starting at ±kMinArea keeps the crash area at least that square, even with no hit
    // rectangles.
    HitRect area{-kMinArea, -kMinArea, kMinArea, kMinArea};
    for (int i = 0; i < hitRectCount; ++i) {
        area.left = std::min(area.left, hitRects[i].left);
        area.top = std::min(area.top, hitRects[i].top);
        area.right = std::max(area.right, hitRects[i].right);
        area.bottom = std::max(area.bottom, hitRects[i].bottom);
    }
    const float px = DrawnX(), py = DrawnY(), pz = DrawnZ();
    const bool handOver = !nextFunction.empty();
    // The crash is made when there is no next phase, or when nextFunctionFlag asks for one as
    // well.
    if (!handOver || nextFunctionFlag)
        new CBigEnemyCrash(px, py, pz, explosionSize, explosionSize, dropType, area.left, area.top,
                           area.right, area.bottom);
    if (handOver) {
        // Whatever kind this was, the next phase is a plain large enemy.
        if (auto* next = new CBigEnemy(nullptr, motion, px, py, pz, 0.0f)) {
            next->ShareSpriteOf(*this);
            next->SetScript(nextFunction.c_str());
        }
    }
    if (deathMotion != -1) HandSpriteSlotTo(*new CEnemyDeath(LiveSprite(), deathMotion, px, py, pz));
    // Deletion comes last; no member may be touched after it.
    delete this;
}

void CBigEnemy::Vanish() {
    // Unlike Die, this gives no drop, only the minimum area, no hand-over and no death sprite.
    new CBigEnemyCrash(DrawnX(), DrawnY(), DrawnZ(), explosionSize, explosionSize, kDropNone, -kMinArea,
                       -kMinArea, kMinArea, kMinArea);
    delete this;
}

// ---- snakes ----

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The angle (turns) that faces a segment toward the point ahead of it.
float FacingAngle(float dx, float dy) {
    // atan2 in radians over 2π gives turns. For dx=1, dy=0 the result is 1.5; for dx=0, dy=1 it is
    // 1.25.
    return 1.5f - std::atan2(dy, dx) / kTwoPi;
}

}  // namespace

CSnakeEnemy::CSnakeEnemy(int32_t m, float px, float py, float pz, float parameter)
    : CBigEnemy(nullptr, m, px, py, pz, parameter) {}

CSnakeEnemy::~CSnakeEnemy() {
    for (int i = 0; i < segmentCount; ++i)
        if (segments[i].active) delete segments[i].segment.Get();
}

void CSnakeEnemy::Update() {
    if (Frozen()) return;
    if (segmentCount > 0) {
        // Shifting by one drops the oldest entry, so index k holds the head's position from k
        // frames ago.
        std::copy_backward(historyX.begin(), historyX.end() - 1, historyX.end());
        std::copy_backward(historyY.begin(), historyY.end() - 1, historyY.end());
        std::copy_backward(historyZ.begin(), historyZ.end() - 1, historyZ.end());
        historyX[0] = x;
        historyY[0] = y;
        historyZ[0] = z;
        // The running index stays inside the path whatever spacings the script gave.
        int32_t index = 0;
        const CCollision* ahead = this;
        for (int i = 0; i < segmentCount; ++i) {
            Segment& entry = segments[i];
            if (!entry.active) continue;
            // The spacings add up: 4, 4 and 4 give indices 4, 8 and 12, clamped to kHistory-1.
            index = std::clamp(index + entry.spacing, 0, kHistory - 1);
            auto* s = entry.segment.As<CSnakeEnemyChild>();
            if (!s) {
                entry.active = 0;  // shot down; its spacing counted this once
                continue;
            }
            s->x = historyX[index];
            s->y = historyY[index];
            s->z = historyZ[index];
            const float dx = ahead->DrawnX() - s->DrawnX(), dy = ahead->DrawnY() - s->DrawnY();
            // A segment lying exactly on the one ahead keeps its old angle instead of facing
            // atan2(0,0). The first segment is always turned.
            if (ahead == this || dx != 0.0f || dy != 0.0f) s->angle = FacingAngle(dx, dy);
            ahead = s;
        }
    }
    CEnemy::Update();
}

void CSnakeEnemy::Die() {
    for (int i = 0; i < segmentCount; ++i) {
        if (!segments[i].active) continue;
        // The remaining segments fall away as corpses before the head's own death runs.
        if (auto* s = segments[i].segment.As<CSnakeEnemyChild>()) s->Vanish();
    }
    CBigEnemy::Die();
}

void CSnakeEnemy::AddTale(int32_t m, int32_t spacing) {
    // Once kMaxSegments is reached the call adds nothing.
    if (segmentCount >= kMaxSegments) return;
    auto* s = new CSnakeEnemyChild(m, DrawnX(), DrawnY(), DrawnZ());
    if (!s) return;
    s->ShareSpriteOf(*this);
    // Each later segment is drawn one step lower in priority.
    s->SetPriority(GetPriority() - static_cast<float>(segmentCount + 1));
    s->margin = margin;
    s->hitPoints = hitPoints / 4;
    const int64_t difficulty = g_GameData ? g_GameData->GetDifficulty() : 3;
    // With no game data the difficulty is taken as 3. A score of 1000 at difficulty 3 gives
    // 2×500=1000; at difficulty 1 it gives 0. The result is clamped to the int32 range.
    const int64_t points = (difficulty - 1) * (scoreValue / 2);
    s->scoreValue = static_cast<int32_t>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX));
    segments[segmentCount] = {s->Handle(), spacing, 1};
    ++segmentCount;
}

CSnakeEnemyChild::CSnakeEnemyChild(int32_t m, float px, float py, float pz)
    : CBigEnemy(nullptr, m, px, py, pz, 0.0f) {}

// Falls away as a corpse, without score or explosion.
void CSnakeEnemyChild::Vanish() {
    HandSpriteSlotTo(*new CEnemyDeath2(LiveSprite(), motion, DrawnX(), DrawnY(), DrawnZ(), angle));
    delete this;
}

}  // namespace tolvimar
