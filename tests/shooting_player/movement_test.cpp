// The player's flight: speeds by type, the input word's directions, the screen bounds, curse and
// full charge, fire intervals, the charge, the bomb's preconditions and option items.
#include <cmath>

#include "shooting/effects/player_effects.h"
#include "shooting/hud/score.h"
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;
using namespace inputbit;

// One over the square root of two: a diagonal step scales each axis by it, so the ship covers the
// same distance as on a straight step.
constexpr float kD = 0.70710678118654752f;

// One row of the table: the player's type, whether it is the EX player, the input word held for
// one frame, and the expected position after that frame, starting from the origin.
struct MoveCase {
    const char* what;
    int type;
    bool ex;
    uint32_t word;
    float dx, dy;
};

// The speeds by type are 4, 6, 5 and 3, and for EX 6, 8, 6 and 5. Left wins over right and up wins
// over down, so all four directions held resolve to left and up. A diagonal at speed 4 moves 4 ×
// 0.7071 ≈ 2.83 on each axis.
TEST_F(PlayerTest, InputWordMovesByTheTypesSpeed) {
    const MoveCase cases[] = {
        {"none", 0, false, 0, 0, 0},
        {"right", 0, false, kRight, 4, 0},
        {"left", 0, false, kLeft, -4, 0},
        {"down", 0, false, kDown, 0, 4},
        {"up", 0, false, kUp, 0, -4},
        {"left beats right", 0, false, kLeft | kRight, -4, 0},
        {"up beats down", 0, false, kUp | kDown, 0, -4},
        {"diagonal", 0, false, kRight | kDown, 4 * kD, 4 * kD},
        {"all four", 0, false, kUp | kDown | kLeft | kRight, -4 * kD, -4 * kD},
        {"type 1", 1, false, kRight, 6, 0},
        {"type 2", 2, false, kUp, 0, -5},
        {"type 3", 3, false, kLeft, -3, 0},
        {"EX type 0", 0, true, kRight, 6, 0},
        {"EX type 1", 1, true, kRight, 8, 0},
        {"EX type 2", 2, true, kDown, 0, 6},
        {"EX type 3", 3, true, kLeft | kUp, -5 * kD, -5 * kD},
        {"shot alone stays", 0, false, kDecide, 0, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        world_->playerType = c.type;
        // Each case makes a fresh player at the origin as the world's player. It is deleted after
        // the case, so the next step moves only that case's player.
        CNormalPlayer* p = Normal(0, 0, c.ex);
        Step(c.word);
        EXPECT_FLOAT_EQ(p->x, c.dx);
        EXPECT_FLOAT_EQ(p->y, c.dy);
        delete p;
    }
}

// The position is clamped to x in −512..512 and y in −352..352. From (510, −350), right and up
// moves 2.83 on each axis, to (512.83, −352.83), and the clamp pulls this back to the corner.
TEST_F(PlayerTest, PositionStaysInsideTheScreenRectangle) {
    CNormalPlayer* p = Normal(510, -350);
    Step(kRight | kUp);
    EXPECT_FLOAT_EQ(p->x, 512.0f);
    EXPECT_FLOAT_EQ(p->y, -352.0f);
    p->x = -511;
    p->y = 351;
    // The same clamp works at the opposite corner: (−511, 351) moved by −2.83 and +2.83 would
    // reach (−513.83, 353.83).
    Step(kLeft | kDown);
    EXPECT_FLOAT_EQ(p->x, -512.0f);
    EXPECT_FLOAT_EQ(p->y, 352.0f);
}

// A curse of 2 gives two frames at half speed, moving 2 px each (x is 2, then 4), while the curse
// counts down to 0. The third frame moves the full 4 px, to 8.
TEST_F(PlayerTest, CurseHalvesTheSpeedWhileItCountsDown) {
    CNormalPlayer* p = Normal();
    p->curse = 2;
    Step(kRight);
    EXPECT_FLOAT_EQ(p->x, 2.0f);
    Step(kRight);
    EXPECT_FLOAT_EQ(p->x, 4.0f);
    EXPECT_EQ(p->curse, 0);
    Step(kRight);
    EXPECT_FLOAT_EQ(p->x, 8.0f);
}

TEST_F(PlayerTest, FullChargeHalvesTheSpeedUnlessFeverRuns) {
    for (bool fever : {false, true}) {
        SCOPED_TRACE(fever ? "fever" : "no fever");
        world_->feverRunning = fever ? 1 : 0;
        CNormalPlayer* p = Normal();
        // After kChargeFrames − 1 held frames the charge is one frame short. The movement is
        // measured over the frame that fills it.
        Steps(CPlayer::kChargeFrames - 1, kDecide);
        const float before = p->x;
        Step(kDecide | kRight);  // the charge becomes full on this frame
        EXPECT_EQ(p->charge, CPlayer::kChargeFrames);
        EXPECT_FLOAT_EQ(p->x - before, fever ? 4.0f : 2.0f);
        EXPECT_EQ(p->ShownMotion(), CPlayer::kCharged);
        delete p;
    }
    world_->feverRunning = 0;
}

// The shot intervals by type are 5, 4, 8 and 4, and the volley interval is 4. While grazing, the
// shot intervals drop to 3, 3, 5 and 3, and the volley interval to 2. One step is enough for the
// player to set them.
TEST_F(PlayerTest, FireIntervalsFollowTypeAndGraze) {
    struct Case {
        int type;
        bool grazing;
        int shot, volley;
    } const cases[] = {{0, false, 5, 4}, {0, true, 3, 2}, {1, false, 4, 4}, {1, true, 3, 2},
                       {2, false, 8, 4}, {2, true, 5, 2}, {3, false, 4, 4}, {3, true, 3, 2}};
    for (const Case& c : cases) {
        // The trace label is the type times ten plus the graze flag, so 21 means type 2 while
        // grazing.
        SCOPED_TRACE(c.type * 10 + c.grazing);
        world_->playerType = c.type;
        CNormalPlayer* p = Normal();
        p->grazeTimer = c.grazing ? 3 : 0;
        Step();
        EXPECT_EQ(p->shotInterval, c.shot);
        EXPECT_EQ(p->volleyInterval, c.volley);
        delete p;
    }
}

// Type 0 without grazes fires every fifth frame while the button is held, and for the ten
// frames of linger after it is let go.
TEST_F(PlayerTest, VolleysFireOnThePhaseAndLingerAfterRelease) {
    Normal();
    Steps(10, kDecide);
    EXPECT_EQ(calls.shots, 2);  // frames 1 and 6
    EXPECT_EQ(calls.shotsWithOptions, 2);
    // With the button up, only two more shots come, on frames 11 and 16. The ten held frames are
    // too few to fill the charge, so no volley ever fires.
    Steps(20);
    EXPECT_EQ(calls.shots, 4);  // linger: frames 11 and 16
    EXPECT_EQ(calls.volleys, 0);
}

// Per this test, the flash comes on the 25th held frame (half the charge) and the glow on the
// 50th.
TEST_F(PlayerTest, ChargeFlashesAtHalfGlowsWhenFullAndEndsOnRelease) {
    CNormalPlayer* p = Normal();
    Steps(24, kDecide);
    EXPECT_FALSE(p->chargeFlash);
    Step(kDecide);
    EXPECT_TRUE(p->chargeFlash);
    Steps(24, kDecide);
    EXPECT_FALSE(p->chargeGlow);
    Step(kDecide);
    ASSERT_TRUE(p->chargeGlow);
    // The glow effect is drawn at priority 999.
    EXPECT_EQ(p->chargeGlow.Get()->GetPriority(), 999.0f);
    // The charged volley fires when its phase (counting from the first frame) comes round: on
    // frames 53 and 57.
    EXPECT_EQ(calls.volleys, 0);
    // The volleys fall on frames 1 + 4k. After frame 50, four more frames reach frame 54 and pass
    // frame 53; four more reach frame 58 and pass frame 57.
    Steps(4, kDecide);
    EXPECT_EQ(calls.volleys, 1);
    Steps(4, kDecide);
    EXPECT_EQ(calls.volleys, 2);
    EXPECT_GT(calls.chargedFormations, 0);
    // An empty input word lets go of the button.
    Step();
    EXPECT_FALSE(p->chargeGlow);
    EXPECT_FALSE(p->chargeFlash);
    EXPECT_EQ(p->charge, 0);
    EXPECT_EQ(calls.bursts, 1);
    // No CPlayerEffect task is left, so the flash and glow tasks themselves are gone, not only
    // their handles.
    EXPECT_EQ(Count<CPlayerEffect>(), 0);
}

TEST_F(PlayerTest, ReleasingTheChargeBurstsBeamsOfTypesZeroAndOneOnly) {
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        world_->playerType = type;
        // The burst counter is reset so that each type's count stands alone.
        calls.bursts = 0;
        CNormalPlayer* p = Normal();
        Steps(CPlayer::kChargeFrames, kDecide);
        ASSERT_TRUE(p->chargeGlow);
        Step();
        EXPECT_EQ(calls.bursts, type <= 1 ? 1 : 0);
        delete p;
    }
}

