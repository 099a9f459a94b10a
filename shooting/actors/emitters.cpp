/*
 * Runs the bullet emitters and the timetabled bullets they place. The base Update skips frozen
 * frames, resolves the owner handle to a live enemy and passes the owner's drawn position plus the
 * emitter's offset to the kind's Step. Each Step counts its own frames and deletes the emitter
 * when its pattern or lifetime is done. Create functions return null when no enemy has ever been
 * current or an argument would make Step divide by zero or call nothing. The star emitter hands
 * each outline point to a bullet function, and the placed bullets switch speed and direction on
 * their own counters before the shared bullet update runs.
 */
#include "shooting/actors/emitters.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/app/cmain.h"
#include "core/util/fastmath.h"
#include "shooting/actors/enemy.h"
#include "shooting/script_context.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Without g_Main nothing is frozen; while frozen, emitters and placed bullets do not advance their
// counters, so a pause delays the whole pattern instead of dropping part of it.
bool Frozen() {
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

CSprite* BulletSprite() {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kBullet) : nullptr;
}

// Grid 1: 35 x 8, three blank rows and BULLET in block letters.
constexpr char kGrid1[] =
    "                                   "
    "                                   "
    "                                   "
    "####  #   # #     #     ##### #####"
    "#   # #   # #     #     #       #  "
    "####  #   # #     #     ####    #  "
    "#   # #   # #     #     #       #  "
    "####  ##### ##### ##### #####   #  ";

// Grids 2 to 6: 30 x 21 each, one after the other. Grid 2 is a block figure of three by three
// solid blocks joined by corridors; grids 3 to 6 are letter pairs drawn with lines one cell wide
// (GO, UP, HI, WN).
constexpr char kGrids[] =
    // grid 2
    "                              "
    " ########  ########  ######## "
    " ########  ########  ######## "
    " ############################ "
    " ########  ########  ######## "
    " ########  ########  ######## "
    "    #         #         #     "
    "    #         #         #     "
    " ########  ########  ######## "
    " ########  ########  ######## "
    " ############################ "
    " ########  ########  ######## "
    " ########  ########  ######## "
    "    #         #         #     "
    "    #         #         #     "
    " ########  ########  ######## "
    " ########  ########  ######## "
    " ############################ "
    " ########  ########  ######## "
    " ########  ########  ######## "
    "                              "
    // grid 3
    "                              "
    "  ############  ############  "
    "  #             #          #  "
    "  #             #          #  "
    "  #             #          #  "
    "  #             #          #  "
    "  #             #          #  "
    "  #             #          #  "
    "  #             #          #  "
    "  #             #          #  "
    "  #    #######  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  ############  ############  "
    "                              "
    // grid 4
    "                              "
    "  #          #  ############  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  #          #  "
    "  #          #  ############  "
    "  #          #  #             "
    "  #          #  #             "
    "  #          #  #             "
    "  #          #  #             "
    "  #          #  #             "
    "  #          #  #             "
    "  #          #  #             "
    "  #          #  #             "
    "  ############  #             "
    "                              "
    // grid 5
    "                              "
    "  #          #  ############  "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  ############       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #       #        "
    "  #          #  ############  "
    "                              "
    // grid 6
    "                              "
    "  #          #  #          #  "
    "  #          #  ##         #  "
    "  #          #  ##         #  "
    "  #         #   # #        #  "
    "  #         #   # #        #  "
    "   #        #   #  #       #  "
    "   #        #   #   #      #  "
    "   #        #   #   #      #  "
    "   #   #    #   #    #     #  "
    "   #   #    #   #     #    #  "
    "   #  # #  #    #     #    #  "
    "   #  # #  #    #      #   #  "
    "   #  # #  #    #      #   #  "
    "   #  # #  #    #       #  #  "
    "    ##   # #    #        # #  "
    "    ##   ##     #        # #  "
    "    ##   ##     #         ##  "
    "    #     #     #         ##  "
    "    #     #     #          #  "
    "                              ";

constexpr int32_t kGrid1Width = 35, kGrid1Height = 8;
constexpr int32_t kGridWidth = 30, kGridHeight = 21;
// The +1 is the literal's terminating null; a row of the wrong length changes the size and stops
// the build.
static_assert(sizeof(kGrid1) == kGrid1Width * kGrid1Height + 1);
static_assert(sizeof(kGrids) == 5 * kGridWidth * kGridHeight + 1);

}  // namespace

