// The shooting world against the scenario engine and the generated sample data: episodes started
// by the scenario command, their three ends, what a restart loads and registers, the character
// resources of a type change.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "shooting/hud/score.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/world.h"
#include "shooting/world_resources.h"
#include "shooting/world_seams.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"
#include "tests/support/watching_source.h"

namespace {

// Counts the opens of every path, forwarding to the source it replaced.
class CountingSource : public vgtest::WatchingFileSource {
public:
    explicit CountingSource(plat::FileSource& inner) : WatchingFileSource(inner) {}

    // Opens of the paths ending in the data name.
    int OpensOf(std::string name) const {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        int n = 0;
        for (const auto& [path, count] : opens)
            if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
                n += count;
        return n;
    }
    std::map<std::string, int> opens;

private:
    void Asked(const std::string& path, bool open) override {
        if (!open) return;
        std::string key = path;
        std::transform(key.begin(), key.end(), key.begin(), [](char c) {
            return c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        });
        ++opens[key];
    }
};

// How the stand-in stage ends its episode.
struct Ending {
    enum How { kQuit, kGameOver, kClear } how;
    int stage;
    int64_t score = -1;  // the run's score at the end, when not negative
};
std::vector<Ending> g_endings;
size_t g_nextEnding = 0;
int g_registrations = 0;
void (*g_realRegistration)(CShootingWorld&, CLua&) = nullptr;

// Stands in for the stage task: preloads as a stage does at its start, then ends the episode.
class StandInStage : public Task {
public:
    void Update() override {
        CShootingWorld* w = g_ShootingWorld;
        if (frame_++ == 0) {
            w->PreloadResources();
            w->PreloadResources2();
            w->LoadPlayerResources();
            return;
        }
        const Ending e = g_endings.at(g_nextEnding++);
        if (e.score >= 0) g_GameData->SetScore(e.score);
        if (e.how == Ending::kQuit) w->EndEpisodeQuit();
        if (e.how == Ending::kGameOver) w->EndEpisodeGameOver(e.stage);
        if (e.how == Ending::kClear) w->EndEpisodeCleared(e.stage);
        delete this;
    }
    void Draw() override {}

private:
    int frame_ = 0;
};

class ShootingEpisode : public ::testing::Test {
protected:
    ShootingEpisode() {
        saved_ = g_ShootingSeams;
        g_realRegistration = g_ShootingSeams.registerScriptApi;
        g_registrations = 0;
        g_nextEnding = 0;
        g_ShootingSeams.registerScriptApi = [](CShootingWorld& w, CLua& l) {
            ++g_registrations;
            if (g_realRegistration) g_realRegistration(w, l);
        };
        g_ShootingSeams.createStage = [](int, bool) { return new StandInStage != nullptr; };
        vgtest::WriteSampleData(h);  // also forgets the folder listings made before
        counting_ = std::make_unique<CountingSource>(plat::CurrentFileSource());
        plat::SetFileSource(counting_.get());
    }
    ~ShootingEpisode() override {
        ShutdownTaskSystem();
        delete g_ShootingWorld;
        plat::SetFileSource(nullptr);
        g_ShootingSeams = saved_;
    }
    double Var(const char* name) const { return h.engine()->GetVariable(name); }

