// The enemy base: its coroutine and the values it starts with, kills and their score, damage and
// the hit flash, the frame rules of the damage motion and facing, movement, culling and freezing.
#include <cmath>

#include "media/sound/sound_objects.h"
#include "media/sprite.h"
#include "platform/audio/audio.h"
#include "tests/shooting_actors/actor_fixture.h"
#include "tests/support/audio_encode.h"

namespace {

using actortest::ActorWorld;
using tolvimar::CEnemy;

class Enemy : public ActorWorld {};

TEST_F(Enemy, ConstructionValues) {
    auto* e = new CEnemy(nullptr, 7, 1, 2, 1024, 0.25f);
    EXPECT_EQ(e->kind, 22);
    EXPECT_EQ(e->GetPriority(), 1002.0f);
    EXPECT_EQ(e->hitPoints, 1000);
    EXPECT_EQ(e->scoreValue, 500);
    EXPECT_EQ(e->dropType, 1);
    EXPECT_EQ(e->margin, 16);
    EXPECT_EQ(e->explosionSize, 1.0f);
    EXPECT_EQ(e->deathVoice, -1);
    EXPECT_EQ(e->deathSound, -1);
    EXPECT_EQ(e->deathMotion, -1);
    EXPECT_EQ(e->damageMotion, -1);
    EXPECT_EQ(e->facing, 1);
    EXPECT_EQ(e->visible, 1);
    EXPECT_EQ(e->alpha, 1.0f);
    EXPECT_EQ(e->motion, 7);
    EXPECT_EQ(e->direction, 0.25f);
    EXPECT_EQ(e->hitRects[0].left, -8);
    EXPECT_EQ(e->hitRectCount, 1);
    EXPECT_EQ(e->GetParentStatus(), 0);
}

// The five start values arrive at the first resume, which comes with the first update and not
// with SetScript; a script that returns ends the enemy quietly, and so does a missing function.
TEST_F(Enemy, CoroutineStartsWithFiveValuesAndItsEndDeletesTheEnemy) {
    ASSERT_TRUE(Run("function mover(m, x, y, z, p) got = {m, x, y, z, p} coroutine.yield() end\n"
                    "function quick() end"));
    auto* e = new CEnemy(nullptr, 3, 10.5f, -20, 1024, 0.75f);
    e->SetScript("mover");
    EXPECT_EQ(Global("got"), 0.0);  // not run yet
    Frame();
    ASSERT_TRUE(Run("g1, g2, g3, g4, g5 = got[1], got[2], got[3], got[4], got[5]"));
    EXPECT_EQ(Global("g1"), 3);
    EXPECT_EQ(Global("g2"), 10.5);
    EXPECT_EQ(Global("g3"), -20);
    EXPECT_EQ(Global("g4"), 1024);
    EXPECT_EQ(Global("g5"), 0.75);
    EXPECT_EQ(g_CurrentEnemy.Get(), e);
    EXPECT_EQ(Enemies(), 1);
    Frame();  // the function returns
    EXPECT_EQ(Enemies(), 0);

    (new CEnemy(nullptr, 0, 0, 0, 1024, 0))->SetScript("quick");
    (new CEnemy(nullptr, 0, 0, 0, 1024, 0))->SetScript("no_such_function");
    Frame();
    EXPECT_EQ(Enemies(), 0);
    EXPECT_TRUE(Crashes().empty());
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 0);
}

// Kill: points = trunc(score x m), m = combo x 0.02 in EX mode with a combo display, else 1.
TEST_F(Enemy, KillScoreTable) {
    struct Case {
        int ex;
        bool hasCombo;
        int combo;
        int32_t score;
        int64_t points;
        int combosAdded;
    } cases[] = {
        {0, true, 100, 500, 500, 0},  {1, true, 100, 500, 1000, 1}, {1, true, 0, 500, 0, 1},
        {1, false, 100, 500, 500, 1}, {1, true, 3, 333, 19, 1},     {0, false, 0, 2147483647, 2147483647, 0},
    };
    for (const Case& c : cases) {
        record = {};
        KillTasksOfKind(tolvimar::CEffectTask::kTaskKind);
        KillTasksOfKind(tolvimar::CItem::kTaskKind);
        data_->SetExMode(c.ex);
        record.hasCombo = c.hasCombo;
        record.comboCount = c.combo;
        auto* e = new CEnemy(nullptr, 0, 5, 6, 1024, 0);
        e->scoreValue = c.score;
        e->offsetX = 100;  // the explosion is where the enemy is shown
        const int64_t before = Score();
        const int32_t popups = tolvimar::g_AddScoreCount;
        e->Damage(1000);
        EXPECT_EQ(Score() - before, c.points) << c.ex << " " << c.combo;
        EXPECT_EQ(tolvimar::g_AddScoreCount, popups + 1);  // the figure shows 0 points too
        EXPECT_EQ(record.combos, c.combosAdded);
        ASSERT_EQ(Crashes().size(), 1u);
        EXPECT_EQ(Crashes()[0]->x, 105);
        EXPECT_EQ(Items(), 1);  // the bonus item
        EXPECT_EQ(Enemies(), 0);
    }
}

