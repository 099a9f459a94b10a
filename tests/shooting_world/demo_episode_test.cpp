// The demo's shooting episode as a player meets it: the demo's own data and scenario, started at
// the scene that hands over to the shooting game, both stages played through (keyboard in the
// first, pad in the second) and the result read back by the scenario. The first run is flown by a
// simple pilot that shoots at what is ahead and steps out of the way of bullets; its input is
// recorded frame by frame. Each stage ends by play: its tally comes once its waves (and the
// guardian, whose three bars drain phase by phase) are shot down. The recording played again gives the same
// state of play and the same picture every frame; played with late frames whose draws are skipped, the same
// state of play every frame and the same picture in every frame that is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/actors/collision.h"
#include "shooting/actors/emitters.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/player.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/message_window.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/test_support.h"

namespace {

// The story's page is turned with Z; the first stage is flown with the keyboard (its shot held),
// the second with the pad (its button 1 held) and the navigator's lines are read with Z as they
// finish. The first run plays until the scenario has read the result back, at most kMaxFrames.
constexpr int kStoryPage = 60, kKeyShotFrom = 110;
constexpr int kMaxFrames = 9000, kAfterEnd = 120;
constexpr int kLateEvery = 3;
// Under the sanitizers the episode is flown once, not replayed with late frames: the replay goes
// through the same code, and the draws it skips are skipped under them by the shooting stage's own
// replay and play tests (tests/shooting_stage, tests/shooting_player); the normal build compares it.
constexpr bool kReplayedLate = !vgtest::kSanitizerBuild;

// The input of one frame: the keys the game reads and the pad.
struct FrameInput {
    bool z = false, x = false, up = false, down = false;
    bool padShot = false, padBomb = false;
    uint32_t padDirections = 0;
    bool operator==(const FrameInput&) const = default;
};

// The pilot: holds the ship's x, chooses each frame between up, still and down the move whose
// path over the next frames keeps farthest from the enemy bullets and bodies (each flying on
// at its last step), preferring the one toward the enemy it shoots at while that one is safe,
// and bombs when no move is.
class Pilot {
public:
    FrameInput Decide(int frame) {
        FrameInput in;
        const int stage = g_GameData ? g_GameData->GetStage() : 0;
        if (stage >= 2) byPad_ = true;
        // A finished line of the navigator is read with one press.
        bool talking = false, lineDone = false, tally = false;
        ForEachTask([&](Task* t) {
            if (auto* text = dynamic_cast<tolvimar::CMessageText*>(t)) {
                talking = true;
                lineDone |= text->IsFullyShown();
            }
            tally |= dynamic_cast<tolvimar::CStageClear*>(t) != nullptr;
        });
        // The first stage's shot is let go once its tally shows.
        if (tally) shotDone_ = true;
        // A finished line of the navigator is read with a press of Z, the shot let go meanwhile;
        // between the stages Z is tapped now and then (the world map starts the next stage on a
        // press).
        const bool read = lineDone && frame % 30 == 0;
        const bool between = shotDone_ && !byPad_ && frame % 40 == 0;
        in.z = frame == kStoryPage || (!shotDone_ && frame >= kKeyShotFrom) || read || between;
        in.padShot = byPad_ && !talking;
        const bool byPad = byPad_;
        --bombWait_;

        tolvimar::CPlayer* player = nullptr;
        std::vector<Obstacle> obstacles;
        float targetY = 0, targetDistance = 1e9f;
        ForEachTask([&](Task* t) {
            if (auto* p = dynamic_cast<tolvimar::CNormalPlayer*>(t)) player = p;
        });
        if (!player) return in;
        const float px = player->x, py = player->y;
        ForEachTask([&](Task* t) {
            auto* c = dynamic_cast<tolvimar::CCollision*>(t);
            if (!c) return;
            if (t->kind == tolvimar::kEnemyBulletKind) {
                obstacles.push_back({c->x, c->y, c->x - c->prevX, c->y - c->prevY, kBulletReach});
            } else if (auto* e = dynamic_cast<tolvimar::CEnemy*>(t)) {
                obstacles.push_back({e->x, e->y, e->x - e->prevX, e->y - e->prevY, kBodyReach});
                const float ahead = e->x - px;
                if (ahead > 0 && ahead < targetDistance && std::fabs(e->y) < kLane) {
                    targetDistance = ahead;
                    targetY = e->y;
                }
            }
        });
        float clearance[3];
        for (int move = -1; move <= 1; ++move) clearance[move + 1] = Clearance(obstacles, px, py, move);
        int want = 0;
        if (targetDistance < 1e9f && std::fabs(targetY - py) > kStep) want = targetY > py ? 1 : -1;
        int move = want;
        if (clearance[want + 1] < kSafe) {
            for (int m = -1; m <= 1; ++m)
                if (clearance[m + 1] > clearance[move + 1]) move = m;
        }
        if (clearance[move + 1] < kDanger && bombWait_ <= 0 && player->bombs > 0) {
            (byPad ? in.padBomb : in.x) = true;
            bombWait_ = kBombWait;
        }
        if (byPad)
            in.padDirections = move < 0 ? plat::pad::Up : move > 0 ? plat::pad::Down : 0u;
        else
            (move < 0 ? in.up : in.down) = move != 0;
        return in;
    }

private:
    struct Obstacle {
        float x, y, vx, vy, reach;
    };
    static constexpr float kBulletReach = 14, kBodyReach = 44;
    static constexpr float kLane = 250;  // targets and moves stay within the field's height
    static constexpr float kStep = 3, kSafe = 24, kDanger = 6;
    static constexpr int kLook = 24, kBombWait = 90;

