// The demo's shooting episode as a player meets it: the demo's own data and scenario, started at
// the scene that hands over to the shooting game, one input stream playing both stages (keyboard
// in the first, pad in the second), and the result read back by the scenario. The same stream
// played again gives the same state of play and the same picture every frame; played with late
// frames whose draws are skipped, the same state of play every frame and the same picture in
// every frame that is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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
#include "shooting/world.h"
#include "tests/support/adv_harness.h"

namespace {

// Held from frame `from` until frame `to` (excluded); pad > 0 is a pad button, pad < 0 d-pad down.
struct Hold {
    int key, pad, from, to;
};
constexpr int kPadDown = -1;
// The story's page (Z), stage 1 shot through by keyboard, the navigator's two lines (Z), then the
// guardian met by pad: down on the d-pad, the shot on button 1.
const Hold kStream[] = {
    {plat::key::Z, 0, 60, 62},  {plat::key::Z, 0, 110, 640}, {plat::key::Z, 0, 700, 702},
    {plat::key::Z, 0, 730, 732}, {0, kPadDown, 770, 800},      {0, 1, 760, 1500},
};
constexpr int kFrames = 1500;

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

// One run of the demo from its scene before the shooting game. lateEvery > 0: every that many
// frames the machine stalls for 80 ms, so the frame loop skips that frame's draw.
EpisodeRun Play(int lateEvery) {
    EpisodeRun run;
    {
        vgtest::AdvHarness h(1280, 720);
        if (!h.StartDemo("SHOOTING")) {
            ADD_FAILURE() << "the demo's scenario did not start";
            return run;
        }
        h.beforeFrame = [lateEvery](int frame) {
            for (const Hold& hold : kStream) {
                if (frame != hold.from && frame != hold.to) continue;
                const bool down = frame == hold.from;
                if (hold.key) plat::test::SetKey(hold.key, down);
                if (hold.pad > 0) plat::test::SetPadButton(hold.pad, down);
                if (hold.pad == kPadDown) plat::test::SetPadDirections(down ? plat::pad::Down : 0u);
            }
            if (lateEvery > 0 && frame % lateEvery == lateEvery - 1) plat::SleepMs(80);
        };
        for (int frame = 0; frame < kFrames; ++frame) {
            const int presents = plat::PresentCount();
            if (h.RunFrames(1) != 1) break;
            run.states[frame] = StateHash(h.main());
            bool emitting = false;
            ForEachTask([&emitting](Task* t) { emitting |= dynamic_cast<tolvimar::CBulletEmitter*>(t) != nullptr; });
            run.emitterFrames += emitting;
            if (plat::PresentCount() != presents) run.pictures[frame] = PictureHash(h.main().mainSurface);
        }
        CAdvScript* engine = h.engine();
        run.cleared = engine->GetVariable("_STGCLEAR");
        run.score = engine->GetVariable("_SCORE");
        run.sceneCleared = engine->GetVariable("SKYCLEAR");
        run.sceneScore = engine->GetVariable("SKYSCORE");
        run.runScore = g_GameData ? g_GameData->GetScore() : -1;
        run.boxes = h.Boxes();
        plat::Options.startLabel.clear();
        ShutdownTaskSystem();
        delete g_ShootingWorld;
    }
    return run;
}

TEST(DemoEpisode, BothStagesPlayThroughAndReplayTheSameWithSkippedDraws) {
    const EpisodeRun first = Play(0);
    // The game's font file lies beside a player's game definition, not in the source tree.
    for (const std::string& box : first.boxes) EXPECT_EQ(box, reinterpret_cast<const char*>(u8"フォント読込失敗"));
    // The scenario read the cleared episode and the run's score, and went on its winning branch.
    EXPECT_EQ(first.cleared, 2.0);
    EXPECT_EQ(first.sceneCleared, 1.0);
    EXPECT_GE(first.score, 5000.0) << "the guardian alone scores 5000";
    EXPECT_EQ(first.sceneScore, first.score);
    EXPECT_EQ(first.score, static_cast<double>(first.runScore));
    EXPECT_GT(first.emitterFrames, 60) << "the guardian's emitters never ran";
    ASSERT_EQ(first.states.size(), static_cast<size_t>(kFrames));

    const EpisodeRun again = Play(0);
    const EpisodeRun late = Play(3);
    EXPECT_EQ(again.score, first.score);
    EXPECT_EQ(late.score, first.score);
    EXPECT_EQ(late.cleared, 2.0);
    int differing = 0, lateDiffering = 0;
    for (const auto& [frame, state] : first.states) {
        differing += again.states.at(frame) != state;
        lateDiffering += late.states.count(frame) == 0 || late.states.at(frame) != state;
    }
    EXPECT_EQ(differing, 0);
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
    EXPECT_EQ(compareDrawn(again, drawnInBoth), 0);
    EXPECT_GT(drawnInBoth, kFrames / 4);
    // Late frames were not drawn; those drawn in both runs show the same picture.
    EXPECT_LT(late.pictures.size(), first.pictures.size() * 3 / 4);
    EXPECT_EQ(compareDrawn(late, drawnInBoth), 0);
    EXPECT_GT(drawnInBoth, kFrames / 4);
}

}  // namespace