// Rapid fire clears the charge each frame, so the glow, the flash and the charged volleys never
// come. Type 0 still shoots every fifth frame: 80 frames give 16 shots.
TEST_F(PlayerTest, RapidShotFiresButNeverChargesAloneOrWithTheShotButton) {
    for (uint32_t word : {kRapid, kRapid | kDecide}) {
        SCOPED_TRACE(word);
        // The counters are reset so that the second input word starts from zero.
        calls = {};
        CNormalPlayer* p = Normal();
        Steps(80, word);
        EXPECT_EQ(p->charge, 1);  // reset each frame, then one frame of holding
        EXPECT_FALSE(p->chargeGlow);
        EXPECT_FALSE(p->chargeFlash);
        EXPECT_EQ(calls.volleys, 0);
        EXPECT_EQ(calls.shots, 16);
        delete p;
    }
}

TEST_F(PlayerTest, NoShotsWhileAnAdventureSequenceRuns) {
    Normal();
    world_->adventureRunning = 1;
    Steps(20, kDecide);
    EXPECT_EQ(calls.shots, 0);
    world_->adventureRunning = 0;
}

// Under the pause menu the ship stands still, its animation's frame too (the ship's glow pulsed on
// behind the menu, and after the resume the picture was not that of the run without the pause).
TEST_F(PlayerTest, ModalScreenStopsThePlayer) {
    // With a modal screen up, nothing moves on the given input: no movement, no animation frame,
    // no shot.
    CNormalPlayer* p = Normal();
    M().modal = 1;
    Steps(5, kRight | kDecide);
    EXPECT_FLOAT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->frame, 0);
    EXPECT_EQ(calls.shots, 0);
    M().modal = 0;
}