// Grids 2 to 6 share one array, so grid n starts (n - 2) x 630 characters in (grid 4 at 1260). The
// empty grid has height and width 0, so a pattern shooter made from it fires nothing and deletes
// itself on its first step.
PatternGrid GetPatternGrid(int32_t number) {
    if (number == 1) return {kGrid1, kGrid1Width, kGrid1Height};
    if (number < 2 || number > 6) return {"", 0, 0};
    return {kGrids + (number - 2) * kGridWidth * kGridHeight, kGridWidth, kGridHeight};
}

// ---- the common frame rule ----

CBulletEmitter::CBulletEmitter(float ox, float oy) : owner(g_CurrentEnemy), offsetX(ox), offsetY(oy) {
    // Paired with the decrement in the destructor, so Alive counts emitters however they end.
    ++live_;
}

// True once any enemy has been current, because only a default handle compares equal to
// TaskHandle().
bool CBulletEmitter::CanTie() {
    return !(g_CurrentEnemy == TaskHandle());
}

void CBulletEmitter::Update() {
    // The freeze check comes before the owner check, so an emitter whose owner died during a
    // freeze is deleted only at the first unfrozen frame.
    if (Frozen()) return;
    const auto* enemy = owner.As<CEnemy>();
    if (!enemy) {
        // Nothing is touched after delete this; the function returns at once.
        delete this;
        return;
    }
    // The z offset is not added, so bullets land on the owner's own drawn plane.
    Step(enemy->DrawnX() + offsetX, enemy->DrawnY() + offsetY, enemy->DrawnZ());
}

// ---- two spirals ----

CBiDirectionalSpiralShooter* CBiDirectionalSpiralShooter::Create(float ox, float oy, float speed, float step1,
                                                                 float step2) {
    return CanTie() ? new CBiDirectionalSpiralShooter(ox, oy, speed, step1, step2) : nullptr;
}

CBiDirectionalSpiralShooter::CBiDirectionalSpiralShooter(float ox, float oy, float v, float step1,
                                                         float step2)
    : CBulletEmitter(ox, oy), step{step1, step2}, speed(v) {}

// Each volley fires `ways` bullets per spiral, evenly spaced in turns: with 4 ways, at phase + 0,
// 0.25, 0.5 and 0.75.
void CBiDirectionalSpiralShooter::Step(float x, float y, float z) {
    if (intervalCounter == 0) {
        for (int k = 0; k < 2; ++k) {
            for (int32_t i = 0; i < ways; ++i)
                CBullet2::Create(kBulletType, x, y, z,
                                 static_cast<float>(i) / static_cast<float>(ways) + phase[k], speed);
            phase[k] += step[k];
            // Subtracting the floor keeps the phase in [0, 1), so a negative step works too: -0.1
            // becomes 0.9.
            phase[k] -= std::floor(phase[k]);
        }
        ++volleys;
    }
    // Volleys fire when the counter is 0, which is on frames 0, 5, 10 and so on.
    intervalCounter = (intervalCounter + 1) % interval;
    // The count is checked after firing, so the emitter ends right after its 51st volley, on frame
    // 250.
    if (volleys > kLastVolley) delete this;
}

// ---- overtaking fans ----

COvertakingShooter* COvertakingShooter::SpawnOne(float ox, float oy) {
    return CanTie() ? new COvertakingShooter(ox, oy) : nullptr;
}

void COvertakingShooter::Spawn(int32_t count, float oy) {
    if (!CanTie()) return;
    for (int32_t i = 0; i < count; ++i)
        new COvertakingShooter(static_cast<float>(i + 1) * 2.0f / static_cast<float>(count + 1) - 1.0f, oy);
}

void COvertakingShooter::Step(float x, float y, float z) {
    // The aim is taken only once, so every fan goes where the player was at frame 0; without a
    // world it stays 0.
    if (frame == 0 && g_ShootingWorld) aim = g_ShootingWorld->GetPlayerDirection(x, y);
    const int32_t v = frame / interval;
    // Fan v fires on frame 4v while v < 10, so on frames 0 to 36, at speeds 5, 6, up to 14.
    if (v < fans && frame % interval == 0)
        FireBullet2Fan(perFan, x, y, z, aim + directionStep * static_cast<float>(v), spread,
                       baseSpeed + speedStep * static_cast<float>(v));
    // The emitter lives 241 steps: it is deleted when the counter goes past 240.
    if (++frame > lifetime) delete this;
}

