// A Lua stage played through the application's frames: keyboard and pad steer the player through
// the input layer, and a recorded stage played back repeats every frame of play, a death and the
// return included, whatever the live input and however many frames go undrawn; so does a fight of
// each player type with its real volleys and option units.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "core/util/random.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/input/input.h"
#include "platform/plat.h"
#include "platform/plat_test_display.h"
#include "shooting/actors/bombs.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/shots.h"
#include "shooting/actors/volleys.h"
#include "shooting/effects/effects.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/score.h"
#include "shooting/stage.h"
#include "tests/shooting_player/player_fixture.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using namespace playertest;
using tolvimar::CStage;

// Enemies fly in along the player's line from frame 100 on; the stage draws their heights from
// the world's generator.
constexpr const char* kStage = R"(
f = 0
function Mover(motion, x, y, z, param)
  StgEnemy_SetSprite(g_zako)
  StgEnemy_SetHitPoint(100000)
  while true do
    x = x - 4
    StgEnemy_SetPosition(x, y)
    coroutine.yield()
  end
end
function Stage3()
  Random_SetSeed("player replay")
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  StgPlayer_Create()
  while true do
    f = f + 1
    if f % 50 == 0 and f >= 100 then
      StgEnemy_Create("Mover", 0, 500, Random_Get(-20, 20), 0)
    end
    coroutine.yield()
  end
end
)";

// Counts the frames that were drawn.
class DrawCounter : public Task {
public:
    void Update() override {}
    void Draw() override { ++draws; }
    int draws = 0;
};

struct Hold {
    int key, from, to;
};
const std::vector<Hold> kRecordedInput = {
    {plat::key::Z, 95, 180},      {plat::key::Up, 100, 112},     {plat::key::Down, 120, 132},
    {plat::key::Right, 140, 170}, {plat::key::LShift, 150, 160}, {plat::key::Z, 200, 260},
    {plat::key::Left, 420, 440},  {plat::key::Z, 450, 480},
};
constexpr int kFrames = 560;

class StagePlay : public PlayerTest {
protected:
    using Hashes = std::map<int, uint64_t>;

    void Start(bool replay, const char* stage = kStage) {
        world_->Reseed();
        ASSERT_TRUE(Run(stage));
        Data().SetLives(3);
        Data().SetBombs(3);
        new CStage(3, replay);
    }
    // Kinds and places of every task, the hit points of enemies, the player's option units, the
    // run's lives and score and the world generator's next value. Visual effects are left out:
    // their jitter comes from CMain's generator, which a replay does not restart.
    uint64_t Hash() {
        uint64_t h = 1469598103934665603ULL;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
        auto mixPlace = [&mix](float x, float y) {
            mix(static_cast<uint64_t>(static_cast<int64_t>(x * 16.0f)));
            mix(static_cast<uint64_t>(static_cast<int64_t>(y * 16.0f)));
        };
        ForEachTask([&](Task* t) {
            if (dynamic_cast<DrawCounter*>(t) || dynamic_cast<CEffectTask*>(t)) return;
            // The pause menu, still closing after a pause, is no part of play.
            if (dynamic_cast<tolvimar::CGraphicDialog*>(t) || dynamic_cast<CSpriteButtonCtrl*>(t) ||
                dynamic_cast<CButton*>(t))
                return;
            mix(static_cast<uint64_t>(t->kind));
            if (auto* c = dynamic_cast<CCollision*>(t)) mixPlace(c->x, c->y);
            if (auto* e = dynamic_cast<CEnemy*>(t)) mix(static_cast<uint64_t>(e->hitPoints));
            if (auto* p = dynamic_cast<CPlayer*>(t)) {
                mix(static_cast<uint64_t>(p->optionCount));
                for (int i = 0; i < std::clamp(p->optionCount, 0, CPlayer::kMaxOptions); ++i) {
                    const OptionUnit& u = p->options[i];
                    mixPlace(u.x, u.y);
                    mix(static_cast<uint64_t>(static_cast<int64_t>(u.heat * 100.0f)));
                    mix(u.active);
                }
            }
        });
        mix(static_cast<uint64_t>(Data().GetLives()));
        mix(static_cast<uint64_t>(WorldScore()));
        CMt19937 probe = world_->random;
        mix(probe.Next());
        return h;
    }
    int64_t WorldScore() const {
        const auto* score = world_->score.As<CScore>();
        return score ? score->Score() : -1;
    }
    // Called after every frame of Play.
    virtual void Observe() {}
    void Play(Hashes& out, bool live, const std::vector<Hold>& holds = kRecordedInput, int frames = kFrames) {
        for (int frame = 0; frame < frames; ++frame) {
            if (live) {
                for (const Hold& hold : holds) {
                    if (frame == hold.from) plat::test::SetKey(hold.key, true);
                    if (frame == hold.to) plat::test::SetKey(hold.key, false);
                }
            } else if (frame % 3 == 2) {
                plat::SleepMs(80);  // a late frame: the next one goes undrawn
            }
            h.RunFrames(1);
            out[frame] = Hash();
            if (Data().GetLives() < 3) died = true;
            if (world_->player.As<CRevivalPlayer>()) returned = true;
            Observe();
        }
    }
    void End(const std::vector<Hold>& holds = kRecordedInput) {
        for (const Hold& hold : holds) plat::test::SetKey(hold.key, false);
        plat::test::SetKey(plat::key::Left, false);
        if (Task* s = FirstTaskOfKind(CStage::kTaskKind)) delete s;
        CStage::ClearStageTasks();
        h.RunFrames(2);
    }

