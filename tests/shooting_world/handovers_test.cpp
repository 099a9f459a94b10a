// The hand-overs around the stages (title, world map, thank-you screen) and the run's records.
#include <lua.hpp>

#include <string>
#include <vector>

#include "core/file/file_preload.h"
#include "core/lua/lua_host.h"
#include "shooting/scenery/handovers.h"
#include "shooting/stage_seams.h"
#include "shooting/world_seams.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using stagetest::StageTest;
using tolvimar::CFullmap;
using tolvimar::CFullmap2;
using tolvimar::CThankYou;
using tolvimar::CTitleSave;

// Each stubbed seam appends a line here in call order, such as "title keep" or "stage 4 replay",
// so a test can check the whole order of hand-overs with one vector compare. The seams are plain
// function pointers, so the stub lambdas cannot capture, and this state has to be global.
std::vector<std::string> g_calls;
// The stubbed CFullmap2::pendingPreloads returns this value. Anything but zero counts as files
// still loading, which holds the map back.
int g_pending = 0;

class Handovers : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The seams are saved before the stubs replace them, so TearDown can put back the real
        // ones even when a test fails.
        savedSeams_ = g_StageSeams;
        g_calls.clear();
        g_pending = 0;
        g_StageSeams.createTitle = [](bool keep) { g_calls.push_back(keep ? "title keep" : "title"); };
        saved_ = g_ShootingSeams.createStage;
        g_ShootingSeams.createStage = [](int s, bool replay) {
            g_calls.push_back("stage " + std::to_string(s) + (replay ? " replay" : ""));
            return true;
        };
        CFullmap2::pendingPreloads = [] { return g_pending; };
        // Zeroes the fade so each test starts settled. The tests then check that creating a map or
        // thank-you screen sets fadeValue to -1 itself.
        Main().fadeValue = Main().fadeTarget = 0.0f;
        Main().fadeSpeed = 0.0f;
        // Clears any input left over from an earlier test, since a held decide would otherwise
        // fast-forward the map.
        Release();
        // The map's preload functions: each yields once.
        const std::string script =
            "preloads = 0\n"
            "function PreloadStage1() preloads = preloads + 1 coroutine.yield() end\n"
            "function PreloadStage4() preloads = preloads + 1 coroutine.yield() end\n";
        // Only stages 1 and 4 get a preload function. Each one yields once, so its coroutine ends
        // on the second resume. Stage 7 is left without one on purpose for the missing-function
        // test.
        ASSERT_TRUE(world->Lua()->DoBuffer(script.data(), script.size(), "preloads"));
    }
    void TearDown() override {
        g_StageSeams = savedSeams_;
        g_ShootingSeams.createStage = saved_;
        // Restores the real pending-preload counter that SetUp replaced.
        CFullmap2::pendingPreloads = CountPendingPreloads;
        Release();
        Main().fadeValue = Main().fadeTarget = 0.0f;
        StageTest::TearDown();
    }
    // Current and previous words match, so the bits read as held, not as a fresh press.
    void Hold(uint32_t bits) { Main().input.inputWord = Main().input.prevInputWord = bits; }
    void Press(uint32_t bits) {
        // A zero previous word makes the bits a new press on the next update.
        Main().input.prevInputWord = 0;
        Main().input.inputWord = bits;
    }
    void Release() { Main().input.inputWord = Main().input.prevInputWord = 0; }
    // Updates until the map is gone (at most `limit`); the number of updates.
    int UpdatesUntilStage(int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            UpdateAllTasks();
            // Counted after the update, so a map that leaves on its first update yields 1.
            if (Count<CFullmap2>() == 0) return n;
        }
        return -1;
    }

    // Only createStage is swapped on the shooting seams, while the whole StageSeams struct is
    // copied.
    bool (*saved_)(int, bool) = nullptr;
    StageSeams savedSeams_;
};

