/*
 * Spawns the items a stage drops and runs their movement and collection. Each item drifts along
 * its velocity, turns back at the screen edges while it has bounces left, and is pulled onto the
 * player inside a radius. On touching the player it pays points or adds to a stock, then deletes
 * itself. Bonus items share a value kept in the game data. Each bonus collected raises that value,
 * and a bonus lost off screen resets it. The count of live bonus items caps how many exist at
 * once.
 */
#include "shooting/items/items.h"

#include <algorithm>
#include <cmath>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/sprite.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/world.h"

namespace tolvimar {

// Raised by each bonus item's constructor and lowered by its destructor, so it always equals the
// number of live bonus items.
int32_t g_BonusItemCount = 0;

namespace {

CCollision* Player() {
    return g_ShootingWorld ? g_ShootingWorld->player.As<CCollision>() : nullptr;
}

IShootingPlayer* PlayerStock() {
    return g_ShootingWorld ? g_ShootingWorld->player.As<IShootingPlayer>() : nullptr;
}

CSprite* WorldSpriteOf(WorldSprite which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(which) : nullptr;
}

float DifficultyFactor() {
    // The difficulty minus one, so easy (2) gives a factor of 1 and hard (4) a factor of 3.
    return static_cast<float>((g_GameData ? g_GameData->GetDifficulty() : 0) - 1);
}

void PlaySound(WorldSound which) {
    if (g_ShootingWorld) g_ShootingWorld->Sound(which).Play(false, 0);
}

void PlayVoice(int slot) {
    if (!g_ShootingWorld) return;
    if (CSound* voice = g_ShootingWorld->Voice(slot)) voice->Play(false, 0);
}

}  // namespace

void CreateItem(ItemKind kind, float x, float y, float z) {
    switch (kind) {
        case ItemKind::kBonus:
            CBonusItem::Create(x, y, z);
            break;
        case ItemKind::kTuna:
            new CTunaItem(x, y, z);
            break;
        case ItemKind::kOption:
            new COptionItem(x, y, z);
            break;
        case ItemKind::kBomb:
            new CBombItem(x, y, z);
            break;
        case ItemKind::kLife:
            new C1UpItem(x, y, z);
            break;
    }
}

// ---- the common base ----

CItem::CItem(float x, float y, CSprite* sprite, float z) : CCollision(x, y, sprite, z) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    hitRects[0] = HitRect{-16, -16, 16, 16};
    hitRectCount = 1;
}

bool CItem::Modal() {
    return g_Main && g_Main->modal;
}

bool CItem::TimeStopped() {
    return g_Main && g_Main->timeStop > 0;
}

void CItem::Approach(const CCollision& player, float pull, float drift, bool driftAllowed) {
    const float dx = player.x - x, dy = player.y - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Also returns when the distance is NaN, so no division by zero or NaN reaches the velocity.
    if (!(d > 0.0f)) return;
    if (d < kPullRadius) {
        // Inside the radius the velocity is reset to the unit vector towards the player. An item
        // that then slips out keeps drifting in that direction.
        vx = dx / d;
        vy = dy / d;
        x += vx * pull;
        y += vy * pull;
    } else if (driftAllowed) {
        x += vx * drift;
        y += vy * drift;
    }
}

void CItem::Bounce() {
    if (bounces_ <= 0 || !g_ShootingWorld) return;
    const auto& r = g_ShootingWorld->screenRect;
    // An axis flips only while the item moves outward, so an item still outside after turning is
    // not flipped back on the next frame. Hitting a corner flips both axes and costs two bounces.
    if ((x < r.left && vx < 0) || (x >= r.right && vx > 0)) {
        vx = -vx;
        --bounces_;
    }
    if ((y < r.top && vy < 0) || (y >= r.bottom && vy > 0)) {
        vy = -vy;
        --bounces_;
    }
}

void CItem::DrawLight() const {
    CSprite* light = WorldSpriteOf(WorldSprite::kItemLight);
    if (!light) return;
    light->SetMotion(0);
    light->Draw3D(x, y + 4.0f, age, z, 0.6f, 0.8f, 0.8f, 0.0f, 0);
}

// ---- bonus items ----