    bool died = false, returned = false;
};

TEST_F(StagePlay, RecordedStagePlaysBackEveryFrameWithTheSamePlayer) {
    Hashes recorded, played;
    Start(false);
    Play(recorded, true);
    EXPECT_TRUE(died);
    EXPECT_TRUE(returned);
    EXPECT_GT(calls.shots, 10);
    End();
    M().input.replays[3].Finish();

    died = returned = false;
    Start(true);
    plat::test::SetKey(plat::key::Left, true);  // live input the playback must not see
    auto* counter = new DrawCounter;
    Play(played, false);
    EXPECT_LT(counter->draws, kFrames - 100);
    delete counter;
    End();
    EXPECT_TRUE(died);
    EXPECT_TRUE(returned);
    int compared = 0;
    for (const auto& [frame, hash] : recorded) {
        if (frame >= kFrames - 1) break;  // a closed recording keeps its last run one frame short
        ASSERT_EQ(played.at(frame), hash) << "frame " << frame;
        ++compared;
    }
    EXPECT_EQ(compared, kFrames - 1);
}

// Enemies that take a few hits fly in at heights drawn from the world's generator and aim
// bullets at the player.
constexpr const char* kFightStage = R"(
function Fighter(motion, x, y, z, param)
  StgEnemy_SetSprite(g_zako)
  StgEnemy_SetHitPoint(12)
  local t = 0
  while true do
    t = t + 1
    x = x - 3
    StgEnemy_SetPosition(x, y)
    if t % 20 == 0 then Bullet_Aiming(0, x, y, 0, 5) end
    coroutine.yield()
  end
end
function Stage3()
  Random_SetSeed("unit replay")
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  StgPlayer_Create()
  local f = 0
  while true do
    f = f + 1
    if f % 24 == 0 and f >= 80 then
      StgEnemy_Create("Fighter", 0, 480, Random_Get(-160, 160), 0)
    end
    coroutine.yield()
  end
end
)";
// A held charge with its charged volleys and formation, shots while moving, the rapid button.
const std::vector<Hold> kFightInput = {
    {plat::key::Z, 95, 260},      {plat::key::Up, 100, 115}, {plat::key::Down, 130, 160},
    {plat::key::Right, 170, 200}, {plat::key::Z, 280, 330},  {plat::key::LShift, 340, 370},
    {plat::key::Left, 350, 365},  {plat::key::Up, 380, 395},
};
constexpr int kFightFrames = 420;

// Each player type with the real volleys and option units installed: a recorded fight replays with
// the same state every frame, units, lasers and heat included, however many frames go undrawn.
class TypeReplay : public StagePlay, public testing::WithParamInterface<int> {
protected:
    TypeReplay() { InstallPlayerVolleys(); }
    void Observe() override {
        lasers += Count<CBeam6>();
        beams += Count<CBeam1>();
        unitShots += Count<COptionShot1>() + Count<CShot5option>();
        score = std::max(score, WorldScore());
        if (CPlayer* p = Current()) {
            for (int i = 0; i < p->optionCount; ++i) {
                const OptionUnit& u = p->options[i];
                if (u.active) unitsMoved = unitsMoved || u.x != p->x || u.y != p->y;
                maxHeat = std::max(maxHeat, u.heat);
            }
        }
    }
    int lasers = 0, beams = 0, unitShots = 0;
    int64_t score = 0;
    bool unitsMoved = false;
    float maxHeat = 0;
};

