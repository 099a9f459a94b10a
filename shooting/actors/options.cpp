/*
 * Moves and draws the player's option units. Each frame the player's formation call (FormOptions,
 * or FormOptionsCharged at full charge) picks a target point per unit in use and calls Step, which
 * runs OptionUnit::MoveToward. MoveToward first lets a type-2 or type-3 unit fight inside its box,
 * then moves it. A type-3 unit builds heat from soaked bullets and is lost past kOptionHeatLimit.
 * Drawing reads only the heat, alpha and flash left behind by the update; DrawOptions draws units
 * in the same order the formation moves them.
 */
#include "shooting/actors/options.h"

#include <algorithm>
#include <numbers>

#include "core/task/task_cast.h"
#include "core/util/fastmath.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/actors/player.h"
#include "shooting/actors/shots.h"
#include "shooting/effects/player_effects.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr float kSlowSpeed = 2.0f;
constexpr float kSpreadSpeed = 3.0f;
constexpr float kFastSpeed = 8.0f;
constexpr float kCircleRadius = 128.0f;
constexpr float kCircleTurn = 0.05f;  // radians a frame
constexpr float kLockDistance = 128.0f;
// The fighting box of a unit around its position.
constexpr float kBoxLeft = 32.0f, kBoxRight = 64.0f, kBoxHalfHeight = 20.0f;
constexpr float kBumpAlpha = 4.0f;
constexpr int32_t kBumpFlash = 10;
constexpr float kAlphaFade = 0.01f;
constexpr float kCooling = 0.05f;
constexpr int32_t kBarLeft = 64, kBarUp = 48;

// The world's player type; 0 when no world exists.
int32_t Type() {
    return g_ShootingWorld ? g_ShootingWorld->playerType : 0;
}

CPlayer* WorldPlayer() {
    return g_ShootingWorld ? g_ShootingWorld->player.As<CPlayer>() : nullptr;
}

// Clamped so an out-of-range count never indexes past the options array.
int32_t UnitsInUse(const CPlayer& p) {
    return std::clamp(p.optionCount, 0, CPlayer::kMaxOptions);
}

// Height of unit i of n spread `spacing` apart around the player's line, 10 below it.
float Spread(const CPlayer& p, int32_t i, int32_t n, int32_t spacing) {
    // Units are centred on the player. With n=2 and spacing 100, the offset is 100/2*2-100/2 = 50,
    // so the units sit at p.y-50+10 = p.y-40 and p.y-50+100+10 = p.y+60.
    return p.y - static_cast<float>(spacing / 2 * n - spacing / 2) + static_cast<float>(spacing * i) + 10.0f;
}

// Type 3 stands in front of the player; the others behind it.
float NormalX(const CPlayer& p) {
    return Type() == 3 ? p.x + 100.0f : p.x - 100.0f;
}

void Step(OptionUnit& u, float tx, float ty, float speed) {
    // Every step marks the unit active again, after MoveToward has run.
    u.MoveToward(tx, ty, speed);
    u.active = 1;
}

// The first enemy (never a boss) a type-3 unit may lock onto.
CEnemy* LockCandidate() {
    CEnemy* found = nullptr;
    TaskCast<CEnemy> asEnemy;
    // The lambda still visits later enemies but ignores them once one is found, so the first
    // lockable one in task order wins.
    ForEachTaskOfKind(CEnemy::kTaskKind, [&found, &asEnemy](Task* t) {
        if (found) return;
        auto* e = asEnemy(t);
        if (e && Lockable(*e)) found = e;
    });
    return found;
}

// Type 3 while charged: 128 in front of the locked enemy, or (while it looks for one) the normal
// place; a newly found enemy is used from the next frame on.
void RamFormation(CPlayer& p, int32_t i, int32_t n) {
    OptionUnit& u = p.options[i];
    // The target is used only while the handle still resolves to a live body. The unit then sits
    // 128 to the left of where that body is drawn.
    if (const auto* t = u.target.As<CCollision>()) {
        Step(u, t->DrawnX() - kLockDistance, t->DrawnY(), kFastSpeed);
        return;
    }
    // The handle is cleared first, so a dead target never lingers when no new candidate is found.
    u.target = {};
    if (CEnemy* e = LockCandidate()) u.target = e->Handle();
    // On the frame a target is found, the unit still steps toward p.x+100, the same place NormalX
    // gives type 3.
    Step(u, p.x + 100.0f, Spread(p, i, n, 100), kFastSpeed);
}

// The rectangles of the body meet the box (only on the playing plane).
bool Meets(const CCollision* c, const HitRect& box) {
    // A null body never meets the box.
    return c && c->HitTestRect(box);
}

}  // namespace

void FormOptions(CPlayer& p) {
    const int32_t n = UnitsInUse(p);
    for (int32_t i = 0; i < n; ++i) Step(p.options[i], NormalX(p), Spread(p, i, n, 100), kSlowSpeed);
}

void FormOptionsCharged(CPlayer& p) {
    const int32_t n = UnitsInUse(p);
    const int32_t type = Type();
    for (int32_t i = 0; i < n; ++i) {
        OptionUnit& u = p.options[i];
        switch (type) {
            case 0:
                // Type 0 lines the units up in a row behind the player. For n=3 they sit at
                // p.x-300, p.x-200 and p.x-100, all 5 below the player.
                Step(u, p.x - 200.0f - static_cast<float>(50 * n - 50) + static_cast<float>(100 * i),
                     p.y + 5.0f, kSlowSpeed);
                break;
            case 1:
                Step(u, p.x - 100.0f, Spread(p, i, n, 300), kSpreadSpeed);
                break;
            case 2: {
                const CPlayer* current = WorldPlayer();
                // The angle grows 0.05 a frame, and unit i is offset by i half-turns, so two units
                // circle opposite each other. The world's current player's frame is preferred, and
                // p's own frame is used when the world has none.
                const float a = static_cast<float>((current ? current : &p)->frame) * kCircleTurn +
                                static_cast<float>(i) * std::numbers::pi_v<float>;
                Step(u, p.x + kCircleRadius * FastCos(a), p.y + kCircleRadius * FastSin(a), kFastSpeed);
                break;
            }
            case 3:
                RamFormation(p, i, n);
                break;
            default:
                Step(u, NormalX(p), Spread(p, i, n, 100), kSlowSpeed);
                break;
        }
    }
}