// ---- character grids ----

CPatternShooter* CPatternShooter::Create(const PatternGrid& grid, float ox, float oy, float centre,
                                         float spread, float speed, int32_t interval) {
    // Zero or negative intervals are refused because Step divides by the interval and takes the
    // remainder.
    if (!CanTie() || interval <= 0) return nullptr;
    return new CPatternShooter(grid, ox, oy, centre, spread, speed, interval);
}

CPatternShooterVertical* CPatternShooterVertical::Create(const PatternGrid& grid, float ox, float oy,
                                                         float centre, float spread, float speed,
                                                         int32_t interval) {
    if (!CanTie() || interval <= 0) return nullptr;
    return new CPatternShooterVertical(grid, ox, oy, centre, spread, speed, interval);
}

CPatternShooter::CPatternShooter(const PatternGrid& g, float ox, float oy, float c, float s, float v,
                                 int32_t i)
    : CBulletEmitter(ox, oy), centre(c), spread(s), speed(v), interval(i), grid(g) {}

float CPatternShooter::DirectionOf(int32_t k, int32_t n) const {
    // A line of one cell would divide by zero, so it takes t = 0.5 and fires straight along the
    // centre. For width 30, k = 29 gives centre + spread / 2 and k = 0 gives centre - spread / 2.
    const float t = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.5f;
    return (t - 0.5f) * spread + centre;
}

void CPatternShooter::Step(float x, float y, float z) {
    if (frame % interval == 0) {
        // Frame 0 fires the bottom row and each later interval fires the row above it.
        const int32_t row = grid.height - 1 - frame / interval;
        if (row >= 0) {
            const char* cells = grid.cells + row * grid.width;
            for (int32_t c = 0; c < grid.width; ++c)
                if (cells[c] != ' ')
                    CBullet2::Create(kBulletType, x, y, z, DirectionOf(grid.width - 1 - c, grid.width),
                                     speed);
        }
    }
    // The emitter lasts height x interval steps, so after the top row it idles interval - 1 more
    // frames.
    if (++frame >= grid.height * interval) delete this;
}

void CPatternShooterVertical::Step(float x, float y, float z) {
    if (frame % interval == 0) {
        const int32_t column = frame / interval;
        if (column < grid.width) {
            for (int32_t j = 0; j < grid.height; ++j)
                if (grid.cells[j * grid.width + column] != ' ')
                    CBullet2::Create(kBulletType, x, y, z, DirectionOf(grid.height - 1 - j, grid.height),
                                     speed);
        }
    }
    if (++frame >= grid.width * interval) delete this;
}

// ---- one stored shot ----

CAnyShooter* CAnyShooter::Create(Function function, float ox, float oy) {
    // A null function is refused because Step would call it.
    return CanTie() && function ? new CAnyShooter(function, ox, oy) : nullptr;
}

CAnyShooter::CAnyShooter(Function f, float ox, float oy) : CBulletEmitter(ox, oy), function(f) {}

void CAnyShooter::Step(float x, float y, float z) {
    // Fires once on frame 0, then waits 21 steps in all before deleting itself.
    if (frame == 0) function(x, y, z);
    if (++frame > duration) delete this;
}

void FireAimedPlacedBullet(float x, float y, float z) {
    const float direction = g_ShootingWorld ? g_ShootingWorld->GetPlayerDirection(x, y) : 0.0f;
    // Without a world it aims at direction 0. The bullet stops on its frame 30 and flies on at
    // frame 120.
    CPlacedBullet::Create(4, x, y, z, direction, 8.0f, 30, 90);
}

// ---- stars ----

const float CStarPlacedShooter::kOutline[6][2] = {
    {0.0f, -1.0f}, {0.59f, 0.81f}, {-0.95f, -0.31f}, {0.95f, -0.31f}, {-0.59f, 0.81f}, {0.0f, -1.0f},
};