    vgtest::AdvHarness h;
    ShootingSeams saved_;
    std::unique_ptr<CountingSource> counting_;
};

TEST_F(ShootingEpisode, ThreeEpisodesHandBackTheirResultsAndOnlyTheFirstLoadsAndRegisters) {
    g_endings = {{Ending::kQuit, 1}, {Ending::kGameOver, 3}, {Ending::kClear, 2}};
    ASSERT_TRUE(
        h.Start(vgtest::AdvHarness::Crlf("TOLVIMAREX 1\nA = _STGCLEAR\n"
                                         "TOLVIMAREX 3\nB = _STGCLEAR\n"
                                         "TOLVIMAREX 2\nC = _STGCLEAR\nDONE = 1\n")));
    for (int i = 0; i < 40 && Var("DONE") != 1.0; ++i) h.RunFrames(1);
    ASSERT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("A"), 0.0);  // quit from the pause menu
    EXPECT_EQ(Var("B"), 2.0);  // game over on stage 3
    EXPECT_EQ(Var("C"), 2.0);  // the target stage cleared
    ASSERT_NE(g_ShootingWorld, nullptr);
    EXPECT_EQ(g_ShootingWorld->targetStage, 2);
    EXPECT_EQ(g_ShootingWorld->active, 0);

    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(g_ShootingWorld->preloadRuns, 1);
    EXPECT_EQ(g_ShootingWorld->preload2Runs, 1);
    for (const char* name : {"sound\\MEDAL.WAV", "bullet\\bullet.ssf", "bullet\\ml\\004.xml",
                             "scripts\\script.x", "text\\result\\equal.png", "sound\\MISSILE1.wav",
                             "player\\tolvimar\\tolvmar.ssf", "sound\\Tolvimar\\B1260.wav"})
        EXPECT_EQ(counting_->OpensOf(name), 1) << name;
    EXPECT_EQ(counting_->OpensOf("scripts\\modadv.lua"), 0);

    // Every file the lists name was there: no box, every slot filled, the script ran.
    EXPECT_EQ(h.Boxes(), std::vector<std::string>{});
    CShootingWorld& w = *g_ShootingWorld;
    for (int i = 0; i < static_cast<int>(WorldSprite::kCount); ++i)
        EXPECT_NE(w.Sprite(static_cast<WorldSprite>(i)).kind, CSprite::kNone) << "sprite " << i;
    for (int i = 0; i < static_cast<int>(WorldPicture::kCount); ++i)
        EXPECT_TRUE(w.Picture(static_cast<WorldPicture>(i)).loaded) << "picture " << i;
    for (int i = 0; i < static_cast<int>(WorldSound::kCount); ++i)
        EXPECT_TRUE(w.Sound(static_cast<WorldSound>(i)).loaded) << "sound " << i;
    for (int slot = 0; slot < CShootingWorld::kBulletSoundSlots; ++slot)
        EXPECT_EQ(w.BulletSound(slot) != nullptr,
                  slot <= 4 || slot == 7 || slot == 8 || slot == 10 || slot == 11 || slot == 19 || slot == 25)
            << slot;
    for (int slot = 0; slot < CShootingWorld::kBulletDocumentSlots; ++slot)
        EXPECT_EQ(w.BulletDocument(slot) != nullptr, slot < 4) << slot;
    lua_getglobal(w.Lua()->State(), "sample_loaded");
    EXPECT_TRUE(lua_toboolean(w.Lua()->State(), -1));
    lua_pop(w.Lua()->State(), 1);
    EXPECT_EQ(w.scriptsLoaded, 1);
    EXPECT_EQ(g_Main->interpreterEnabled, 1);
}

TEST_F(ShootingEpisode, ScoresAreHandedBackWholeAndAClearStoresTheHighScore) {
    g_endings = {{Ending::kClear, 1, 5000000001LL}};
    g_GlobalFlag->SetHighScore(0);
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("TOLVIMAREX 1\nDONE = 1\n")));
    for (int i = 0; i < 20 && Var("DONE") != 1.0; ++i) h.RunFrames(1);
    EXPECT_EQ(Var("_STGCLEAR"), 1.0);
    EXPECT_EQ(Var("_SCORE"), 5000000001.0);
    EXPECT_EQ(Var("_HISCORE"), 5000000001.0);
}

// Stands in for the stage that ends with its tally: the displays and 40,000 points, then the
// tally with its show flag, then (as a stage script does) a fade to black after 700 frames.
class TallyStage : public Task {
public:
    TallyStage() { kind = 50; }  // survives the tally's clean-up
    void Update() override {
        CShootingWorld* w = g_ShootingWorld;
        if (frame_ == 0) {
            w->PreloadResources();
            w->PreloadResources2();
            w->LoadPlayerResources();
            g_GameData->SetStage(w->targetStage);
            tolvimar::CreateStageHud(*w).score->AddScore(40000);
            tally = (new tolvimar::CStageClear(true))->Handle();
        }
        if (++frame_ == 700) {
            g_Main->StartTimedFade(30, -1.0f);
            delete this;
        }
    }
    void Draw() override {}
    static inline TaskHandle tally;

private:
    int frame_ = 0;
};