TEST_P(TypeReplay, RecordedFightReplaysEveryFrame) {
    const int type = GetParam();
    world_->playerType = type;
    world_->invincible = 1;
    Data().SetOptionLevel(type == 3 ? 1 : 2);
    Hashes recorded, played;
    Start(false, kFightStage);
    Play(recorded, true, kFightInput, kFightFrames);
    End(kFightInput);
    M().input.replays[3].Finish();
    // The fight did what it is here for.
    EXPECT_GT(score, 0);
    EXPECT_TRUE(unitsMoved);
    EXPECT_GT(unitShots, 0);
    EXPECT_EQ(lasers > 0, type == 2);
    EXPECT_EQ(beams > 0, type != 3);
    if (type == 3) {
        EXPECT_GT(maxHeat, 0.0f);
    }

    Start(true, kFightStage);
    plat::test::SetKey(plat::key::Right, true);  // live input the playback must not see
    auto* counter = new DrawCounter;
    Play(played, false, kFightInput, kFightFrames);
    EXPECT_LT(counter->draws, kFightFrames - 100);
    delete counter;
    plat::test::SetKey(plat::key::Right, false);
    End(kFightInput);
    for (const auto& [frame, hash] : recorded) {
        if (frame >= kFightFrames - 1) break;  // a closed recording keeps its last run one frame short
        ASSERT_EQ(played.at(frame), hash) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(EachType, TypeReplay, testing::Values(0, 1, 2, 3));

// A bomb's time stop with a 30-frame pause in its middle: the freeze keeps its length, and the
// replay, which sees no pause, has the recorded state in every frame of play (the time-stop
// counter included). The frames the recording spent paused are no frames of play: the pausing
// frame and the unpausing one make one frame between them.
TEST_F(StagePlay, PauseInsideABombsTimeStopReplaysEveryFrame) {
    InstallPlayerBombs();
    const std::vector<Hold> input = {
        {plat::key::Z, 95, 140},      {plat::key::Up, 100, 112}, {plat::key::X, 150, 152},  // the bomb
        {plat::key::P, 170, 171},                                                           // pause
        {plat::key::P, 200, 201},                                                           // unpause
        {plat::key::Right, 205, 230}, {plat::key::Z, 240, 300},
    };
    constexpr int kRecorded = 340;
    auto withTimeStop = [this] { return Hash() ^ (static_cast<uint64_t>(M().timeStop) << 56); };

    Start(false);
    Hashes recorded;
    int playFrame = 0, frozenFrames = 0, pausedFrames = 0;
    for (int frame = 0; frame < kRecorded; ++frame) {
        for (const Hold& hold : input) {
            if (frame == hold.from) plat::test::SetKey(hold.key, true);
            if (frame == hold.to) plat::test::SetKey(hold.key, false);
        }
        h.RunFrames(1);
        if (M().modal) {
            ++pausedFrames;
            continue;
        }
        if (M().timeStop > 0) ++frozenFrames;
        recorded[playFrame++] = withTimeStop();
    }
    EXPECT_EQ(calls.bombs, 0);  // the real bomb ran, not the stand-in
    EXPECT_EQ(pausedFrames, 30);
    // The freeze lasts its 60 frames of play however long the pause in it was.
    EXPECT_EQ(frozenFrames, tolvimar::CBomb1::kTimeStop - 1);
    End(input);
    M().input.replays[3].Finish();

    Start(true);
    Hashes played;
    for (int frame = 0; frame < playFrame; ++frame) {
        h.RunFrames(1);
        played[frame] = withTimeStop();
    }
    End(input);
    int compared = 0;
    for (const auto& [frame, hash] : recorded) {
        if (frame >= playFrame - 1) break;  // a closed recording keeps its last run one frame short
        ASSERT_EQ(played.at(frame), hash) << "frame " << frame;
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

TEST_F(StagePlay, PadAndKeyboardSteerThePlayer) {
    Start(false);
    h.RunFrames(95);
    CPlayer* p = Current();
    ASSERT_NE(dynamic_cast<CNormalPlayer*>(p), nullptr);
    const float x0 = p->x, y0 = p->y;
    plat::test::SetPadConnected(true);
    plat::test::SetPadDirections(plat::pad::Right | plat::pad::Down);
    plat::test::SetPadButton(1, true);  // the shot button
    h.RunFrames(10);
    EXPECT_GT(p->x, x0);
    EXPECT_GT(p->y, y0);
    EXPECT_GT(calls.shots, 0);
    plat::test::SetPadDirections(0);
    plat::test::SetPadButton(1, false);
    plat::test::SetPadConnected(false);
    const float x1 = p->x;
    plat::test::SetKey(plat::key::Left, true);
    h.RunFrames(10);
    plat::test::SetKey(plat::key::Left, false);
    EXPECT_LT(p->x, x1);
    End();
}

// The sample stage with every resource loaded, steered by the keyboard: the player flies in, the
// stage's enemies fire at it, and it grazes or loses a life, with no error box on the way.
class SampleStage : public stagetest::StageTest {};

TEST_F(SampleStage, PlayerFliesThroughTheSampleStageByKeyboard) {
    h.main().interpreterEnabled = 0;
    const size_t boxesBefore = h.Boxes().size();
    new CStage(1, false);
    bool normal = false, bullets = false;
    plat::test::SetKey(plat::key::Z, true);
    for (int frame = 0; frame < 900; ++frame) {
        const int phase = (frame / 40) % 4;
        plat::test::SetKey(plat::key::Up, phase == 0);
        plat::test::SetKey(plat::key::Down, phase == 2);
        h.RunFrames(1);
        if (world->player.As<CNormalPlayer>()) normal = true;
        if (FirstTaskOfKind(kEnemyBulletKind)) bullets = true;
    }
    for (int k : {plat::key::Z, plat::key::Up, plat::key::Down}) plat::test::SetKey(k, false);
    EXPECT_TRUE(normal);
    EXPECT_TRUE(bullets);
    EXPECT_GT(g_GameData->GetInt(gameblock::kGrazes) + g_GameData->GetInt(gameblock::kMisses), 0);
    EXPECT_EQ(h.Boxes().size(), boxesBefore) << (h.Boxes().empty() ? "" : h.Boxes().back());
    if (Task* s = FirstTaskOfKind(CStage::kTaskKind)) delete s;
    CStage::ClearStageTasks();
}

}  // namespace
