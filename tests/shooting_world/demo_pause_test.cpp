// The demo's stages paused by P at each moment a player may press it in: during the bomb's time
// stop, during the bomb's damage stage that follows it (the screen quaking), in the stage's
// fade-in, in a graze's hit stop, under the warning banner and while the navigator's line stands
// in the stage's message box. Each time the pause menu is up within a few frames, nothing of the
// game moves behind it for longer than the menu once took to close by itself (the points just
// scored among it), the menu stays until P answers it, and the stage's recording (which holds no
// pause) plays back with the state of every frame of play: the P that paused is no press that
// reads the navigator's line. The stages run in the demo's own data and scripts, with the real
// player, bomb and frame loop; the story hands over to the shooting game as a player sees it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/input/replay.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "core/util/random.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/actors/bombs.h"
#include "shooting/actors/collision.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/player.h"
#include "shooting/effects/effects.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/message_window.h"
#include "shooting/hud/score.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"

namespace {

using tolvimar::CStage;

// The frames the menu may take to show; the frames it is held up (the menu once closed by itself
// after about 280); the frames of play after the pause.
constexpr int kMenuWithin = 3, kHeldFrames = 400, kPlayAfter = 150;
// No moment of the table comes later than this in its stage.
constexpr int kLatestMoment = 3000;

uint64_t MixInto(uint64_t h, uint64_t v) {
    return (h ^ v) * 1099511628211ULL;
}
uint64_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The state of play: every task's kind but the pause menu's and the visual effects' (whose jitter
// comes from the application's generator, which a playback does not restart); places of bodies
// and bullets, enemies' hit points, the player's bombs and units, the message's and the banner's
// and the bomb's progress; lives, score and the world's generator; the time stop, fade and shake.
uint64_t PlayState(const CMain& m) {
    uint64_t h = 1469598103934665603ULL;
    ForEachTask([&h](Task* t) {
        if (dynamic_cast<tolvimar::CGraphicDialog*>(t) || dynamic_cast<CSpriteButtonCtrl*>(t) ||
            dynamic_cast<CButton*>(t) || dynamic_cast<tolvimar::CEffectTask*>(t))
            return;
        h = MixInto(h, static_cast<uint64_t>(t->kind));
        if (auto* c = dynamic_cast<tolvimar::CCollision*>(t)) {
            h = MixInto(h, FloatBits(c->x));
            h = MixInto(h, FloatBits(c->y));
        }
        if (auto* e = dynamic_cast<tolvimar::CEnemy*>(t)) h = MixInto(h, static_cast<uint64_t>(e->hitPoints));
        if (auto* p = dynamic_cast<tolvimar::CPlayer*>(t)) {
            h = MixInto(h, static_cast<uint64_t>(p->bombs));
            h = MixInto(h, static_cast<uint64_t>(p->optionCount));
        }
        if (auto* text = dynamic_cast<tolvimar::CMessageText*>(t)) h = MixInto(h, text->IsFullyShown());
        if (auto* w = dynamic_cast<tolvimar::CWarning*>(t)) h = MixInto(h, static_cast<uint64_t>(w->frame));
        if (auto* b = dynamic_cast<tolvimar::CBomb1*>(t)) h = MixInto(h, b->frame);
        if (auto* b = dynamic_cast<tolvimar::CBombStage*>(t)) h = MixInto(h, b->frame);
    });
    if (g_GameData) h = MixInto(h, static_cast<uint64_t>(g_GameData->GetLives()));
    if (CShootingWorld* w = g_ShootingWorld) {
        if (const auto* score = w->score.As<tolvimar::CScore>()) h = MixInto(h, static_cast<uint64_t>(score->Score()));
        CMt19937 probe = w->random;
        h = MixInto(h, probe.Next());
    }
    h = MixInto(h, static_cast<uint64_t>(m.timeStop));
    h = MixInto(h, FloatBits(m.fadeValue));
    h = MixInto(h, static_cast<uint64_t>(m.shakeFrames));
    return h;
}

template <typename T>
bool Exists() {
    bool found = false;
    ForEachTask([&found](Task* t) { found = found || dynamic_cast<T*>(t) != nullptr; });
    return found;
}

bool MenuUp(const CMain& m) {
    return m.modal && Exists<tolvimar::CGraphicDialog>();
}

// A moment of a stage to pause in: the stage, whether the player bombs at its 100th frame, and
// the test that the moment has come (with how many frames of it to let pass first).
struct Moment {
    const char* what;
    int stage;
    bool bomb;
    std::function<bool(const CMain&)> reached;
    int into;
};

const Moment kMoments[] = {
    {"the bomb's time stop", 1, true, [](const CMain& m) { return m.timeStop > 0; }, 10},
    {"the bomb's damage stage, the screen quaking", 1, true,
     [](const CMain& m) { return Exists<tolvimar::CBomb1B>() && m.shakeFrames > 0; }, 30},
    {"the stage's fade-in", 1, false, [](const CMain& m) { return m.fadeValue < -0.5f; }, 5},
    // A graze's hit stop, in which nothing updates: the tap is over before the game goes on.
    {"a hit stop", 1, false, [](const CMain& m) { return m.hitStop == 1; }, 1},
    {"the warning banner", 2, false, [](const CMain&) { return Exists<tolvimar::CWarning>(); }, 40},
    {"the navigator's line", 2, false, [](const CMain&) { return Exists<tolvimar::CMessageText>(); }, 20},
};

class DemoPause : public testing::Test {
protected:
    DemoPause() : h(1280, 720) {}
    ~DemoPause() override {
        for (int key : {plat::key::Z, plat::key::X, plat::key::P, plat::key::Up}) plat::test::SetKey(key, false);
        plat::Options.startLabel.clear();
        ShutdownTaskSystem();
        delete g_ShootingWorld;
    }