TEST_F(ShootingEpisode, TheTargetStagesTallyCountsUpAndHandsItsStageAndScoreBack) {
    g_ShootingSeams.createStage = [](int, bool) { return new TallyStage != nullptr; };
    g_GlobalFlag->SetHighScore(0);
    g_GameData->SetScore(0);
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("TOLVIMAREX 2\nDONE = 1\n")));
    h.RunFrames(2);
    auto* tally = TallyStage::tally.As<tolvimar::CStageClear>();
    ASSERT_NE(tally, nullptr);
    EXPECT_EQ(tally->total, 0);  // no player task in this stage
    h.RunFrames(650);
    EXPECT_TRUE(TallyStage::tally);
    EXPECT_EQ(Var("DONE"), 0.0);
    for (int i = 0; i < 200 && Var("DONE") != 1.0; ++i) h.RunFrames(1);
    ASSERT_EQ(Var("DONE"), 1.0);
    EXPECT_FALSE(TallyStage::tally);
    EXPECT_EQ(Var("_STGCLEAR"), 2.0);
    EXPECT_EQ(Var("_SCORE"), 40000.0);
    EXPECT_EQ(Var("_HISCORE"), 40000.0);
    EXPECT_EQ(g_ShootingWorld->mode, CShootingWorld::kModeEnded);
}

// After the dark type the common charge glow comes back; a type change releases every voice
// slot the old type filled (also those only the dark type fills) and loads the new type's.
TEST_F(ShootingEpisode, ATypeChangeReloadsItsOwnChargeGlowAndReleasesTheOldVoices) {
    g_endings = {{Ending::kQuit, 1}};
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("TOLVIMAREX 1\nDONE = 1\n")));
    for (int i = 0; i < 20 && Var("DONE") != 1.0; ++i) h.RunFrames(1);
    CShootingWorld& w = *g_ShootingWorld;
    ASSERT_EQ(w.cachedPlayerType, 0);
    EXPECT_EQ(w.ChargeGlowName(), shooting_data::kChargeGlow);

    w.playerType = 3;
    w.LoadPlayerResources();
    EXPECT_EQ(w.ChargeGlowName(), shooting_data::kDarkChargeGlow);
    EXPECT_NE(w.Voice(8), nullptr);  // filled only by the dark type
    EXPECT_EQ(w.LifeIcon(), &w.Sprite(WorldSprite::kLifeIcon3));

    const int glowOpens = counting_->OpensOf(shooting_data::kChargeGlow);
    w.playerType = 0;
    w.LoadPlayerResources();
    EXPECT_EQ(w.ChargeGlowName(), shooting_data::kChargeGlow);
    EXPECT_EQ(counting_->OpensOf(shooting_data::kChargeGlow), glowOpens + 1);
    EXPECT_EQ(w.Voice(8), nullptr);
    EXPECT_NE(w.Voice(38), nullptr);
    ASSERT_NE(w.PlayerSprite(), nullptr);
    EXPECT_NE(w.BombPicture(5), nullptr);

    // The same type again loads nothing.
    const auto before = counting_->opens;
    w.LoadPlayerResources();
    EXPECT_EQ(counting_->opens, before);
    EXPECT_EQ(h.Boxes(), std::vector<std::string>{});
}

TEST_F(ShootingEpisode, TheModListRunsInItsOrderWhenItsFirstFileExists) {
    std::string order;
    for (const char* name : shooting_data::ModScripts())
        h.WriteDataFile(name, std::string("order = (order or '') .. [[") + name + ";]]\n");
    g_endings = {{Ending::kQuit, 1}};
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("TOLVIMAREX 1\nDONE = 1\n")));
    for (int i = 0; i < 20 && Var("DONE") != 1.0; ++i) h.RunFrames(1);
    lua_State* L = g_ShootingWorld->Lua()->State();
    lua_getglobal(L, "order");
    const std::string ran = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    for (const char* name : shooting_data::ModScripts()) order += std::string(name) + ";";
    EXPECT_EQ(ran, order);
    EXPECT_EQ(shooting_data::ModScripts().size(), 49u);
    EXPECT_EQ(counting_->OpensOf("scripts\\script.x"), 0);
}

}  // namespace