void OptionUnit::MoveToward(float tx, float ty, float speed) {
    // Alpha falls 0.01 a frame. From kBumpAlpha 4 that is 400 frames, and Draw caps it at 1, so
    // the bar shows fully for 300 frames and fades over the last 100.
    if (flash > 0) --flash;
    if (alpha > 0) alpha -= kAlphaFade;
    CShootingWorld* w = g_ShootingWorld;
    const int32_t type = Type();
    if ((type == 2 || type == 3) && active && w && !w->bombRunning && WorldPlayer()) {
        // The box reaches 32 behind and 64 ahead of the unit, and 20 above and below it.
        const HitRect box{static_cast<int32_t>(x - kBoxLeft), static_cast<int32_t>(y - kBoxHalfHeight),
                          static_cast<int32_t>(x + kBoxRight), static_cast<int32_t>(y + kBoxHalfHeight)};
        // Every bullet and enemy is tested each frame: each type is cast once.
        TaskCast<IClearableBullet> asBullet;
        TaskCast<CEnemy> asEnemy;
        TaskCast<CCollision> asBody;
        ForEachTask([&](Task* t) {
            if (t->kind == kEnemyBulletKind) {
                auto* bullet = asBullet(t);
                if (!bullet || !Meets(asBody(t), box)) return;
                if (type == 3) {
                    // Each soaked bullet adds 1 heat, against a cooling of 0.05 a frame. So the
                    // unit survives about 500 bullets, plus 1 for every 20 frames of cooling.
                    heat += 1.0f;
                    alpha = kBumpAlpha;
                    flash = kBumpFlash;
                }
                bullet->Destroy();
            } else if (type == 3 && (t->kind == CEnemy::kTaskKind || t->kind == kBossTaskKind)) {
                auto* enemy = asEnemy(t);
                if (!enemy || !Meets(asBody(t), box)) return;
                // Any enemy or boss touching the box loses 1 each frame it stays in contact.
                enemy->Damage(1);
                alpha = kBumpAlpha;
                flash = kBumpFlash;
            }
        });
        if (type == 3) {
            if (heat > kOptionHeatLimit) {
                // Losing the unit sets the world player's optionCount to 0.
                if (CPlayer* p = WorldPlayer()) p->optionCount = 0;
                new COptionDeadEffect(w->OptionSprite(), x, y, z);
                heat = 0;
                active = 0;
            }
            // Cooling also runs on the frame of an overheat, so heat ends that frame slightly
            // below zero.
            if (heat > 0) heat -= kCooling;
        }
    }
    const float dx = tx - x, dy = ty - y;
    const float d = FastSqrt(dx * dx + dy * dy);
    // Snapping when closer than one step avoids overshooting. Because speed is positive, it also
    // keeps d from being 0 in the division below.
    if (d < speed) {
        x = tx;
        y = ty;
    } else {
        x += dx / d * speed;
        y += dy / d * speed;
    }
}

int32_t OptionHeatBarWidth(float heat, int32_t fullWidth) {
    // At heat 0 the factor is 500*0.002 = 1, which gives the full width. At heat 250 with a width
    // of 128, the result is 64. Past the limit the result is negative and is clamped to 0.
    return std::max(0,
                    static_cast<int32_t>((kOptionHeatLimit - heat) * 0.002f * static_cast<float>(fullWidth)));
}

void OptionUnit::Draw() const {
    CShootingWorld* w = g_ShootingWorld;
    const CPlayer* p = WorldPlayer();
    if (!w || !p) return;
    const bool hot = Type() == 3;
    if (CSprite* s = w->OptionSprite()) {
        // For type 3, motion 3 shows while a bomb runs and motion 2 while a bump flash lasts;
        // otherwise motion 0 shows.
        s->SetMotion(hot && w->bombRunning ? 3 : hot && flash > 0 ? 2 : 0);
        s->Draw3D(x, y, p->frame, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    int sx = 0, sy = 0;
    // The heat bar belongs to type 3 only. It is shown only after a bump has raised alpha, and
    // only when the unit projects onto the screen.
    if (!hot || alpha <= 0 || !ProjectToScreen(x, y, z, &sx, &sy, nullptr)) return;
    const float a = std::min(1.0f, alpha);
    CSurface& frame = w->Picture(WorldPicture::kLifeBarFrame);
    // The bar's frame is placed 64 left of and 48 above the unit's projected point.
    const int left = sx - kBarLeft, top = sy - kBarUp;
    frame.Draw(static_cast<float>(left), static_cast<float>(top), a, 0);
    const int32_t width = OptionHeatBarWidth(heat, frame.width);
    if (width >= 1)
        w->Picture(WorldPicture::kLifeBarFill)
            .DrawRect(a, {left, top, left + width, top + frame.height}, {0, 0, width, frame.height}, 0);
}

void DrawOptions(CPlayer& p) {
    for (int32_t i = 0; i < UnitsInUse(p); ++i) p.options[i].Draw();
}

}  // namespace tolvimar