// One bomb row: the bomb stock, the input lock counter, the three world flags that block a bomb,
// and whether the bomb should start.
struct BombCase {
    const char* what;
    int32_t stock;
    int lock;
    bool running, stageClear, warning;
    bool starts;
};

TEST_F(PlayerTest, BombStartsOnlyWithStockAndNothingInTheWay) {
    const BombCase cases[] = {
        {"allowed", 2, 0, false, false, false, true},     {"no stock", 0, 0, false, false, false, false},
        {"input lock", 2, 5, false, false, false, false}, {"bomb running", 2, 0, true, false, false, false},
        {"stage clear", 2, 0, false, true, false, false}, {"boss warning", 2, 0, false, false, true, false},
    };
    for (const BombCase& c : cases) {
        SCOPED_TRACE(c.what);
        calls = {};
        // The used-bomb counter is reset so that each case ends at 0 or 1.
        Data().SetInt(gameblock::kBombsUsed, 0);
        world_->bombRunning = c.running;
        world_->stageClearRunning = c.stageClear;
        world_->warningShown = c.warning;
        CNormalPlayer* p = Normal(0, 0, false, c.stock);
        // The animation frame is set to 40. A started bomb resets it to 0, while an ordinary step
        // advances it to 41, so the two outcomes are easy to tell apart.
        p->frame = 40;
        M().input.lockCounter = c.lock;
        Step(kCancel);
        EXPECT_EQ(calls.bombs, c.starts ? 1 : 0);
        EXPECT_EQ(p->bombs, c.starts ? c.stock - 1 : c.stock);
        EXPECT_EQ(p->bombPicture, c.starts ? 1 : 0);
        EXPECT_EQ(Data().GetInt(gameblock::kBombsUsed), c.starts ? 1 : 0);
        EXPECT_EQ(p->frame, c.starts ? 0 : 41);
        delete p;
    }
    // The fixture's shared input lock and world flags are set back after the loop.
    M().input.lockCounter = 0;
    world_->bombRunning = world_->stageClearRunning = world_->warningShown = 0;
}