    // How near the obstacles come to the ship over the next frames if it moves that way, less
    // their reach.
    static float Clearance(const std::vector<Obstacle>& obstacles, float px, float py, int move) {
        float nearest = 1e9f;
        for (int t = 1; t <= kLook; ++t) {
            const float y = std::clamp(py + move * kStep * t, -kLane, kLane);
            for (const Obstacle& o : obstacles) {
                const float dx = o.x + o.vx * t - px, dy = o.y + o.vy * t - y;
                nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy) - o.reach);
            }
        }
        return nearest;
    }

    int bombWait_ = 0;
    bool byPad_ = false, shotDone_ = false;
};

void Apply(const FrameInput& in, const FrameInput& was) {
    const std::pair<int, bool FrameInput::*> keys[] = {{plat::key::Z, &FrameInput::z},
                                                       {plat::key::X, &FrameInput::x},
                                                       {plat::key::Up, &FrameInput::up},
                                                       {plat::key::Down, &FrameInput::down}};
    for (const auto& [key, field] : keys)
        if (in.*field != was.*field) plat::test::SetKey(key, in.*field);
    if (in.padShot != was.padShot) plat::test::SetPadButton(1, in.padShot);
    if (in.padBomb != was.padBomb) plat::test::SetPadButton(2, in.padBomb);
    if (in.padDirections != was.padDirections) plat::test::SetPadDirections(in.padDirections);
}
uint64_t Mix(uint64_t h, uint64_t v) {
    return (h ^ v) * 1099511628211ULL;
}
uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// What one run of the stream saw.
struct EpisodeRun {
    std::map<int, uint64_t> states;    // by frame: tasks' kinds and places, score, lives, world generator
    std::map<int, uint64_t> pictures;  // by frame, for the frames that were drawn: the presented pixels
    double cleared = -1, score = -1, sceneCleared = -1, sceneScore = -1;
    int64_t runScore = -1;
    int emitterFrames = 0;  // frames in which one of the guardian's bullet emitters ran
    std::vector<std::string> boxes;
    // Each STAGE CLEAR as it first shows: the stage, the enemies still alive then, and the enemies
    // so far shot down and gone out of the field.
    struct Clear {
        int stage, alive, destroyed, escaped;
    };
    std::vector<Clear> clears;
    // The guardian's gauge, by bar: its fullest level seen and its lowest after that.
    std::array<float, 3> barFullest{-1, -1, -1}, barLowest{-1, -1, -1};
    int frames = 0;
};

// Follows the enemies' bodies from frame to frame: one that goes past the view's left, top or
// bottom edge left the field; any other was shot down (also on its way in from the right, where
// the shots fly on) or fell with the enemy it rode on.
class EnemyWatch {
public:
    void Step() {
        std::vector<Seen> now;
        ForEachTask([&now](Task* t) {
            auto* e = dynamic_cast<tolvimar::CEnemy*>(t);
            if (e && t->kind != tolvimar::kEnemyBulletKind) now.push_back({t->Handle(), e->x, e->y});
        });
        for (const Seen& was : seen_) {
            if (std::any_of(now.begin(), now.end(), [&](const Seen& s) { return s.handle == was.handle; }))
                continue;
            (was.x < -512 || std::fabs(was.y) > 288 ? escaped : destroyed) += 1;
        }
        seen_ = std::move(now);
    }
    int Alive() const { return static_cast<int>(seen_.size()); }
    int destroyed = 0, escaped = 0;

private:
    struct Seen {
        TaskHandle handle;
        float x, y;
    };
    std::vector<Seen> seen_;
};

