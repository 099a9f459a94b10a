// The stage's displays: the score with its cap, high score and medals, the life and bomb icons,
// the combo counter's slides, the score popups, the ticker and the start banner.
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/config/global_config.h"
#include "media/sound/sound.h"
#include "shooting/actors/bombs.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage_seams.h"
#include "tests/support/shooting_stage_fixture.h"
#include "tests/support/ssad_writer.h"

namespace {

using stagetest::StageTest;
using tolvimar::CAddScore;
using tolvimar::CCombo;
using tolvimar::CScore;

class Hud : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        g_StageSeams.awardMedal = [](int medal) {
            g_banners.push_back(medal);
            g_GlobalFlag->SetMedal(medal, 2);
        };
        g_banners.clear();
    }
    void TearDown() override {
        g_StageSeams.awardMedal = nullptr;
        Main().input.CurrentStream().playback = false;
        StageTest::TearDown();
    }
    CScore* NewScore(int64_t runScore, int64_t highScore) {
        g_GameData->SetScore(runScore);
        g_GlobalFlag->SetHighScore(highScore);
        for (int m = 0; m < 100; ++m) g_GlobalFlag->SetMedal(m, 0);
        return tolvimar::CreateStageHud(*world).score;
    }
    static inline std::vector<int> g_banners;
};

// A stand-in player showing a bomb stock.
class StockPlayer : public Task, public IShootingPlayer {
public:
    explicit StockPlayer(int bombs) : bombs_(bombs) {}
    void Update() override {}
    void Draw() override {}
    float DrawnX() const override { return 0; }
    float DrawnY() const override { return 0; }
    int32_t Bombs() const override { return bombs_; }
    void SetBombs(int32_t b) override { bombs_ = b; }
    void AddOption() override {}
    int32_t OptionLevel() const override { return 0; }

private:
    int bombs_;
};

TEST_F(Hud, AddScoreCapsCountsAndAwardsOnlyTheHighestBracket) {
    const struct {
        const char* what;
        int64_t start, high;
        std::vector<int32_t> amounts;
        int64_t score, shownHigh;
        float remainder;
        std::vector<int> medals;
    } cases[] = {
        {"cap", 9999999999LL, 0, {1}, 9999999999LL, 9999999999LL, 0.0f, {42}},
        {"just below the cap", 9999999990LL, 9999999999LL, {100}, 9999999999LL, 9999999999LL, 0.0f, {42}},
        {"negative lowers, high stays", 5000, 6000, {-7000}, -2000, 6000, 7000.0f, {}},
        {"0 to 250M awards 42 only", 0, 0, {250000000}, 250000000, 250000000, -250000000.0f, {42}},
        {"each bracket once",
         0,
         0,
         {10000000, 1, 40000000, 50000000},
         100000001,
         100000001,
         -50000000.0f,
         {39, 40, 41}},
        {"below the lowest bracket", 0, 0, {9999999}, 9999999, 9999999, -9999999.0f, {}},
    };
    for (const auto& c : cases) {
        g_banners.clear();
        CScore* score = NewScore(c.start, c.high);
        for (int32_t a : c.amounts) score->AddScore(a);
        EXPECT_EQ(score->Score(), c.score) << c.what;
        EXPECT_EQ(score->HighScore(), c.shownHigh) << c.what;
        EXPECT_EQ(score->ScoreFigure().remainder, c.remainder) << c.what;
        EXPECT_EQ(g_banners, c.medals) << c.what;
        for (int m : c.medals) EXPECT_EQ(g_GlobalFlag->GetMedal(m), 2) << c.what;
        KillTasksOfKind(CScore::kTaskKind);
        KillTasksOfKind(tolvimar::CPlayerLife::kTaskKind);
    }
}

// An owned bracket stops the medal test there: the lower ones are never tried.
TEST_F(Hud, AnOwnedBracketBlocksTheLowerMedals) {
    CScore* score = NewScore(0, 0);
    g_GlobalFlag->SetMedal(42, 1);
    score->AddScore(220000000);
    score->AddScore(1);
    EXPECT_TRUE(g_banners.empty());
    for (int m = 39; m <= 41; ++m) EXPECT_EQ(g_GlobalFlag->GetMedal(m), 0);
}

TEST_F(Hud, ReplaysCountTheScoreButNeitherHighScoreNorMedals) {
    CScore* score = NewScore(0, 500);
    Main().input.CurrentStream().playback = true;
    score->AddScore(20000000);
    EXPECT_EQ(score->Score(), 20000000);
    EXPECT_EQ(score->HighScore(), 500);
    EXPECT_TRUE(g_banners.empty());
    EXPECT_EQ(g_GlobalFlag->GetMedal(39), 0);
}