// With no startBomb seam, pressing the bomb button uses no stock and leaves the used-bomb counter
// at 0.
TEST_F(PlayerTest, BombWithoutABombInThisBuildKeepsTheStock) {
    g_PlayerSeams.startBomb = nullptr;
    CNormalPlayer* p = Normal(0, 0, false, 3);
    Steps(10, kCancel);
    EXPECT_EQ(p->bombs, 3);
    EXPECT_EQ(Data().GetInt(gameblock::kBombsUsed), 0);
}

// Six bombs show the six pictures; the sixth awards the character's medal (not in replays); the
// picture index stays at the last one.
TEST_F(PlayerTest, SixthBombOfALifeAwardsTheCharactersMedal) {
    for (bool replay : {true, false}) {
        SCOPED_TRACE(replay ? "replay" : "live");
        world_->playerType = 2;
        calls = {};
        M().input.CurrentStream().playback = replay;
        CNormalPlayer* p = Normal(0, 0, false, 7);
        for (int i = 0; i < 7; ++i) {
            // The startBomb seam sets bombRunning, which would block the next bomb. Each press is
            // also followed by a frame with nothing held.
            world_->bombRunning = 0;
            Step(kCancel);
            Step();
        }
        EXPECT_EQ(calls.bombs, 7);
        // Seven bombs are started, but the picture index stops at the last picture.
        EXPECT_EQ(p->bombPicture, CPlayer::kLastBombPicture);
        // The medal number is 25 plus the type, here 27.
        EXPECT_EQ(g_GlobalFlag->HasMedal(25 + 2), !replay);
        // Seen pictures are kept by file name in lower case, in the order registered.
        EXPECT_EQ(g_GlobalFlag->GetSeenPicture(5), replay ? "" : "qsra_bomb_06.png");
        // Only six pictures are registered, so index 6 stays empty even in the live run.
        EXPECT_EQ(g_GlobalFlag->GetSeenPicture(6), "");
        delete p;
        world_->bombRunning = 0;
    }
    M().input.CurrentStream().playback = false;
    // The picture name comes from the type and the picture index. Type 4 has no pictures and gives
    // an empty name.
    EXPECT_EQ(BombPictureName(0, 0), "player\\tolvimar\\TOLV_BOMB_01.png");
    EXPECT_EQ(BombPictureName(3, 5), "player\\darktolv\\BOMB_06.png");
    EXPECT_EQ(BombPictureName(4, 0), "");
}

