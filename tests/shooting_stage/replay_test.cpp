// A stage recorded with pauses (among them one in a bomb's time stop and one in a fade) and a menu
// resume, then played back from its stream with other live input and skipped draws: every frame
// of play has the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/graphic_dialog.h"
#include "shooting/stage.h"
#include "tests/script_api/script_world.h"
#include "tests/shooting_stage/stand_ins.h"

namespace {

using stagetest::StandInPlayer;
using tolvimar::CStage;

// Key presses by frame of the recording: [from, to) held.
struct Hold {
    int key, from, to;
};
const Hold kRecordedInput[] = {
    {plat::key::Right, 55, 90},    {plat::key::Z, 60, 61},
    {plat::key::Z, 70, 72},        {plat::key::LShift, 80, 110},
    {plat::key::Z, 95, 96},        {plat::key::P, 100, 101},  // pause
    {plat::key::P, 120, 121},                                 // unpause
    {plat::key::Left, 125, 160},   {plat::key::Z, 130, 131},
    {plat::key::P, 150, 151},  // pause
    {plat::key::LShift, 190, 230}, {plat::key::Z, 200, 201},
    {plat::key::Z, 222, 224},      {plat::key::Right, 226, 240},
    {plat::key::P, 290, 291},      {plat::key::P, 300, 301},  // a pause in the time stop
    {plat::key::P, 370, 371},      {plat::key::P, 385, 386},  // a pause in the fade
};
constexpr int kMenuResumeFrame = 185;  // the menu answers resume
// Resume counts at which a time stop begins, a fade to half black and back.
constexpr int kTimeStopAt = 225, kFadeAt = 260, kFadeBackAt = 300;
constexpr int kFrames = 460;

class StageReplay : public scriptworld::ScriptWorld {
protected:
    // The state of play after each resume of the stage's function, by its resume count.
    using Hashes = std::map<int, uint64_t>;

    void Start(bool replay) {
        world_->Reseed();
        ASSERT_TRUE(
            Run("f = 0 acc = 0 function Stage3() while true do f = f + 1 "
                "if Input_IsSkip() then acc = acc + Random_Get(0, 100) end coroutine.yield() end end"));
        player_ = new StandInPlayer;
        world_->player = player_->Handle();
        new CStage(3, replay);
    }
    void Record(int frame) {
        const int f = static_cast<int>(Value("f"));
        if (f == lastF_) return;
        lastF_ = f;
        CMt19937 probe = world_->random;
        uint64_t hash = 1469598103934665603ULL;
        for (uint64_t v :
             {uint64_t(f), uint64_t(Value("acc")), uint64_t(uint32_t(player_->x)), uint64_t(probe.Next())})
            hash = (hash ^ v) * 1099511628211ULL;
        (*out_)[f] = hash;
        (void)frame;
    }
    void Play(Hashes& out, const std::function<void(int)>& before) {
        out_ = &out;
        lastF_ = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            before(frame);
            h.RunFrames(1);
            Record(frame);
            // A bomb's time stop and a fade at points of play, in the recording and the playback
            // alike.
            const int f = static_cast<int>(Value("f"));
            if (!timeStopped_ && f == kTimeStopAt) {
                M().timeStop = 40;
                timeStopped_ = true;
            }
            if (f == kFadeAt || f == kFadeBackAt) {
                M().fadeTarget = f == kFadeAt ? -0.5f : 0.0f;
                M().fadeSpeed = 0.02f;
            }
        }
    }
    void End() {
        for (int k : {plat::key::Right, plat::key::Left, plat::key::Z, plat::key::LShift, plat::key::P})
            plat::test::SetKey(k, false);
        h.RunFrames(1);
        if (Task* s = FirstTaskOfKind(CStage::kTaskKind)) delete s;
        CStage::ClearStageTasks();
        h.RunFrames(tolvimar::CGraphicDialog::kPhaseFrames + 1);
    }

    StandInPlayer* player_ = nullptr;
    Hashes* out_ = nullptr;
    int lastF_ = 0;
    bool timeStopped_ = false;
};

TEST_F(StageReplay, PlaybackRepeatsEveryFrameOfTheRecording) {
    Hashes recorded, played;
    std::pair<int, float> stopAndFade;
    Start(false);
    Play(recorded, [this, &stopAndFade](int frame) {
        for (const Hold& hold : kRecordedInput) {
            if (frame == hold.from) plat::test::SetKey(hold.key, true);
            if (frame == hold.to) plat::test::SetKey(hold.key, false);
        }
        // The pauses in the time stop and the fade come at once and hold both.
        if (frame == 290) {
            EXPECT_GT(M().timeStop, 0);
        }
        if (frame == 370) {
            EXPECT_LT(M().fadeValue, 0.0f);
            EXPECT_GT(M().fadeValue, -0.5f);
        }
        if (frame == 292 || frame == 372) {
            EXPECT_EQ(M().modal, 1) << frame;
            stopAndFade = {M().timeStop, M().fadeValue};
        }
        if (frame == 299 || frame == 384) {
            EXPECT_EQ(M().modal, 1) << frame;
            EXPECT_EQ(M().timeStop, stopAndFade.first) << frame;
            EXPECT_EQ(M().fadeValue, stopAndFade.second) << frame;
        }
        if (frame == kMenuResumeFrame) {
            Task* t = FirstTaskOfKind(tolvimar::CGraphicDialog::kTaskKind);
            ASSERT_NE(t, nullptr);
            static_cast<tolvimar::CGraphicDialog*>(t)->Group()->decided = 0;
        }
    });
    EXPECT_EQ(M().modal, 0);
    const int recordedMoves = player_->x;
    End();
    M().input.replays[3].Finish();  // as a replay file is written: the open run is closed

    // Other live input (held left, decide and skip) and a late frame every third one.
    int drawsBefore = 0;
    Start(true);
    plat::test::SetKey(plat::key::Left, true);
    plat::test::SetKey(plat::key::Z, true);
    plat::test::SetKey(plat::key::LShift, true);
    drawsBefore = player_->draws;
    Play(played, [](int frame) {
        if (frame % 3 == 2) plat::SleepMs(80);
    });
    EXPECT_LT(player_->draws - drawsBefore, kFrames - 30);  // draws were skipped
    End();

    ASSERT_GT(recorded.size(), 150u);
    EXPECT_NE(recordedMoves, 0);
    // A closed recording keeps its last run one frame short; everything before plays.
    int compared = 0;
    for (const auto& [f, hash] : recorded) {
        if (f >= static_cast<int>(recorded.size()) - 1) break;
        ASSERT_TRUE(played.count(f)) << f;
        EXPECT_EQ(played.at(f), hash) << "resume " << f;
        ++compared;
    }
    EXPECT_GT(compared, 200);
}

}  // namespace