TEST_F(Handovers, TitleAndMapHandOversWaitFiveFrames) {
    // Both hand-overs fire on the fifth update: the title seam is called with keep true, and
    // CFullmap(4) becomes a CFullmap2 for stage 4.
    new CTitleSave(true);
    new CFullmap(4);
    Updates(4);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Count<CFullmap2>(), 0);
    UpdateAllTasks();
    EXPECT_EQ(g_calls, std::vector<std::string>{"title keep"});
    EXPECT_EQ(Count<CTitleSave>(), 0);
    EXPECT_EQ(Count<CFullmap>(), 0);
    auto maps = All<CFullmap2>();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]->stage, 4);
}

TEST_F(Handovers, TheWalkLeadsFromThePreviousStageToTheNext) {
    // Stages from 10 on and numbers below 1 (which scripts can reach) walk to stage 1.
    const struct {
        int stage;
        tolvimar::MapPoint start, end;
    } cases[] = {
        {1, {0, 2200}, {460, 1509}},  {4, {1400, 1383}, {1181, 1278}}, {9, {1619, 429}, {368, 635}},
        {10, {0, 2200}, {460, 1509}}, {0, {0, 2200}, {460, 1509}},     {-5, {0, 2200}, {460, 1509}},
    };
    // Stage 10, stage 0 and stage -5 all get stage 1's start and end points.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        auto* map = new CFullmap2(c.stage);
        EXPECT_EQ(map->start.x, c.start.x);
        EXPECT_EQ(map->start.y, c.start.y);
        EXPECT_EQ(map->end.x, c.end.x);
        EXPECT_EQ(map->end.y, c.end.y);
        delete map;
    }
    // The easing: 0 at the start, halfway at frame 70 (70 x 411 / 2 = 14385 ~ 28920 / 2), complete
    // at 240 and after.
    EXPECT_EQ(CFullmap2::WalkProgress(0), 0.0f);
    EXPECT_FLOAT_EQ(CFullmap2::WalkProgress(70), 14385.0f / 28920.0f);
    EXPECT_EQ(CFullmap2::WalkProgress(240), 1.0f);
    EXPECT_EQ(CFullmap2::WalkProgress(400), 1.0f);
    // The stage picture rises with an overshoot and settles at its height at frame 250.
    EXPECT_FLOAT_EQ(CFullmap2::RiseScale(201), 0.04f * 2.5f - 0.04f * 0.04f);
    // RiseScale looks like q(2.5 - q) with q = 0.04 per frame past 200. At frame 231, q = 1.24 and
    // 1.24 x 1.26 = 1.5624. At frame 250, q = 2 and 2 x 0.5 = 1.
    EXPECT_FLOAT_EQ(CFullmap2::RiseScale(231), 1.5624f);  // near the peak of 1.5625 (q = 1.25)
    EXPECT_FLOAT_EQ(CFullmap2::RiseScale(250), 1.0f);
    EXPECT_FLOAT_EQ(CFullmap2::RiseScale(300), 1.0f);
}

TEST_F(Handovers, TheMapPlaysItsPreloadFadesAtFrame250AndStartsTheStageAt301) {
    auto* map = new CFullmap2(1);
    // A new map starts fully faded and fades in toward 0.
    EXPECT_EQ(Main().fadeValue, -1.0f);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    Updates(249);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    EXPECT_EQ(map->preload, nullptr) << "ended after its second resume";
    lua_State* L = world->Lua()->State();
    lua_getglobal(L, "preloads");
    // One resume ran the body and a second finished it, so the counter reads 1 and not 2.
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
    lua_pop(L, 1);
    UpdateAllTasks();
    EXPECT_EQ(Main().fadeTarget, -1.0f);
    EXPECT_EQ(map->CurrentX(), 460.0f) << "the walk is over";
    // The fade-out starts at update 250, and the stage is created 51 updates later, on update 301.
    EXPECT_EQ(UpdatesUntilStage(), 51);
    EXPECT_EQ(g_calls, std::vector<std::string>{"stage 1"});
}

