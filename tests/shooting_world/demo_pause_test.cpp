// The demo's stages paused by P at each moment a player may press it in: during the bomb's time
// stop, during the bomb's damage stage that follows it (the screen quaking), in the stage's
// fade-in, in a graze's hit stop, under the warning banner and while the navigator's line stands
// in the stage's message box. Each time the pause menu is up within a few frames, nothing of the
// game moves behind it for longer than the menu once took to close by itself (the points just
// scored among it), the menu stays until P answers it, and the stage's recording (which holds no
// pause) plays back with the state of every frame of play: the P that paused is no press that
// reads the navigator's line. The same input without the pause gives the same frames of play,
// the same pictures once the menu has gone and the same score: a pause stops the game's clock and
// nothing else. The moments also hold the stage-clear tally, its rows counting, and the medal the
// clear wins rising. The stages run in the demo's own data and scripts, with the real player, bomb
// and frame loop; the story hands over to the shooting game as a player sees it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adv/screens/effects/small_effects.h"
#include "core/app/cmain.h"
#include "core/input/replay.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "core/util/random.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "media/media_objects.h"
#include "platform/gfx/image.h"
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
#include "shooting/hud/stage_clear.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/test_support.h"
#include "tests/support/demo_shooting.h"

namespace {

using tolvimar::CStage;

// The frames the menu may take to show; the frames it is held up (the menu once closed by itself
// after about 280); the frames of play whose pictures are compared once the menu has gone.
constexpr int kMenuWithin = 3, kHeldFrames = 400, kPlayAfter = 105;
// The frames a tap of P holds the key down.
constexpr int kPHeld = 3;
// The frames after the resume the menu may take to go: it fades out over 30 frames of updates,
// and a hit stop (a death's lasts 60) holds its fading as it holds everything else.
constexpr int kMenuGoneWithin = 150;
// No moment of the table comes later than this in its stage.
constexpr int kLatestMoment = 4000;
// The kind of the banner of a medal just won: a display the playback never shows (it wins none).
constexpr int32_t kMedalBannerKind = 42;
// Under the sanitizers each moment is recorded and played back, but not played again without the
// pause: that third run goes through the same code as the recording (nothing of its own for the
// sanitizers to check) and is a third of the test's time there; the normal build compares it.
constexpr bool kPlayedUnpaused = !vgtest::kSanitizerBuild;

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
            dynamic_cast<CButton*>(t) || dynamic_cast<tolvimar::CEffectTask*>(t) ||
            dynamic_cast<CStarEffect2*>(t) || t->kind == kMedalBannerKind)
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
        if (auto* c = dynamic_cast<tolvimar::CStageClear*>(t)) h = MixInto(h, c->frame);
    });
    if (g_GameData) h = MixInto(h, static_cast<uint64_t>(g_GameData->GetLives()));
    if (CShootingWorld* w = g_ShootingWorld) {
        if (const auto* score = w->score.As<tolvimar::CScore>())
            h = MixInto(h, static_cast<uint64_t>(score->Score()));
        CMt19937 probe = w->random;
        h = MixInto(h, probe.Next());
    }
    h = MixInto(h, static_cast<uint64_t>(m.timeStop));
    h = MixInto(h, FloatBits(m.fadeValue));
    h = MixInto(h, static_cast<uint64_t>(m.shakeFrames));
    return h;
}

// A hash of the picture the frame just run drew (0 when it drew none).
uint64_t DrawnPicture(const CMain& m) {
    if (!plat::test::PresentLeftPending()) return 0;
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(m.mainSurface);
    if (!s) return 0;
    uint64_t h = 1469598103934665603ULL;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) h = MixInto(h, s->pixels[y * s->stride + x]);
    return h;
}