// The world stores the display's high score once a stage shows one.
TEST_F(Hud, StoreScoreTakesTheDisplaysHighScore) {
    CScore* score = NewScore(100, 7000);
    score->AddScore(9000);
    g_GameData->SetScore(1);
    world->StoreScore();
    EXPECT_EQ(g_GlobalFlag->GetHighScore(), 9100);
    KillTasksOfKind(CScore::kTaskKind);
    world->StoreScore();
    EXPECT_EQ(g_GlobalFlag->GetHighScore(), 1);
}

// Frame check: the score's digits stand right-aligned at x 250 with the first one enlarged; the
// life icons are lives - 1; the bomb icons follow the player's stock and are absent without one.
TEST_F(Hud, DigitsAndIconsOnScreen) {
    NewScore(12345, 0);
    const uint32_t black = 0;
    struct Probe {
        int x, y;
        bool lit = true;
    };
    auto check = [&](const char* what, const std::vector<Probe>& probes) {
        ClearScreen();
        DrawAllTasks();
        for (const Probe& p : probes)
            EXPECT_EQ(Pixel(p.x, p.y) != black, p.lit) << what << " " << p.x << "," << p.y;
    };
    // Five digits 14 pixels apart end at 250; the first (centre 194) is 1.3 x 32 wide.
    check("score", {{250, 20}, {176, 20}, {171, 20, false}, {270, 20, false}});

    g_GameData->SetLives(1);
    check("one life", {{48, 60, false}});
    g_GameData->SetLives(20);
    check("twenty lives", {{48 + 48 * 18, 60}, {48 + 48 * 19, 60, false}});

    check("no player", {{48, 530, false}});
    auto* player = new StockPlayer(3);
    world->player = player->Handle();
    check("three bombs", {{48, 530}, {48 + 32 * 2, 530}, {48 + 32 * 3 + 8, 530, false}});
    delete player;
}

// Counts no run reaches (a forged record's lives, a player's bombs of 2^31-1) draw one row of
// icons, those that start inside the screen; counts a run reaches draw every icon.
TEST_F(Hud, AnIconRowDrawsNoMoreIconsThanStartInsideTheScreen) {
    tolvimar::CreateStageHud(*world);
    auto* lives = new tolvimar::CPlayerLife(nullptr, 32, 48);
    auto* bombs = new tolvimar::CPlayerBomb(nullptr, 32, 520);
    auto* player = new StockPlayer(10);
    world->player = player->Handle();
    const int64_t width =
        g_GlobalConfig ? g_GlobalConfig->screenWidth : tolvimar::CIconRow::kFallbackScreenWidth;
    g_GameData->SetLives(20);
    EXPECT_EQ(lives->Shown(), 19);
    EXPECT_EQ(bombs->Shown(), 10);
    g_GameData->SetLives(INT32_MIN);
    EXPECT_EQ(lives->Shown(), 0);
    player->SetBombs(INT32_MIN);
    EXPECT_EQ(bombs->Shown(), 0);
    struct Row {
        const char* what;
        tolvimar::CIconRow* row;
        int64_t step;
    };
    g_GameData->SetLives(INT32_MAX);
    player->SetBombs(INT32_MAX);
    for (const Row& r : {Row{"lives", lives, 48}, Row{"bombs", bombs, 32}}) {
        const int64_t shown = r.row->Shown();
        EXPECT_LT(32 + r.step * (shown - 1), width) << r.what << ": the last icon starts inside";
        EXPECT_GE(32 + r.step * shown, width) << r.what << ": the next would start outside";
    }
    ClearScreen();
    DrawAllTasks();  // the HUD's own rows, with their icons, draw one row each
    EXPECT_NE(Pixel(48, 60), 0u);
    EXPECT_NE(Pixel(48, 530), 0u);
    delete lives;
    delete bombs;
    delete player;
}