uint64_t StateHash(const CMain& m) {
    uint64_t h = 1469598103934665603ULL;
    h = Mix(h, static_cast<uint64_t>(m.frameCount));
    ForEachTask([&h](Task* t) {
        h = Mix(h, static_cast<uint64_t>(t->kind));
        if (auto* c = dynamic_cast<tolvimar::CCollision*>(t)) {
            h = Mix(h, Bits(c->x));
            h = Mix(h, Bits(c->y));
            h = Mix(h, Bits(c->z));
        }
    });
    if (g_GameData) {
        h = Mix(h, static_cast<uint64_t>(g_GameData->GetScore()));
        h = Mix(h, static_cast<uint64_t>(g_GameData->GetLives()));
    }
    if (g_ShootingWorld) {
        CMt19937 probe = g_ShootingWorld->random;
        h = Mix(h, probe.Next());
    }
    return h;
}

uint64_t PictureHash(int image) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(image);
    uint64_t h = 1469598103934665603ULL;
    if (!s) return h;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) h = Mix(h, s->pixels[y * s->stride + x]);
    return h;
}

// One run of the demo from its scene before the shooting game: flown by the pilot when `input` is
// empty (and its input recorded there), else played from it. lateEvery > 0: every that many
// frames the machine stalls for 80 ms, so the frame loop skips the draws it is behind by.
EpisodeRun Play(std::vector<FrameInput>& input, int lateEvery) {
    EpisodeRun run;
    {
        vgtest::AdvHarness h(1280, 720);
        if (!h.StartDemo("SHOOTING")) {
            ADD_FAILURE() << "the demo's scenario did not start";
            return run;
        }
        const bool record = input.empty();
        Pilot pilot;
        FrameInput held;
        h.beforeFrame = [&](int frame) {
            if (record) input.push_back(pilot.Decide(frame));
            const FrameInput& now = static_cast<size_t>(frame) < input.size() ? input[frame] : FrameInput{};
            Apply(now, held);
            held = now;
            if (lateEvery > 0 && frame % lateEvery == lateEvery - 1) plat::SleepMs(80);
        };
        EnemyWatch enemies;
        bool clearShown = false;
        int endedAt = -1;
        const int frames = record ? kMaxFrames : static_cast<int>(input.size());
        for (int frame = 0; frame < frames; ++frame) {
            if (h.RunFrames(1) != 1) break;
            run.frames = frame + 1;
            run.states[frame] = StateHash(h.main());
            bool emitting = false, clear = false;
            ForEachTask([&](Task* t) {
                emitting |= dynamic_cast<tolvimar::CBulletEmitter*>(t) != nullptr;
                clear |= dynamic_cast<tolvimar::CStageClear*>(t) != nullptr;
                if (auto* gauge = dynamic_cast<tolvimar::CBossLife*>(t)) {
                    for (size_t bar = 0; bar < 3; ++bar) {
                        const float v = gauge->value[bar];
                        if (v > run.barFullest[bar]) run.barFullest[bar] = v, run.barLowest[bar] = v;
                        run.barLowest[bar] = std::min(run.barLowest[bar], v);
                    }
                }
            });
            enemies.Step();
            if (clear && !clearShown)
                run.clears.push_back({g_GameData ? g_GameData->GetStage() : 0, enemies.Alive(),
                                      enemies.destroyed, enemies.escaped});
            clearShown = clear;
            run.emitterFrames += emitting;
            // A frame drawn is shown after the next frame's update; its pixels are those drawn now.
            if (plat::test::PresentLeftPending()) run.pictures[frame] = PictureHash(h.main().mainSurface);
            // The first run ends a little after the scenario has read the result back.
            if (record && endedAt < 0 && h.engine()->GetVariable("SKYCLEAR") != 0) endedAt = frame;
            if (record && endedAt >= 0 && frame >= endedAt + kAfterEnd) break;
        }
        if (record) input.resize(static_cast<size_t>(run.frames));
        CAdvScript* engine = h.engine();
        run.cleared = engine->GetVariable("_STGCLEAR");
        run.score = engine->GetVariable("_SCORE");
        run.sceneCleared = engine->GetVariable("SKYCLEAR");
        run.sceneScore = engine->GetVariable("SKYSCORE");
        run.runScore = g_GameData ? g_GameData->GetScore() : -1;
        run.boxes = h.Boxes();
        Apply(FrameInput{}, held);
        plat::Options.startLabel.clear();
        ShutdownTaskSystem();
        delete g_ShootingWorld;
    }
    return run;
}