int32_t CBonusItem::Value() {
    return g_GameData ? g_GameData->GetInt(gameblock::kBonusValue) : kMinValue;
}

void CBonusItem::SetValue(int32_t value) {
    if (g_GameData) g_GameData->SetInt(gameblock::kBonusValue, value);
}

int32_t CBonusItem::Points() {
    // Example: difficulty 3 and a value of 250 pay 2 x 250 = 500.
    return static_cast<int32_t>(DifficultyFactor() * static_cast<float>(Value()));
}

CBonusItem* CBonusItem::Create(float x, float y, float z) {
    // Above the live cap no item is made: its points are paid at once and the value rises as if it
    // had been collected.
    if (g_BonusItemCount >= kMaxLive) {
        AddWorldScore(Points());
        SetValue(std::min(Value() + 1, kMaxValue));
        return nullptr;
    }
    return new CBonusItem(x, y, z);
}

CBonusItem::CBonusItem(float x, float y, float z) : CItem(x, y, WorldSpriteOf(WorldSprite::kItemScoreUp), z) {
    ++g_BonusItemCount;
    // Without a player the item moves left; Update later multiplies this velocity by 6, which
    // gives 24 pixels a frame.
    vx = -4.0f;
    vy = 0.0f;
    if (const CCollision* player = Player()) {
        const float dx = player->x - x, dy = player->y - y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 0.0f) {
            vx = dx / d;
            vy = dy / d;
        }
    }
    // The item grows with the value: a value of 1000 draws it at twice its size, and from 2000 on
    // it stays at three times.
    drawScale = std::min(Value() * 0.001f + 1.0f, 3.0f);
}

CBonusItem::~CBonusItem() {
    --g_BonusItemCount;
}

void CBonusItem::Update() {
    // The age advances even while the game is paused, before the pause check.
    ++age;
    if (Modal()) return;
    if (const CCollision* player = Player()) {
        // The pull works also during a time stop; the drift does not.
        Approach(*player, 12.0f, 6.0f, !TimeStopped());
        if (HitTest(*player)) {
            const int32_t points = Points();
            AddWorldScore(points);
            ShowScorePopup(points, x, y - 48.0f, z);
            SetValue(std::min(Value() + 1, kMaxValue));
            PlaySound(WorldSound::kScoreUp);
            delete this;
            return;
        }
    } else {
        if (TimeStopped()) return;
        x += vx * 6.0f;
        y += vy * 6.0f;
    }
    if (IsOutside(128.0f)) {
        // A bonus that goes off screen resets the shared value, except one lost within its first
        // 30 frames.
        if (age > 30) SetValue(kMinValue);
        delete this;
    }
}

void CBonusItem::Draw() {
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x, y, age, z, 1.0f, drawScale, drawScale, 0.0f, 0);
}

// ---- special items ----

CSpecialItem::CSpecialItem(float x, float y, CSprite* sprite, float z) : CItem(x, y, sprite, z) {
    bounces_ = 6;
    vx = vy = 1.0f;
    if (g_ShootingWorld) {
        // Each axis independently gets a 50% chance of its sign flipping, so the item starts on
        // one of the four diagonals.
        if (g_ShootingWorld->NextRandom() % 100 < 50) vx = -1.0f;
        if (g_ShootingWorld->NextRandom() % 100 < 50) vy = -1.0f;
    }
}

void CSpecialItem::Update() {
    ++age;
    // A pause or a time stop freezes the whole item, both its pull and its drift.
    if (Modal() || TimeStopped()) return;
    Bounce();
    if (const CCollision* player = Player()) {
        Approach(*player, 16.0f, 2.0f, true);
        if (HitTest(*player)) {
            Collect();
            delete this;
            return;
        }
    } else {
        x += vx * 2.0f;
        y += vy * 2.0f;
    }
    if (IsOutside(16.0f)) delete this;
}

void CSpecialItem::Draw() {
    // The light is drawn only at effect modes above 1; DrawLarge always draws it.
    if (g_GlobalConfig && g_GlobalConfig->effectMode > 1) DrawLight();
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x, y, age, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

void CSpecialItem::DrawLarge() {
    DrawLight();
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x, y, age, z, 1.0f, 2.0f, 2.0f, 0.0f, 0);
}