// A kill replays the death voice and plays the death sound from its start, the sound at most once
// in four frames however many enemies die together.
TEST_F(Enemy, KillPlaysTheDeathVoiceAndTheDeathSoundOnceInFourFrames) {
    const auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(44100, 1000));
    h.WriteDataFile("se\\boom.wav", std::string(wav.begin(), wav.end()));
    const auto ogg = audiotest::EncodeVorbisTone(1, 44100, 44100, 440.0, 0.25);
    h.WriteDataFile("voice\\ogg\\cry.ogg", std::string(ogg.begin(), ogg.end()));
    plat::InvalidatePathCache();
    ASSERT_TRUE(Run("se = SE_Load('se\\\\boom.wav') voice = Voice_Load('voice\\\\ogg\\\\cry.ogg')"));
    CSoundObjects& sounds = *MainSounds();
    CSE* se = sounds.seHandler.Get(static_cast<int>(Global("se")));
    CVoice* voice = sounds.voiceHandler.Get(static_cast<int>(Global("voice")));
    ASSERT_NE(se, nullptr);
    ASSERT_NE(voice, nullptr);
    auto killOne = [&] {
        auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
        e->deathSound = static_cast<int32_t>(Global("se"));
        e->deathVoice = static_cast<int32_t>(Global("voice"));
        e->Damage(1000);
    };
    std::vector<int16_t> out(200);
    EXPECT_FALSE(voice->IsPlaying());
    std::vector<int64_t> positions;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 0 || frame == 1 || frame == 4) killOne();
        if (frame == 0) {
            EXPECT_TRUE(voice->IsPlaying());
        }
        plat::AudioPull(out.data(), 100);
        positions.push_back(plat::SoundGetPosition(se->handle));
        UpdateAllSounds();
    }
    EXPECT_EQ(positions, (std::vector<int64_t>{100, 200, 300, 400, 100, 200}));
}

TEST_F(Enemy, DamageKnocksBackUntilTheKillWhichComesOnce) {
    auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    e->knockBackX = 3;
    e->knockBackY = -1;
    e->hitPoints = 20;
    e->Damage(10);
    EXPECT_EQ(e->x, 3);
    EXPECT_EQ(e->y, -1);
    EXPECT_EQ(e->hitFlash, 1);
    e->hitPoints = 0;  // already spent: nothing happens
    e->Damage(10);
    EXPECT_EQ(e->hitPoints, 0);
    EXPECT_EQ(Score(), 0);
    e->hitPoints = 10;
    e->deathMotion = 4;
    e->explosionSize = 2;
    e->Damage(10);  // the killing hit: no knock-back, corpse and big explosion
    EXPECT_EQ(Score(), 500);
    EXPECT_EQ(Corpses(), 1);
    ASSERT_EQ(Crashes().size(), 1u);
    EXPECT_EQ(Crashes()[0]->x, 3);
    EXPECT_EQ(Crashes()[0]->scaleX, 2);
    EXPECT_EQ(Items(), 1);

    auto* v = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    v->deathMotion = 4;
    v->Vanish();
    EXPECT_EQ(Crashes().size(), 2u);
    EXPECT_EQ(Items(), 1);  // no drop
    EXPECT_EQ(Score(), 500);
    EXPECT_EQ(Corpses(), 1);
}