    // The demo from its scene before the shooting game, its pages turned with Z until the story
    // has handed over to the first stage.
    void ToTheShootingGame() {
        ASSERT_TRUE(h.StartDemo("SHOOTING"));
        for (int frame = 0; frame < 1200 && !Exists<CStage>(); ++frame) {
            plat::test::SetKey(plat::key::Z, frame % 30 == 0);
            ASSERT_EQ(h.RunFrames(1), 1);
        }
        plat::test::SetKey(plat::key::Z, false);
        ASSERT_TRUE(Exists<CStage>()) << "the story never handed over";
        ASSERT_NE(g_ShootingWorld, nullptr);
        EndStage();
    }
    // The stage and whatever it made go; the stream it recorded is closed, the one it played stopped.
    void EndStage() {
        ForEachTask([](Task* t) {
            if (dynamic_cast<CStage*>(t)) delete t;
        });
        CStage::ClearStageTasks();
        KillTasksOfKind(tolvimar::CMessageText::kTaskKind);
        // A bomb cut short leaves no time stop or quake to the next stage.
        h.main().timeStop = h.main().shakeFrames = 0;
        h.RunFrames(2);
        CReplay& stream = h.main().input.CurrentStream();
        if (stream.GetMode() == CReplay::kRecord) {
            stream.Finish();
        } else {
            stream.Stop();
            stream.playback = false;
        }
    }
    vgtest::AdvHarness h;
};

TEST_F(DemoPause, PIsAPauseAtEveryMomentAndThePlaybackKeepsStep) {
    ToTheShootingGame();
    CMain& m = h.main();
    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(moment.what);
        // The recording: the fire button held all along (it reads the navigator's lines), the
        // bomb at the stage's 100th frame, P once the moment has come and again once the menu
        // has been up for kHeldFrames.
        std::vector<uint64_t> recorded;
        new CStage(moment.stage, false);
        plat::test::SetKey(plat::key::Z, true);
        int pressedAt = -1, menuAt = -1, resumedAt = -1, into = 0;
        uint64_t frozen = 0;
        int moved = 0, menuGone = 0;
        for (int frame = 0; frame < kLatestMoment + kHeldFrames + kPlayAfter; ++frame) {
            if (moment.bomb) plat::test::SetKey(plat::key::X, frame == 100);
            if (pressedAt < 0 && moment.reached(m) && ++into >= moment.into) {
                pressedAt = frame;
            }
            const int unpause = menuAt >= 0 ? menuAt + kHeldFrames : -1;
            plat::test::SetKey(plat::key::P, frame == pressedAt || frame == unpause);
            ASSERT_EQ(h.RunFrames(1), 1);
            if (pressedAt >= 0 && menuAt < 0 && MenuUp(m)) {
                menuAt = frame;
                frozen = PlayState(m);
            } else if (menuAt >= 0 && resumedAt < 0) {
                if (!m.modal) {
                    resumedAt = frame;
                } else {
                    moved += PlayState(m) != frozen;
                    menuGone += !Exists<tolvimar::CGraphicDialog>();
                }
            }
            if (!m.modal) recorded.push_back(PlayState(m));
            if (resumedAt >= 0 && frame >= resumedAt + kPlayAfter) break;
        }
        ASSERT_GE(pressedAt, 0) << "the moment never came";
        ASSERT_GE(menuAt, 0) << "no menu";
        EXPECT_LE(menuAt - pressedAt, kMenuWithin);
        EXPECT_EQ(resumedAt, menuAt + kHeldFrames) << "the menu stayed until P answered it";
        EXPECT_EQ(moved, 0) << "frames in which the game moved behind the menu";
        EXPECT_EQ(menuGone, 0) << "frames without the menu while paused";
        EXPECT_NE(recorded.back(), frozen) << "the game goes on after the pause";
        plat::test::SetKey(plat::key::Z, false);
        plat::test::SetKey(plat::key::X, false);
        EndStage();

        // The playback, with live input it must not see: every frame of play as recorded.
        new CStage(moment.stage, true);
        plat::test::SetKey(plat::key::Up, true);
        std::vector<uint64_t> played;
        for (size_t frame = 0; frame < recorded.size(); ++frame) {
            ASSERT_EQ(h.RunFrames(1), 1);
            played.push_back(PlayState(m));
        }
        plat::test::SetKey(plat::key::Up, false);
        EndStage();
        // A closed recording keeps its last frame of play one short.
        int differing = 0, first = -1;
        for (size_t frame = 0; frame + 1 < recorded.size(); ++frame) {
            if (played[frame] == recorded[frame]) continue;
            if (first < 0) first = static_cast<int>(frame);
            ++differing;
        }
        EXPECT_EQ(differing, 0) << "from frame " << first << " of " << recorded.size();
    }
}

}  // namespace