TEST_F(Handovers, HeldDecideFastForwardsOverTheFadeAndANewPressStartsAtOnce) {
    Hold(inputbit::kDecide);
    new CFullmap2(4);
    // Held decide advances 9 frames an update, so update 33 reaches 297 and update 34 reaches 306.
    // Frame 250 falls between 243 and 252 and is never hit, so no fade-out is set.
    EXPECT_EQ(UpdatesUntilStage(), 34) << "9 a frame: 306 > 300";
    EXPECT_EQ(Main().fadeTarget, 0.0f) << "frame 250 was stepped over";
    EXPECT_EQ(g_calls, std::vector<std::string>{"stage 4"});

    Release();
    new CFullmap2(4);
    Updates(10);
    // A fresh press of cancel (or P below) leaves on the very next update, even while g_pending
    // says files are loading.
    Press(inputbit::kCancel);
    EXPECT_EQ(UpdatesUntilStage(), 1);
    // Also while files are still loading.
    Release();
    g_pending = 3;
    new CFullmap2(4);
    Updates(3);
    Press(inputbit::kP);
    EXPECT_EQ(UpdatesUntilStage(), 1);
}

TEST_F(Handovers, PendingFilesHoldTheMapAtFrame249) {
    g_pending = 1;
    // Pending files block the fast-forward too, so the map sits at 249 for all 260 updates.
    Hold(inputbit::kDecide);  // no fast forward while files load
    auto* map = new CFullmap2(2);
    Updates(260);
    EXPECT_EQ(map->frame, 249);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    Release();
    g_pending = 0;
    // Once nothing is pending, one update reaches frame 250 and starts the fade. The remaining 51
    // updates then match the plain case.
    UpdateAllTasks();
    EXPECT_EQ(map->frame, 250);
    EXPECT_EQ(Main().fadeTarget, -1.0f);
    EXPECT_EQ(UpdatesUntilStage(), 51);
}

TEST_F(Handovers, AMissingPreloadFunctionEndsOnlyItsCoroutine) {
    // Stage 7 has no preload function, so its coroutine ends on the first update but the map stays
    // alive.
    auto* map = new CFullmap2(7);  // no PreloadStage7
    UpdateAllTasks();
    EXPECT_EQ(map->preload, nullptr);
    EXPECT_EQ(Count<CFullmap2>(), 1);
}

// The map of stage 4 once the walk is done: the pictures and flags of stages 1 to 3 at their
// points (those in view), stage 4's picture risen at its end point, the figure at the end.
TEST_F(Handovers, TheMapOfStageFourShowsTheClearedStages) {
    auto* map = new CFullmap2(4);
    while (map->frame < 260) UpdateAllTasks();
    const float vx = map->ViewX(), vy = map->ViewY();
    // The view centres the end point for stage 4, (1181, 1278), on the screen point (512, 256).
    EXPECT_EQ(vx, 512.0f - 1181.0f);
    EXPECT_EQ(vy, 256.0f - 1278.0f);
    ClearScreen();
    map->Draw();
    // Samples the picture 6 pixels right and below its centre and drops alpha, so it can be
    // compared with the screen pixel.
    auto centre = [](CSurface& s) {
        uint32_t argb = 0;
        s.GetPixel(s.width / 2 + 6, s.height / 2 + 6, &argb);
        return argb & 0xFFFFFFu;
    };
    auto at = [&](int k, float dx, float dy) {
        return Pixel(static_cast<int>(tolvimar::CFullmap2::kRoute[k].x + vx + dx),
                     static_cast<int>(tolvimar::CFullmap2::kRoute[k].y + vy + dy));
    };
    // The picture's centre sits 32 x 0.8333333, about 26.7 pixels, above its route point.
    const float lift = 32.0f * 0.8333333f;
    EXPECT_EQ(at(2, 22, 22 - lift), centre(map->stagePictures[2]));
    EXPECT_EQ(at(4, 22, 22 - lift), centre(map->stagePictures[4]));
    // Flags of 2 and 3 at their points, a third of their width to the left.
    EXPECT_EQ(at(2, -10 + 22, -32 + 4), centre(map->flag));
    EXPECT_EQ(at(3, -10 + 22, -32 + 4), centre(map->flag));
    // No flag at the stage walked to.
    EXPECT_EQ(at(4, -10 + 22, -32 + 4), 0u);
}