// The combo label slides in from 500 pixels over 30 frames, shrinking from 4 x width and growing
// from a quarter of its height; 120 frames after the last count it slides out and ends a fever.
TEST_F(Hud, ComboSlidesInHoldsAndSlidesOutEndingTheFever) {
    tolvimar::CreateStageHud(*world);
    auto* combo = world->combo.As<CCombo>();
    ASSERT_NE(combo, nullptr);
    combo->count.SetValue(5);
    combo->Show();
    const struct {
        int frame, offsetX;
        float scaleX, scaleY;
    } slide[] = {
        {1, 500, 4.0f, 0.25f},                                          // b 30: p 0
        {15, 146, 4.0f - 3.0f * 329 / 465, 0.25f + 0.75f * 329 / 465},  // b 16: p 329
        {30, 1, 4.0f - 3.0f * 464 / 465, 0.25f + 0.75f * 464 / 465},    // b 1: p 464
        {31, 1, 1.0f, 1.0f},                                            // holding
    };
    int done = 0;
    for (const auto& s : slide) {
        Updates(s.frame - done);
        done = s.frame;
        EXPECT_EQ(combo->offsetX, s.offsetX) << s.frame;
        EXPECT_FLOAT_EQ(combo->scaleX, s.scaleX) << s.frame;
        EXPECT_FLOAT_EQ(combo->scaleY, s.scaleY) << s.frame;
    }
    EXPECT_EQ(combo->comboState, CCombo::kHolding);

    // A count while holding only renews the hold.
    Updates(50);
    combo->Show();
    EXPECT_EQ(combo->comboState, CCombo::kHolding);
    EXPECT_EQ(combo->hold, 120);

    class Fever : public Task, public tolvimar::IComboFever {
    public:
        void Update() override {}
        void Draw() override {}
        void SetFrameAndLength(int32_t f, int32_t l) override { frame = f, length = l; }
        int32_t frame = 100, length = 3600;
    };
    auto* fever = new Fever;
    world->fever = fever->Handle();
    Main().modal = 1;
    Updates(200);  // a modal screen stops the display
    EXPECT_EQ(combo->hold, 120);
    Main().modal = 0;
    Updates(120);
    EXPECT_EQ(combo->comboState, CCombo::kSlidingOut);
    Updates(15);
    EXPECT_EQ(combo->offsetX, 112);  // b 16: (15 x 14 / 2) x 500 / 465
    // A count while sliding out starts the slide-in again.
    combo->Show();
    EXPECT_EQ(combo->comboState, CCombo::kSlidingIn);
    EXPECT_EQ(combo->slideIn, 30);
    Updates(30 + 120 + 30);
    EXPECT_EQ(combo->comboState, CCombo::kHidden);
    EXPECT_EQ(combo->count.value, 0);
    EXPECT_EQ(fever->frame, 60);
    EXPECT_EQ(fever->length, 60);
    delete fever;
}

TEST_F(Hud, PopupScaleFollowsTheValue) {
    const std::pair<int32_t, float> cases[] = {{100, 1.0f},  {249, 1.0f},   {250, 1.1f},       {2500, 2.0f},
                                               {7500, 4.0f}, {10000, 4.0f}, {2000000000, 4.0f}};
    for (const auto& [value, scale] : cases) EXPECT_FLOAT_EQ(CAddScore::ScaleOf(value), scale) << value;
}

// At most 100 popups live; the 101st is never made. With more than 80 alive, popups older than
// 20 frames go at once; a lone popup fades over 128 frames.
TEST_F(Hud, PopupsAreCappedThinnedAndFade) {
    ASSERT_EQ(tolvimar::g_AddScoreCount, 0);
    for (int i = 0; i < 100; ++i) ASSERT_NE(CAddScore::Create(0, nullptr, 100, 0, 1024), nullptr);
    EXPECT_EQ(CAddScore::Create(0, nullptr, 100, 0, 1024), nullptr);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 100);
    KillTasksOfKind(CAddScore::kTaskKind);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 0);

    for (int i = 0; i < 81; ++i) CAddScore::Create(0, nullptr, 100, 0, 1024);
    Updates(21);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 81);  // 21 frames old now
    Updates(1);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 80);  // the first one went; 80 is no crowd
    Updates(1);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 80);
    KillTasksOfKind(CAddScore::kTaskKind);

    CAddScore* popup = CAddScore::Create(10, nullptr, 500, 20, 1024);
    Updates(2);
    EXPECT_FLOAT_EQ(popup->y, 20.0f - 8.0f - 8.0f / 1.1f);
    Updates(125);
    EXPECT_EQ(popup->figure.alpha, 1);
    Updates(1);
    EXPECT_EQ(tolvimar::g_AddScoreCount, 0);
}