int64_t Score() {
    const CShootingWorld* w = g_ShootingWorld;
    const auto* score = w ? w->score.As<tolvimar::CScore>() : nullptr;
    return score ? score->Score() : -1;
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

// The dialogs, button groups and buttons: the pause menu's and the story's screens'.
int DialogTasks() {
    int count = 0;
    ForEachTask([&count](Task* t) {
        count += dynamic_cast<tolvimar::CGraphicDialog*>(t) || dynamic_cast<CSpriteButtonCtrl*>(t) ||
                 dynamic_cast<CButton*>(t);
    });
    return count;
}

// A moment of a stage to pause in: the stage, whether the player bombs at its 100th frame, and
// the test that the moment has come (with how many frames of it to let pass first); whether the
// ship cannot be hit (so that standing still it lives to the stage's end).
struct Moment {
    const char* what;
    int stage;
    bool bomb;
    std::function<bool(const CMain&)> reached;
    int into;
    bool unhittable = false;
};

const Moment kMoments[] = {
    {"the bomb's time stop", 1, true, [](const CMain& m) { return m.timeStop > 0; }, 10},
    {"the bomb's damage stage, the screen quaking", 1, true,
     [](const CMain& m) { return Exists<tolvimar::CBomb1B>() && m.shakeFrames > 0; }, 30},
    {"the stage's fade-in", 1, false, [](const CMain& m) { return m.fadeValue < -0.5f; }, 5},
    // A graze's hit stop, in which nothing updates: the tap is over before the game goes on.
    {"a hit stop", 1, false, [](const CMain& m) { return m.hitStop == 1; }, 1},
    {"the warning banner", 2, false, [](const CMain&) { return Exists<tolvimar::CWarning>(); }, 40},
    // Late in the line's showing: it goes on (held fire, 180 frames) after the resume.
    {"the navigator's line", 2, false, [](const CMain&) { return Exists<tolvimar::CMessageText>(); }, 120},
    // The clear's medal rises and spins over the field; the tally's rows and total count.
    {"the medal banner of the stage's clear", 1, false,
     [](const CMain&) { return FindTaskOfKind(kMedalBannerKind); }, 40, true},
    {"the tally counting", 1, false, [](const CMain&) { return Exists<tolvimar::CStageClear>(); }, 420, true},
};

class DemoPause : public testing::Test {
protected:
    DemoPause() : h(1280, 720) {}
    ~DemoPause() override {
        for (int key : {plat::key::Z, plat::key::X, plat::key::P, plat::key::Up})
            plat::test::SetKey(key, false);
        plat::Options.startLabel.clear();
        ShutdownTaskSystem();
        delete g_ShootingWorld;
    }

    // The demo from its scene before the shooting game, its pages turned with Z until the story
    // has handed over to the first stage.
    void ToTheShootingGame() {
        vgtest::ToTheDemoShootingGame(h);
        ASSERT_FALSE(HasFatalFailure());
        EndStage();
    }
    // A recorded run of the moment's stage from the same start every time: the record's stock,
    // no medal owned, the application's generator (the effects' jitter) at one seed.
    void StartRecording(const Moment& moment) {
        g_GameData->SetScore(0);
        g_GameData->SetLives(3);
        g_GameData->SetBombs(3);
        g_GameData->SetOptionLevel(0);
        for (int i = 0; i < int(globalflag::kMedalCount); ++i) g_GlobalFlag->SetMedal(i, 0);
        h.main().hitStop = 0;
        h.main().input.lockCounter = 0;
        StartStage(moment, false);
    }
    // The moment's stage, recorded or played back, with the application's generator at one seed
    // and no sprite of an earlier run held: the stage's script loads its sprites into the first
    // free of the handler's 100 slots, and once they are all taken its enemies fly without a
    // picture and with the bare hit box, and take other shots than a run with them.
    void StartStage(const Moment& moment, bool playBack) {
        int held = 0;
        for (int slot = 0; slot < CSpriteHandler::kSlots; ++slot)
            held += h.main().media->spriteHandler.Get(slot) != nullptr;
        EXPECT_EQ(held, 0) << "sprites an earlier run left";
        h.main().random.Seed(7);
        new CStage(moment.stage, playBack);
        g_ShootingWorld->invincible = moment.unhittable;
    }
    // The stage and whatever it made go, its sprites and sounds too, as a stage's end lets them
    // go; the stream it recorded is closed, the one it played stopped.
    void EndStage() {
        ForEachTask([](Task* t) {
            if (dynamic_cast<CStage*>(t)) delete t;
        });
        CStage::ClearStageTasks();
        g_ShootingWorld->ReleaseStageSprites();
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
        std::vector<uint64_t> recorded, pictures;
        StartRecording(moment);
        plat::test::SetKey(plat::key::Z, true);
        int pressedAt = -1, menuAt = -1, resumedAt = -1, into = 0, resumedPlay = -1, gonePlay = -1;
        int dialogsBefore = 0;
        uint64_t frozen = 0;
        int moved = 0, menuGone = 0;
        for (int frame = 0; frame < kLatestMoment + kHeldFrames + kMenuGoneWithin + kPlayAfter; ++frame) {
            if (moment.bomb) plat::test::SetKey(plat::key::X, frame == 100);
            if (pressedAt < 0 && moment.reached(m) && ++into >= moment.into) {
                pressedAt = frame;
                dialogsBefore = DialogTasks();
            }
            const int unpause = menuAt >= 0 ? menuAt + kHeldFrames : -1;
            // P is held for three frames, as a player's tap holds it: the frames after the resume
            // that still see it down are play.
            const auto within = [frame](int at) { return at >= 0 && frame >= at && frame < at + kPHeld; };
            plat::test::SetKey(plat::key::P, within(pressedAt) || within(unpause));
            ASSERT_EQ(h.RunFrames(1), 1);
            if (pressedAt >= 0 && menuAt < 0 && MenuUp(m)) {
                menuAt = frame;
                frozen = PlayState(m);
            } else if (menuAt >= 0 && resumedAt < 0) {
                if (!m.modal) {
                    resumedAt = frame;
                    resumedPlay = static_cast<int>(recorded.size());
                } else {
                    moved += PlayState(m) != frozen;
                    menuGone += !Exists<tolvimar::CGraphicDialog>();
                }
            }
            if (!m.modal) {
                recorded.push_back(PlayState(m));
                if (resumedPlay >= 0 && gonePlay < 0 && DialogTasks() == dialogsBefore)
                    gonePlay = static_cast<int>(recorded.size()) - 1;
                pictures.push_back(gonePlay >= 0 ? DrawnPicture(m) : 0);
            }
            if (gonePlay >= 0 && int(recorded.size()) >= gonePlay + kPlayAfter) break;
            if (resumedAt >= 0 && frame >= resumedAt + kMenuGoneWithin + kPlayAfter) break;
        }
        const int64_t recordedScore = Score();
        ASSERT_GE(pressedAt, 0) << "the moment never came";
        ASSERT_GE(menuAt, 0) << "no menu";
        EXPECT_LE(menuAt - pressedAt, kMenuWithin);
        EXPECT_EQ(resumedAt, menuAt + kHeldFrames) << "the menu stayed until P answered it";
        EXPECT_EQ(moved, 0) << "frames in which the game moved behind the menu";
        EXPECT_EQ(menuGone, 0) << "frames without the menu while paused";
        EXPECT_GE(gonePlay, 0) << "the menu never went";
        EXPECT_LE(gonePlay - resumedPlay, kMenuGoneWithin) << "frames the menu took to go";
        EXPECT_NE(recorded.back(), frozen) << "the game goes on after the pause";
        plat::test::SetKey(plat::key::Z, false);
        plat::test::SetKey(plat::key::X, false);
        EndStage();

        // The playback, with live input it must not see: every frame of play as recorded.
        StartStage(moment, true);
        plat::test::SetKey(plat::key::Up, true);
        std::vector<uint64_t> played;
        for (size_t frame = 0; frame < recorded.size(); ++frame) {
            ASSERT_EQ(h.RunFrames(1), 1);
            played.push_back(PlayState(m));
        }
        const int64_t playedScore = Score();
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
        EXPECT_EQ(playedScore, recordedScore) << "the replay's score";

        // The same input without the pause: the same frames of play, the same pictures once the
        // menu has gone, the same score.
        if (!kPlayedUnpaused) continue;
        StartRecording(moment);
        plat::test::SetKey(plat::key::Z, true);
        int stateDiffers = 0, pictureDiffers = 0, compared = 0;
        first = -1;
        for (size_t frame = 0; frame < recorded.size(); ++frame) {
            if (moment.bomb) plat::test::SetKey(plat::key::X, frame == 100);
            ASSERT_EQ(h.RunFrames(1), 1);
            if (PlayState(m) != recorded[frame]) {
                if (first < 0) first = static_cast<int>(frame);
                ++stateDiffers;
            }
            if (pictures[frame] == 0) continue;
            ++compared;
            pictureDiffers += DrawnPicture(m) != pictures[frame];
        }
        const int64_t unpausedScore = Score();
        plat::test::SetKey(plat::key::Z, false);
        plat::test::SetKey(plat::key::X, false);
        EndStage();
        EXPECT_EQ(stateDiffers, 0) << "from frame " << first << " of " << recorded.size()
                                   << " (the pause came at " << resumedPlay << ")";
        EXPECT_GT(compared, kPlayAfter - 5);
        EXPECT_EQ(pictureDiffers, 0) << "pictures of " << compared << " after the resume";
        EXPECT_EQ(unpausedScore, recordedScore) << "the score without the pause";
    }
}

}  // namespace