TEST_F(Handovers, ThankYouFadesInShowsTenSecondsAndReturnsToTheTitle) {
    // The thank-you screen fades in at 0.02 a frame. Update 540 starts the fade-out, and update
    // 600 replaces it with a CTitleSave, whose own five-update hand-over calls the title seam with
    // keep false.
    auto* thanks = new CThankYou();
    EXPECT_TRUE(thanks->picture.loaded);
    EXPECT_EQ(Main().fadeValue, -1.0f);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    EXPECT_EQ(Main().fadeSpeed, 0.02f);
    Updates(539);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    UpdateAllTasks();
    EXPECT_EQ(Main().fadeTarget, -1.0f);
    Updates(59);
    EXPECT_EQ(Count<CThankYou>(), 1);
    UpdateAllTasks();
    EXPECT_EQ(Count<CThankYou>(), 0);
    EXPECT_EQ(Count<CTitleSave>(), 1);
    Updates(5);
    EXPECT_EQ(g_calls, std::vector<std::string>{"title"});
}

TEST_F(Handovers, SetStageRaisesTheFurthestStagesButNeverLowersThem) {
    struct Case {
        int stage, runFurthestBefore, systemFurthestBefore;
        int runFurthest, systemFurthest;
    };
    // Each furthest stage becomes the larger of its old value and the new stage. So stage 2 leaves
    // a run furthest of 5 alone, and stages 0 and -1 change neither furthest stage.
    const Case cases[] = {
        {3, 1, 1, 3, 3}, {2, 5, 1, 5, 2}, {2, 1, 5, 2, 5}, {4, 4, 4, 4, 4}, {0, 2, 2, 2, 2}, {-1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Both furthest stages are set before every case, because the cases share g_GameData and
        // g_GlobalFlag.
        g_GameData->SetInt(gameblock::kFurthestStage, c.runFurthestBefore);
        g_GlobalFlag->SetFurthestStage(c.systemFurthestBefore);
        g_GameData->SetStage(c.stage);
        EXPECT_EQ(g_GameData->GetStage(), c.stage);
        EXPECT_EQ(g_GameData->GetFurthestStage(), c.runFurthest);
        EXPECT_EQ(g_GlobalFlag->GetFurthestStage(), c.systemFurthest);
    }
}

TEST_F(Handovers, NamesAreCutToTheirFields) {
    const std::string longName(300, 'a');
    g_GameData->SetStage(6);
    g_GameData->SetPlayerTypeName("TYPE");
    g_GameData->SetPlayerName(longName);
    // A 300-character name keeps only 127 characters in the field read with 128. The type name
    // after it and the stage stay intact, which shows the cut stops writes from spilling into the
    // next field.
    EXPECT_EQ(g_GameData->GetText(gameblock::kPlayerName, 128), std::string(127, 'a'));
    EXPECT_EQ(g_GameData->GetPlayerTypeName(), "TYPE") << "the next field is untouched";
    g_GameData->SetPlayerTypeName(longName);
    EXPECT_EQ(g_GameData->GetPlayerTypeName(), std::string(127, 'a'));
    EXPECT_EQ(g_GameData->GetStage(), 6);
}

TEST_F(Handovers, ANewRunEmptiesEveryReplayStream) {
    CInput& in = Main().input;
    for (int i = 0; i < kReplayStreams; ++i) {
        CReplay& r = in.replays[i];
        r.StartRecording();
        // Fills every stream with a recording, three input words, start values and playback, so
        // the reset has something to clear.
        for (uint32_t w : {1u, 1u, 16u}) r.Process(w);
        r.startLives = 2;
        r.startScore = 500;
        r.playback = true;
    }
    world->ResetRun();
    for (int i = 0; i < kReplayStreams; ++i) {
        SCOPED_TRACE(i);
        const CReplay& r = in.replays[i];
        EXPECT_EQ(r.GetMode(), CReplay::kOff);
        EXPECT_EQ(r.RunCount(), 0);
        EXPECT_TRUE(r.Runs().empty());
        // A capacity of zero shows the run storage is released, not just emptied.
        EXPECT_EQ(r.Runs().capacity(), 0u) << "the record buffer is freed";
        EXPECT_FALSE(r.IsRecordingOpen());
        EXPECT_FALSE(r.playback);
        EXPECT_EQ(r.startLives, 0);
        EXPECT_EQ(r.startScore, 0);
    }
}

}  // namespace