// Figures that count toward a new value (score, high score, popups, combo with its pop, the
// tally) and the bomb's flash show the same picture in a frame whether or not the frames before
// it were drawn: a slow machine that skips draws never changes what later frames show.
TEST_F(Hud, CountsAndFlashesShowTheSameAfterSkippedDraws) {
    const struct {
        const char* what;
        int frames;
        std::function<void()> start;
    } scenes[] = {
        // Counting down through five digit counts: the sample digits differ only in number.
        {"score", 130, [this] { NewScore(99999, 0)->AddScore(-99999); }},
        {"popup", 40, [] { tolvimar::ShowScorePopup(1234, 0, -100, 1024); }},
        {"combo with pop", 40,
         [this] {
             tolvimar::CreateStageHud(*world);
             auto* combo = world->combo.As<CCombo>();
             combo->count.SetValue(123);
             combo->count.popCounter = 30;
             combo->Show();
         }},
        {"tally", 130,
         [this] {
             world->player = (new StockPlayer(2))->Handle();
             (new tolvimar::CStageClear(true))->frame = 290;  // its rows show from 300, the total from 400
         }},
        {"bomb flash", 40, [this] { new tolvimar::CBomb1B(world->BombPicture(0)); }},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.what);
        // Pictures by frame, drawing every `every` frames.
        auto run = [&](int every) {
            ShutdownTaskSystem();
            InitTaskSystem();
            const CRand visual = Main().random;
            const CMt19937 play = world->random;
            scene.start();
            std::map<int, uint64_t> pictures;
            for (int frame = 0; frame < scene.frames; ++frame) {
                UpdateAllTasks();
                if (frame % every != 0) continue;
                ClearScreen();
                DrawAllTasks();
                const plat::gfx::Surface* screen = plat::gfx::LookupSurface(Main().mainSurface);
                uint64_t h = 1469598103934665603ULL;
                for (int y = 0; y < screen->height; ++y)
                    for (int x = 0; x < screen->width; ++x)
                        h = (h ^ screen->pixels[y * screen->stride + x]) * 1099511628211ULL;
                pictures[frame] = h;
            }
            Main().random = visual;
            world->random = play;
            return pictures;
        };
        const std::map<int, uint64_t> every = run(1), skipping = run(3);
        ASSERT_EQ(skipping.size(), static_cast<size_t>((scene.frames + 2) / 3));
        std::set<uint64_t> distinct;
        for (const auto& [frame, picture] : skipping) {
            EXPECT_EQ(picture, every.at(frame)) << "frame " << frame;
            distinct.insert(picture);
        }
        EXPECT_GT(distinct.size(), 3u) << "the scene shows no change";
    }
}

// A 400-pixel picture: -432 stays, the update that reaches -434 wraps to -2.
TEST_F(Hud, TickerWrapsEveryPictureWidthPlus32) {
    h.WriteDataFile("system\\ticker.png", std::string());
    auto* ticker = new tolvimar::CInformation("system\\ticker.png", 535.0f);
    EXPECT_EQ(ticker->firstX, 1024.0f);
    ticker->picture.width = 400;
    ticker->firstX = -430.0f;
    Updates(1);
    EXPECT_EQ(ticker->firstX, -432.0f);
    Updates(1);
    EXPECT_EQ(ticker->firstX, -2.0f);
    Main().modal = 1;  // the ticker runs under modal screens
    Updates(1);
    EXPECT_EQ(ticker->firstX, -4.0f);
}

// A banner profile with one motion of the given length, drawn over the top-left corner.
std::string BannerProfile(vgtest::AdvHarness& h, const std::string& stem, int frames) {
    vgtest::SsadWriter w(vgtest::SsadWriter::Header{204800, static_cast<uint32_t>(frames), 0, 2u, 60, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Name("body").Area(0, 0, 32, 32).Origin(0, 0).Flags("HIDE", {{0, 0}});
    w.Values("PRIO", {{0, 0}});
    const std::string motion = w.bytes();
    h.WriteDataFile("system\\" + stem + ".ssad", motion);
    std::ifstream picture(h.DataDisk() + "player/bomb/bomb.png", std::ios::binary);
    h.WriteDataFile("system\\" + stem + ".png", std::string(std::istreambuf_iterator<char>(picture), {}));
    h.WriteDataFile("system\\" + stem + ".ssf", "[Source]\r\nlist_max=1\r\n1=.\\" + stem +
                                                    ".png\r\n[Motion]\r\nlist_max=1\r\n1=.\\" + stem +
                                                    ".ssad\r\n");
    return "system\\" + stem + ".ssf";
}

TEST_F(Hud, BannerPlaysItsSoundsAndEndsWithItsMotion) {
    for (int frames : {200, 100}) {
        const std::string file = BannerProfile(h, "banner" + std::to_string(frames), frames);
        auto* banner = new tolvimar::CReadyGo(file, "sound\\next.wav", "sound\\over.wav");
        const TaskHandle handle = banner->Handle();
        ASSERT_TRUE(banner->firstSound.loaded && banner->secondSound.loaded);
        int firstAt = -1, secondAt = -1, updates = 0;
        while (handle && updates < 400) {
            UpdateAllTasks();
            ++updates;
            if (!handle) break;
            if (firstAt < 0 && banner->firstSound.restartGuard) firstAt = banner->frame - 1;
            if (secondAt < 0 && banner->secondSound.restartGuard) secondAt = banner->frame - 1;
            if (updates == 10) {  // frame check: the banner covers the corner of the screen
                ClearScreen();
                DrawAllTasks();
                EXPECT_NE(Pixel(4, 4), 0u) << frames;
                EXPECT_EQ(Pixel(40, 40), 0u) << frames;
            }
        }
        EXPECT_EQ(firstAt, 30) << frames;
        EXPECT_EQ(secondAt, frames == 200 ? 160 : -1) << frames;
        EXPECT_NEAR(updates, frames, 2) << frames;
    }
}

}  // namespace