// Hits every frame show the additive overlay every other frame; the damage motion runs 8 frames
// from the first hit and a hit during it does not restart it. An enemy that is not shown keeps
// its flash and never raises the hit flag.
TEST_F(Enemy, HitFlashOverlayAndDamageMotion) {
    CSprite sprite;
    auto* e = new CEnemy(&sprite, 2, 0, 0, 1024, 0);
    e->damageMotion = 9;
    std::vector<int> overlay, shown;
    for (int i = 0; i < 4; ++i) {
        e->Damage(1);
        Frame();
        overlay.push_back(e->flashDrawn);
        shown.push_back(e->ShownMotion());
    }
    EXPECT_EQ(overlay, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(shown, (std::vector<int>{9, 9, 9, 9}));
    EXPECT_EQ(e->hitFlag, 1);
    // Started by the first hit at 8; three hits later it has counted down three frames.
    EXPECT_EQ(e->damageMotionTimer, 5);
    Frames(4);
    EXPECT_EQ(e->ShownMotion(), 9);
    Frame();
    EXPECT_EQ(e->damageMotionTimer, 0);
    EXPECT_EQ(e->ShownMotion(), 2);

    e->hitFlag = 0;
    e->visible = 0;
    e->Damage(1);
    Frames(3);
    EXPECT_EQ(e->hitFlag, 0);
    EXPECT_EQ(e->hitFlash, 1);
    e->visible = 1;
    Frame();
    EXPECT_EQ(e->hitFlag, 1);
    EXPECT_EQ(e->hitFlash, 0);
    e->sprite = nullptr;
}

TEST_F(Enemy, MoveAngleAndFacingFollowTheMovement) {
    CSprite sprite;
    struct Case {
        float vx, vy;
        bool autoLR;
        float angle;
        int facing;
    } cases[] = {
        {0, 2, false, 1.25f, 1},  {2, 0, false, 1.5f, 1}, {-2, 0, false, 1.0f, 1},
        {0, 2, true, 2.0f, 1},    {0.5f, 0, true, 2.0f, 1},  {1, 0, true, 2.0f, -1},
        {-1.5f, 0, true, 2.0f, 1}, {0, 0, false, 0.0f, 1},
    };
    for (const Case& c : cases) {
        auto* e = new CEnemy(&sprite, 0, 0, 0, 1024, 0);
        e->moveAngle = 1;
        e->autoLeftRight = c.autoLR;
        e->vx = c.vx;
        e->vy = c.vy;
        Frame();
        EXPECT_FLOAT_EQ(e->angle, c.angle) << c.vx << "," << c.vy;
        EXPECT_EQ(e->facing, c.facing) << c.vx << "," << c.vy;
        e->sprite = nullptr;
        delete e;
    }
}

TEST_F(Enemy, MovesByVelocityAndScrollAndIsCulledPastItsMargin) {
    auto* e = new CEnemy(nullptr, 0, 510, 0, 1024, 0);
    e->vx = 2;
    e->vz = 5;  // not applied
    Frame();
    EXPECT_EQ(e->x, 512);
    EXPECT_EQ(e->z, 1024);
    EXPECT_EQ(e->frame, 1);
    e->attachToStage = 1;  // the scroll is (-3, 0, 0)
    Frame();
    EXPECT_EQ(e->x, 511);
    EXPECT_EQ(e->prevX, 512);
    e->attachToStage = 0;
    e->x = 528;
    Frame();  // at 530: beyond 512 + 16
    EXPECT_EQ(Enemies(), 0);

    auto* kept = new CEnemy(nullptr, 0, 2000, 0, 1024, 0);
    kept->checkOutside = false;
    auto* big = new CEnemy(nullptr, 0, 700, 0, 1024, 0);
    big->margin = 256;
    Frame();
    EXPECT_EQ(Enemies(), 2);
    EXPECT_TRUE(Crashes().empty());
}

// A modal screen or a time stop holds every enemy still, coroutine included.
TEST_F(Enemy, ModalScreenAndTimeStopFreezeIt) {
    ASSERT_TRUE(Run("steps = 0 function counter() while true do steps = steps + 1 coroutine.yield() end end"));
    auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    e->vx = 1;
    e->SetScript("counter");
    h.main().timeStop = 3;
    Frame();
    h.main().timeStop = 0;
    h.main().modal = 1;
    Frame();
    h.main().modal = 0;
    EXPECT_EQ(e->x, 0);
    EXPECT_EQ(Global("steps"), 0);
    Frame();
    EXPECT_EQ(e->x, 1);
    EXPECT_EQ(Global("steps"), 1);
}

// A script that deletes its own enemy (through another enemy's kill here) ends the update at
// once; the coroutine is freed after its resume.
TEST_F(Enemy, ScriptDeletingItsOwnEnemy) {
    ASSERT_TRUE(Run("function suicide() victim_kill() coroutine.yield() end"));
    static CEnemy* victim = nullptr;
    world_->Lua()->Register(
        [](lua_State*) -> int {
            victim->Damage(5000);
            return 0;
        },
        "victim_kill");
    victim = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    victim->SetScript("suicide");
    Frame();
    EXPECT_EQ(Enemies(), 0);
    EXPECT_EQ(Score(), 500);
    EXPECT_FALSE(g_CurrentEnemy);
}

}  // namespace