namespace {

// The direction from the star's centre to (x, y), turned by the emitter's offset.
float Outward(const CStarPlacedShooter& e, float x, float y) {
    // atan2 divided by 2π gives the angle in turns, between -0.5 and 0.5 before the offset. It is
    // taken from the centre stored in the current Step.
    return std::atan2(y - e.originY, x - e.originX) / kTwoPi + e.turnOffset;
}

// Frames from now until the star's bullets leave.
int32_t UntilRelease(const CStarPlacedShooter& e) {
    // With the default period 100 and wait 30, a point placed on frame 0 waits 130 frames and one
    // placed on frame 98 waits 32, so all leave on emitter frame 130.
    return e.wait - e.frame + e.period;
}

void PlaceBullet(CStarPlacedShooter& e, float x, float y, float z) {
    // stopAt 0 halts the bullet at its first update, and it stays at rest until the release.
    CPlacedBullet::Create(e.type, x, y, z, Outward(e, x, y), e.speed, 0, UntilRelease(e));
}

// Frames a burst bullet flies to cover one and a half star radii; 0 when that is no whole number of
// frames (no speed, or a flight beyond the counter's range).
int32_t BurstFrames(float size, float speed) {
    // For example, size 40 and speed 4 give 15 frames. The arithmetic is done in double so the
    // range test is exact. A negative, NaN (0 / 0) or infinite (speed 0) result fails the test and
    // gives 0.
    const double f = static_cast<double>(size) * 1.5 / static_cast<double>(speed);
    if (!(f >= 0.0 && f < static_cast<double>(std::numeric_limits<int32_t>::max()))) return 0;
    return static_cast<int32_t>(f);
}

void PlaceTwiceBullets(CStarPlacedShooter& e, float x, float y, float z) {
    const float outward = Outward(e, x, y);
    const int32_t burst = BurstFrames(e.size, e.speed);
    // The five bullets burst out at phase + 0, 0.2, 0.4, 0.6 and 0.8 turns, stop after `burst`
    // frames, wait `wait` frames, then all fly along the direction measured from where they were
    // placed.
    for (int i = 0; i < 5; ++i)
        CPlacedTwiceBullet::Create(e.type, x, y, z, e.phase + 0.2f * static_cast<float>(i), outward, e.speed,
                                   e.speed, UntilRelease(e), burst, e.wait);
}

constexpr float kPairScale = 1.5f;
constexpr float kPairPhase = 0.5f;

}  // namespace

CStarPlacedShooter* CStarPlacedShooter::Create(Function function, int32_t type, float ox, float oy,
                                               float size, float speed, float phase, float turnOffset,
                                               int32_t lifetime) {
    // Also refuses a null bullet function, since Step calls it without a check.
    if (!CanTie() || !function) return nullptr;
    return new CStarPlacedShooter(function, type, ox, oy, size, speed, phase, turnOffset, lifetime);
}

void CStarPlacedShooter::Spawn(int32_t type, float ox, float oy, float size, float speed) {
    Create(PlaceBullet, type, ox, oy, size, speed, 0.0f, kTurnOffset, kLifetime);
}

void CStarPlacedShooter::SpawnPair(int32_t type, float ox, float oy, float size, float speed) {
    Spawn(type, ox, oy, size, speed);
    Create(PlaceBullet, type, ox, oy, size * kPairScale, speed * kPairScale, kPairPhase, -kTurnOffset,
           kLifetime);
}

void CStarPlacedShooter::SpawnTwice(int32_t type, float ox, float oy, float size, float speed) {
    Create(PlaceTwiceBullets, type, ox, oy, size, speed, 0.0f, kTurnOffset, kTwiceLifetime);
}

void CStarPlacedShooter::SpawnTwicePair(int32_t type, float ox, float oy, float size, float speed) {
    SpawnTwice(type, ox, oy, size, speed);
    Create(PlaceTwiceBullets, type, ox, oy, size * kPairScale, speed * kPairScale, kPairPhase, -kTurnOffset,
           kTwiceLifetime);
}

CStarPlacedShooter::CStarPlacedShooter(Function f, int32_t t, float ox, float oy, float s, float v, float p,
                                       float turn, int32_t life)
    : CBulletEmitter(ox, oy),
      phase(p),
      size(s),
      lifetime(life),
      type(t),
      speed(v),
      turnOffset(turn),
      function(f) {
    // This is the only emitter that changes its kind and priority from the base defaults.
    kind = kTaskKind;
    SetPriority(kPriority);
}