TEST(DemoEpisode, BothStagesPlayThroughAndReplayTheSameWithSkippedDraws) {
    std::vector<FrameInput> input;
    const EpisodeRun first = Play(input, 0);
    // The game's font file lies beside a player's game definition, not in the source tree.
    for (const std::string& box : first.boxes)
        EXPECT_EQ(box, reinterpret_cast<const char*>(u8"フォント読込失敗"));
    // The scenario read the cleared episode and the run's score, and went on its winning branch.
    EXPECT_EQ(first.cleared, 2.0);
    EXPECT_EQ(first.sceneCleared, 1.0);
    EXPECT_GE(first.score, 7500.0) << "the guardian's three phases alone score 7500";
    EXPECT_EQ(first.sceneScore, first.score);
    EXPECT_EQ(first.score, static_cast<double>(first.runScore));
    EXPECT_GT(first.emitterFrames, 60) << "the guardian's emitters never ran";
    ASSERT_EQ(first.states.size(), input.size());
    // Each stage's STAGE CLEAR came after its last wave and (in the second) the guardian's fall:
    // nothing left alive, every enemy shot down, none let through.
    ASSERT_EQ(first.clears.size(), 2u);
    for (size_t i = 0; i < first.clears.size(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i + 1));
        EXPECT_EQ(first.clears[i].stage, static_cast<int>(i) + 1);
        EXPECT_EQ(first.clears[i].alive, 0);
        EXPECT_EQ(first.clears[i].escaped, 0);
    }
    EXPECT_GT(first.clears[0].destroyed, 10) << "the first stage's scouts, wings, carrier and snake";
    EXPECT_GT(first.clears[1].destroyed, first.clears[0].destroyed + 3) << "the second's scouts and guardian";
    // The guardian's three bars were each full and each drained, one phase a bar.
    for (size_t bar = 0; bar < 3; ++bar) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        EXPECT_GT(first.barFullest[bar], 0.0f);
        EXPECT_EQ(first.barLowest[bar], 0.0f);
    }
    // The pilot steered by the arrow keys in the first stage and by the d-pad in the second.
    const auto padFrom =
        std::find_if(input.begin(), input.end(), [](const FrameInput& in) { return in.padShot; });
    ASSERT_NE(padFrom, input.end());
    EXPECT_GT(std::count_if(input.begin(), padFrom, [](const FrameInput& in) { return in.up || in.down; }),
              100);
    EXPECT_GT(std::count_if(padFrom, input.end(), [](const FrameInput& in) { return in.padDirections != 0; }),
              100);

    if (!kReplayedLate) return;
    // Played again from the recorded input with late frames, whose draws are skipped: every frame's
    // state is the first run's (a replay that differs anywhere differs here too).
    const EpisodeRun late = Play(input, kLateEvery);
    EXPECT_EQ(late.score, first.score);
    EXPECT_EQ(late.cleared, 2.0);
    int lateDiffering = 0;
    for (const auto& [frame, state] : first.states)
        lateDiffering += late.states.count(frame) == 0 || late.states.at(frame) != state;
    EXPECT_EQ(lateDiffering, 0);

    // The frame loop may skip a draw whenever a frame runs late in real time (stage loads on a
    // slow machine too), so pictures are compared for the frames drawn in both runs.
    const auto compareDrawn = [&first](const EpisodeRun& other, int& drawnInBoth) {
        int differing = 0;
        drawnInBoth = 0;
        for (const auto& [frame, picture] : other.pictures) {
            const auto drawn = first.pictures.find(frame);
            if (drawn == first.pictures.end()) continue;
            ++drawnInBoth;
            differing += drawn->second != picture;
        }
        return differing;
    };
    int drawnInBoth = 0;
    // Late frames were not drawn; those drawn in both runs show the same picture.
    EXPECT_LT(late.pictures.size(), first.pictures.size() * 3 / 4);
    EXPECT_EQ(compareDrawn(late, drawnInBoth), 0);
    EXPECT_GT(drawnInBoth, first.frames / 4);
}

}  // namespace