// A unit is added below the limit, which is 2 units for types 0 to 2 and 1 for type 3. Once the
// limit is reached, the item gives (difficulty − 1) × 5000 points: difficulty 2 gives 5000, 3
// gives 10000 and 4 gives 15000.
TEST_F(PlayerTest, OptionItemAddsAUnitUntilFullThenGivesPointsByDifficulty) {
    struct Case {
        int difficulty, type;
        int32_t startUnits;
        int32_t units, bonus;
    } const cases[] = {{3, 0, 0, 1, 0},     {3, 0, 1, 2, 0},     {2, 0, 2, 2, 5000},
                       {3, 1, 2, 2, 10000}, {4, 2, 2, 2, 15000}, {3, 3, 1, 1, 10000}};
    // A score task is registered with the world so that the bonus points can be read back.
    auto* score =
        new CScore(&world_->Sprite(WorldSprite::kScoreDigits), &world_->Sprite(WorldSprite::kHiscoreDigits));
    world_->score = score->Handle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty * 100 + c.type * 10 + c.startUnits);
        Data().SetDifficulty(c.difficulty);
        Data().SetOptionLevel(c.startUnits);
        world_->playerType = c.type;
        const int64_t before = score->Score();
        CNormalPlayer* p = Normal();
        p->optionCount = c.startUnits;
        p->AddOption();
        EXPECT_EQ(p->optionCount, c.units);
        EXPECT_EQ(p->OptionLevel(), c.units);
        EXPECT_EQ(Data().GetOptionLevel(), c.units);
        EXPECT_EQ(score->Score() - before, c.bonus);
        delete p;
    }
    EXPECT_TRUE(g_GlobalFlag->HasMedal(1));
    // Only the first two cases were below the limit, so exactly two units were taken.
    EXPECT_EQ(Data().GetInt(gameblock::kOptionsTaken), 2);
}

// The camera heads for a quarter of the player's y at 1 px a frame. From y = 200 the target is 50:
// it reaches 10 after 10 frames and 50 by frame 50, then stays. With y set to 0 it moves back 5 px
// in 5 frames.
TEST_F(PlayerTest, CameraFollowsAQuarterOfTheHeightOnePixelAFrame) {
    CNormalPlayer* p = Normal(0, 200);
    Steps(10);
    EXPECT_FLOAT_EQ(world_->cameraY, 10.0f);
    // The application's camera value follows the world's.
    EXPECT_FLOAT_EQ(M().cameraY, 10.0f);
    Steps(60);
    EXPECT_FLOAT_EQ(world_->cameraY, 50.0f);  // y / 4 reached, no further
    p->y = 0;
    Steps(5);
    EXPECT_FLOAT_EQ(world_->cameraY, 45.0f);
    p->normalPlay = 0;  // the staff-roll player leaves the camera alone
    Steps(5);
    EXPECT_FLOAT_EQ(world_->cameraY, 45.0f);
}

// Moving right shows forward, left shows back, and up shows still. Still lasts through kIdleAfter
// further empty frames and turns idle on the next one. A graze shows grazing and resets the still
// count.
TEST_F(PlayerTest, ShownMotionFollowsMovementIdleAndGraze) {
    CNormalPlayer* p = Normal();
    Step(kRight);
    EXPECT_EQ(p->ShownMotion(), CPlayer::kForward);
    Step(kLeft);
    EXPECT_EQ(p->ShownMotion(), CPlayer::kBack);
    Step(kUp);
    EXPECT_EQ(p->ShownMotion(), CPlayer::kStill);
    Steps(CPlayer::kIdleAfter);
    EXPECT_EQ(p->ShownMotion(), CPlayer::kStill);
    Step();
    EXPECT_EQ(p->ShownMotion(), CPlayer::kIdle);
    p->grazeTimer = 3;
    Step();
    EXPECT_EQ(p->ShownMotion(), CPlayer::kGrazing);
    EXPECT_EQ(p->stillFrames, 0);
}

}  // namespace