void CStarPlacedShooter::Step(float x, float y, float z) {
    // The origin is stored before the bullet function is called because Outward reads it.
    originX = x;
    originY = y;
    originZ = z;
    const int32_t edgeFrames = period / 5;
    // With the default period 100, each edge takes 20 frames. A period below 5 gives edgeFrames 0,
    // so e is forced to 5 and nothing fires instead of dividing by zero.
    const int32_t e = edgeFrames > 0 ? frame / edgeFrames : 5;
    if (frame < period && e < 5 && interval > 0 && frame % interval == 0) {
        // For example, frame 30 gives edge 1 with t = 0.5, the point midway between (0.59, 0.81)
        // and (-0.95, -0.31), which is (-0.18, 0.25). With interval 2 that makes 10 points per
        // edge and 50 in all. The point is then turned by phase turns and scaled by size.
        const float t = static_cast<float>(frame % edgeFrames) / static_cast<float>(edgeFrames);
        const float a = kOutline[e][0] + (kOutline[e + 1][0] - kOutline[e][0]) * t;
        const float b = kOutline[e][1] + (kOutline[e + 1][1] - kOutline[e][1]) * t;
        const float c = FastCos(phase * kTwoPi), s = FastSin(phase * kTwoPi);
        function(*this, x + (a * c - b * s) * size, y + (b * c + a * s) * size, z);
    }
    // The test is for equality, so a lifetime of 0 or less never ends the emitter by its frame
    // count.
    if (++frame == lifetime) delete this;
}

// ---- bullets on a timetable ----

CPlacedBullet* CPlacedBullet::Create(int32_t type, float x, float y, float z, float direction, float speed,
                                     int32_t stopAt, int32_t pause) {
    const BulletParams p = BulletParams::Straight(type, x, y, z, direction, speed);
    // A bullet refused by the cap gives null, and the calling pattern simply goes on.
    if (Refuses(p)) return nullptr;
    return new CPlacedBullet(p, stopAt, pause);
}

CPlacedBullet::CPlacedBullet(const BulletParams& p, int32_t a, int32_t b)
    : CBullet2(BulletSprite(), p), stopAt(a), pause(b), savedSpeed(p.speed) {}

void CPlacedBullet::Update() {
    if (!Frozen()) {
        // The changes are made before CBullet2::Update for the same frame. With pause 0 both tests
        // match on one frame and the second wins, so the bullet never stops.
        if (counter == stopAt) speed = 0.0f;
        // The sum is taken in 64 bits so stopAt + pause cannot overflow.
        if (int64_t(counter) == int64_t(stopAt) + pause) speed = savedSpeed;
        ++counter;
    }
    CBullet2::Update();
}

CPlacedTwiceBullet* CPlacedTwiceBullet::Create(int32_t type, float x, float y, float z, float d1, float d2,
                                               float v1, float v2, int32_t a, int32_t b, int32_t c) {
    // The bullet is made at rest with direction and speed 0, so it stays where it was placed until
    // its frame a.
    const BulletParams p = BulletParams::Straight(type, x, y, z, 0.0f, 0.0f);
    if (Refuses(p)) return nullptr;
    auto* bullet = new CPlacedTwiceBullet(p);
    if (!bullet) return nullptr;
    bullet->direction1 = d1;
    bullet->direction2 = d2;
    bullet->speed1 = v1;
    bullet->speed2 = v2;
    bullet->a = a;
    bullet->b = b;
    bullet->c = c;
    return bullet;
}

CPlacedTwiceBullet::CPlacedTwiceBullet(const BulletParams& p)
    : CBullet2(BulletSprite(), p), direction1(0), direction2(0), speed1(0), speed2(0), a(0), b(0), c(0) {}

void CPlacedTwiceBullet::Update() {
    if (!Frozen()) {
        const int64_t n = counter;
        // If b is 0 (BurstFrames failed), frame a sets speed1 and the next test zeroes it again in
        // the same update. The bullet then stays put until frame a + c, when it leaves along
        // direction2.
        if (n == a) {
            direction = direction1;
            speed = speed1;
        }
        if (n == int64_t(a) + b) speed = 0.0f;
        // The thresholds are summed in 64 bits so a + b + c cannot overflow.
        if (n == int64_t(a) + b + c) {
            direction = direction2;
            speed = speed2;
        }
        ++counter;
    }
    CBullet2::Update();
}

}  // namespace tolvimar