void CSpecialItem::Pay(int32_t points, float px, float py, float pz) {
    AddWorldScore(points);
    ShowScorePopup(points, px, py, pz);
}

void CSpecialItem::Collect() {
    // A plain special item pays a fixed 3000, whatever the difficulty.
    Pay(3000, x, y - 48.0f, z);
    PlaySound(WorldSound::kScoreUp2);
}

CTunaItem::CTunaItem(float x, float y, float z)
    : CSpecialItem(x, y, WorldSpriteOf(WorldSprite::kItemTunakan), z) {}

void CTunaItem::Collect() {
    // Example: on hard (4) this pays 3 x 1500 = 4500.
    Pay(static_cast<int32_t>(DifficultyFactor() * 1500.0f), x, y - 48.0f, z);
    PlaySound(WorldSound::kScoreUp2);
}

namespace {

// A stock of at most 10: one more, or points once it is full.
void RaiseStock(int32_t stock, void (*set)(int32_t)) {
    // The pickup sound plays even when there is no player.
    PlaySound(WorldSound::kPlayerOption);
    CCollision* player = Player();
    if (!player) return;
    // A stock of 10 or more pays the difficulty factor times 5000 at the player's position instead
    // of growing.
    if (stock > 9) {
        PlayVoice(33);
        const int32_t points = static_cast<int32_t>(DifficultyFactor() * 5000.0f);
        AddWorldScore(points);
        ShowScorePopup(points, player->x, player->y, player->z);
    } else {
        set(stock + 1);
        PlayVoice(32);
    }
}

}  // namespace

CBombItem::CBombItem(float x, float y, float z)
    : CSpecialItem(x, y, g_ShootingWorld ? g_ShootingWorld->BombIcon() : nullptr, z) {}

void CBombItem::Collect() {
    IShootingPlayer* stock = PlayerStock();
    if (!stock) {
        PlaySound(WorldSound::kPlayerOption);
        return;
    }
    // The lambdas capture nothing, so they convert to the plain function pointer that RaiseStock
    // takes.
    RaiseStock(stock->Bombs(), [](int32_t n) {
        if (IShootingPlayer* p = PlayerStock()) p->SetBombs(n);
    });
}

C1UpItem::C1UpItem(float x, float y, float z)
    : CSpecialItem(x, y, g_ShootingWorld ? g_ShootingWorld->LifeIcon() : nullptr, z) {}

void C1UpItem::Collect() {
    // Without game data the lives count as 0, so collecting the item asks for 1 life.
    RaiseStock(g_GameData ? g_GameData->GetLives() : 0, [](int32_t n) {
        if (g_GameData) g_GameData->SetLives(n);
    });
}

// ---- option items ----

COptionItem::COptionItem(float x, float y, float z)
    : CItem(x, y, g_ShootingWorld ? g_ShootingWorld->OptionSprite() : nullptr, z) {
    motion = 1;
    // Starts moving up and to the left, and bounces up to 8 times, two more than a special item.
    vx = vy = -2.0f;
    bounces_ = 8;
    PlayCompanionVoice();
}

void COptionItem::PlayCompanionVoice() {
    // Picks one of the voice slots 20, 21 and 22 at random.
    if (g_ShootingWorld) PlayVoice(20 + static_cast<int>(g_ShootingWorld->NextRandom() % 3));
}

void COptionItem::Update() {
    ++age;
    if (Modal() || TimeStopped()) return;
    Bounce();
    if (const CCollision* player = Player()) {
        Approach(*player, 16.0f, 1.0f, true);
        if (HitTest(*player)) {
            if (IShootingPlayer* stock = PlayerStock()) stock->AddOption();
            PlaySound(WorldSound::kPlayerOption);
            delete this;
            return;
        }
    } else {
        x += vx;
        y += vy;
    }
    if (IsOutside(16.0f)) {
        delete this;
        return;
    }
    // Repeats the voice every 120 frames of age. An age that reaches a multiple of 120 during a
    // pause is skipped, since the early return comes first.
    if (age % 120 == 0) PlayCompanionVoice();
}

void COptionItem::Draw() {
    DrawLight();
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x, y, age, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

}  // namespace tolvimar
