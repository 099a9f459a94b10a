// The date card and the month calendar: their slides frame by frame (worked out from the slide
// rules by hand), where the card draws its base, weekday, day and month, the modal freeze, the
// date commands' weekday and the card's lifecycle, and the calendar's mark on today's square.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "adv/screens/widgets/date_card.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/game_date.h"
#include "core/util/fastmath.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

constexpr int kBaseW = 200, kBaseH = 160;
constexpr uint32_t kBaseColour = 0x304050;

uint32_t WeekdayColour(int w) {
    return 0x800000u | uint32_t(w * 30) << 8;
}
uint32_t NumberColour(int n) {
    return 0x000080u | uint32_t(n * 8) << 16;
}

bool Alive(const TaskHandle& h) {
    return h.Get() != nullptr;
}

class DateCardTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Solid("Parts\\calendar\\base.png", kBaseW, kBaseH, 0xFF000000u | kBaseColour);
        const char* names[7] = {"nichi", "getsu", "ka", "sui", "moku", "kin", "do"};
        for (int w = 0; w < 7; ++w)
            Solid(std::string("Parts\\calendar\\day_youbi_") + names[w] + ".png", 20, 10,
                  0xFF000000u | WeekdayColour(w));
        for (int n = 1; n <= 31; ++n) {
            char name[48];
            std::snprintf(name, sizeof name, "Parts\\calendar\\day_%02d.png", n);
            Solid(name, 16, 16, 0xFF000000u | NumberColour(n));
        }
        SetDate(2024, 3, 9);
    }
    // Starts the engine on the script (LF line ends).
    void Begin(const std::string& script = "\n") { Start(std::string(), vgtest::AdvHarness::Crlf(script)); }
    static void SetDate(int y, int m, int d) { WriteGameDate(*g_GameData, {y, m, d, 0}); }
    double Var(const char* name) const { return h.engine()->GetVariable(name); }
};

TEST_F(DateCardTest, SlidesInFromBeyondTheCornerAndOutTowardIt) {
    Begin();
    // In: k = (201 - t) t / 2, offset = k W / 5050 - W; out: k = t (t + 1) / 2, offset = -k W / 5050.
    struct Case {
        bool closing;
        int frames;
        float x, y;
    } cases[] = {
        {false, 1, 100.0f * 200 / 5050 - 200, 100.0f * 160 / 5050 - 160},
        {false, 50, 3775.0f * 200 / 5050 - 200, 3775.0f * 160 / 5050 - 160},
        {false, 100, 0, 0},
        {false, 140, 0, 0},
        {true, 1, -200.0f / 5050, -160.0f / 5050},
        {true, 50, -1275.0f * 200 / 5050, -1275.0f * 160 / 5050},
        {true, 99, -4950.0f * 200 / 5050, -4950.0f * 160 / 5050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.closing ? "out " : "in ") << c.frames);
        auto* card = new CDate();
        EXPECT_FALSE(card->shown);
        card->Open();
        EXPECT_EQ(card->slideX, -kBaseW);  // before its first frame
        if (c.closing) {
            for (int i = 0; i < 100; ++i) card->Update();
            card->Close();
        }
        for (int i = 0; i < c.frames; ++i) card->Update();
        EXPECT_NEAR(card->slideX, c.x, 1e-3);
        EXPECT_NEAR(card->slideY, c.y, 1e-3);
        EXPECT_EQ(card->t, std::min(c.frames, 100));
        delete card;
    }
    // The 100th frame out ends the card.
    auto* card = new CDate();
    TaskHandle alive = card->Handle();
    card->Open();
    card->Close();
    for (int i = 0; i < 99; ++i) card->Update();
    EXPECT_TRUE(Alive(alive));
    card->Update();
    EXPECT_FALSE(Alive(alive));
}

TEST_F(DateCardTest, DrawsItsPicturesAtTheBobbingOriginAndFreezesWhileModal) {
    Begin();
    auto* card = new CDate();  // 9 March 2024: a Saturday
    card->Open();
    for (int i = 0; i < 100; ++i) card->Update();
    const int ox = int(16 + 5.0f * FastCos(0.05f * 100.0f)), oy = int(16 + 5.0f * FastSin(0.05f * 100.0f));
    ClearScreen(0);
    card->Draw();
    EXPECT_EQ(Pixel(ox + 1, oy + 1), kBaseColour);
    EXPECT_EQ(Pixel(ox + 120 + 1, oy + 12 + 1), WeekdayColour(6));
    EXPECT_EQ(Pixel(ox + 80 + 1, oy + 112 + 1), NumberColour(9));  // the day
    EXPECT_EQ(Pixel(ox + 36 + 1, oy + 44 + 1), NumberColour(3));   // the month
    EXPECT_EQ(Pixel(ox - 1, oy + 1), 0u);

    // Modal: no slide, no bob, still drawn.
    card->Close();
    card->Update();
    const float x = card->slideX;
    const int f = card->f;
    h.main().modal = 1;
    for (int i = 0; i < 20; ++i) card->Update();
    EXPECT_EQ(card->slideX, x);
    EXPECT_EQ(card->f, f);
    ClearScreen(0);
    card->Draw();
    const int mx = int(x + 16 + 5.0f * FastCos(0.05f * float(f)));
    const int my = int(card->slideY + 16 + 5.0f * FastSin(0.05f * float(f)));
    EXPECT_EQ(Pixel(mx + 1, my + 1), kBaseColour);
    h.main().modal = 0;
    delete card;
}

TEST_F(DateCardTest, OpenRestartsTheSlideInAndCloseEndsAHiddenCardAtOnce) {
    Begin();
    auto* card = new CDate();
    card->Open();
    for (int i = 0; i < 100; ++i) card->Update();
    card->Open();  // open already: nothing
    EXPECT_EQ(card->slideX, 0.0f);
    card->Close();
    for (int i = 0; i < 30; ++i) card->Update();
    card->Open();  // during the slide-out: in again from (-W, -H)
    EXPECT_EQ(card->state, CDate::kOpen);
    EXPECT_EQ(card->t, 0);
    EXPECT_EQ(card->slideX, -kBaseW);
    EXPECT_EQ(card->slideY, -kBaseH);
    delete card;

    // A card made hidden (by the date's advance) and closed would never end: it goes at once.
    auto* hidden = new CDate();
    TaskHandle alive = hidden->Handle();
    hidden->Close();
    EXPECT_FALSE(Alive(alive));
}

TEST_F(DateCardTest, DateCommandsKeepTheStoredWeekdayUntilTheCardWorksItOut) {
    g_GameData->SetInt(gameblock::kGameDate + 4, 2);  // the weekday stored before
    Begin("DATE_SET 2024, 3, 9\nW1 = _WEEK\nDATE_OPEN\nW2 = _WEEK\nDATE_ADD 30\nWAIT 1000\n");
    ASSERT_FALSE(HasFatalFailure());
    h.RunFrames(1);
    EXPECT_EQ(Var("W1"), 2.0);  // DATE_SET does not work the weekday out
    EXPECT_EQ(Var("W2"), 2.0);  // the variable is set by the date commands only
    // DATE_OPEN's card worked out Saturday; DATE_ADD 30 from 9 March: 8 April, a Monday.
    EXPECT_EQ(Var("_MONTH"), 4.0);
    EXPECT_EQ(Var("_DAY"), 8.0);
    EXPECT_EQ(Var("_WEEK"), 1.0);
    EXPECT_EQ(g_GameData->GetText(gameblock::kSceneTitle, 1024), "3月9日");
    auto* card = h.engine()->dateDisplay.As<CDate>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->shown);
    h.RunFrames(100);
    ClearScreen(0);
    card->Draw();
    const int ox = int(16 + 5.0f * FastCos(0.05f * float(card->f))),
              oy = int(16 + 5.0f * FastSin(0.05f * float(card->f)));
    EXPECT_EQ(Pixel(ox + 121, oy + 13), WeekdayColour(1));
    EXPECT_EQ(Pixel(ox + 81, oy + 113), NumberColour(8));
    EXPECT_EQ(Pixel(ox + 37, oy + 45), NumberColour(4));
}

// ---------------------------------------------------------------- the month calendar

TEST(MonthCalendar, TodaysSquareCountsWeeksFromTheFirstsWeekday) {
    struct Case {
        int day, first, x, y;
    } cases[] = {
        {1, 5, 726, 246}, {3, 5, 231, 311}, {31, 5, 231, 571}, {1, 0, 231, 246},
        {7, 0, 825, 246}, {8, 0, 231, 311}, {30, 6, 231, 571},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        CCalender2::MarkPlace(c.day, c.first, &x, &y);
        EXPECT_EQ(x, c.x) << c.day << " " << c.first;
        EXPECT_EQ(y, c.y) << c.day << " " << c.first;
    }
}

class MonthCalendarTest : public DateCardTest {
protected:
    void SetUp() override {
        DateCardTest::SetUp();
        if (HasFatalFailure()) return;
        Solid("Parts\\calendar\\calendar_3.png", 600, 400, 0xFF000000u | 0x203060);
        Solid("Parts\\calendar\\calendar_today.png", 10, 10, 0xFF000000u | 0xF0F020);
    }
};

TEST_F(MonthCalendarTest, RisesWithTheMarkShrinkingAndSinksOut) {
    Begin();
    // H = 480; in: k = (161 - t) t / 2, slide = H - k H / 3240, mark 400 - k 300 / 3240 %,
    // alpha t 255 / 80; out: k = t (t + 1) / 2, slide = k H / 3240, alpha 255 - t 255 / 80.
    auto* cal = new CCalender2();
    TaskHandle alive = cal->Handle();
    cal->LoadMonthPicture();
    EXPECT_EQ(cal->pictureX, 20);
    EXPECT_EQ(cal->pictureY, 40);
    EXPECT_EQ(cal->markX, 231 + 99 * 6);  // 9 March 2024: the 1st a Friday, the 9th a Saturday
    EXPECT_EQ(cal->markY, 246 + 65 * 1);
    struct Step {
        int frames;
        int slide;
        float mark, alpha;
    } in[] = {{1, 468, 400 - 80 * 300 / 3240.0f, 255 / 80.0f},
              {39, 121, 400 - 2420 * 300 / 3240.0f, 40 * 255 / 80.0f},
              {40, 0, 100, 255},
              {20, 0, 100, 255}};
    for (const Step& s : in) {
        for (int i = 0; i < s.frames; ++i) cal->Update();
        EXPECT_EQ(cal->slideY, s.slide) << cal->t;
        EXPECT_NEAR(cal->markScale, s.mark, 1e-3) << cal->t;
        EXPECT_NEAR(cal->alpha, s.alpha, 1e-3) << cal->t;
    }
    cal->Leave();
    for (int i = 0; i < 40; ++i) cal->Update();
    EXPECT_EQ(cal->slideY, 121);  // 820 x 480 / 3240
    EXPECT_NEAR(cal->alpha, 127.5f, 1e-3);
    EXPECT_EQ(cal->markScale, 100.0f);  // the mark keeps its size
    for (int i = 0; i < 39; ++i) cal->Update();
    EXPECT_TRUE(Alive(alive));
    cal->Update();
    EXPECT_FALSE(Alive(alive));
}

TEST_F(MonthCalendarTest, DrawsTheMonthAndTheMarkOnTodaysSquare) {
    Begin();
    SetDate(2024, 3, 3);  // row 1, column 0
    auto* cal = new CCalender2();
    cal->LoadMonthPicture();
    for (int i = 0; i < 80; ++i) cal->Update();
    ClearScreen(0);
    cal->Draw();
    EXPECT_EQ(Pixel(20 + 231 + 5, 40 + 311 + 5), 0xF0F020u);
    EXPECT_EQ(Pixel(20 + 231 - 2, 40 + 311 + 5), 0x203060u);
    EXPECT_EQ(Pixel(19, 100), 0u);
    delete cal;
}

TEST_F(MonthCalendarTest, ASecondOpenLeavesTheFirstUpAndCloseSendsOnlyTheNewerAway) {
    Begin("CALENDAR_OPEN\nCALENDAR_OPEN\nCALENDAR_CLOSE\nWAIT 1000\n");
    ASSERT_FALSE(HasFatalFailure());
    h.RunFrames(1);
    int up = 0;
    ForEachTask([&](Task* t) { up += dynamic_cast<CCalender2*>(t) != nullptr; });
    EXPECT_EQ(up, 2);
    h.RunFrames(90);
    std::vector<CCalender2*> left;
    ForEachTask([&](Task* t) {
        if (auto* c = dynamic_cast<CCalender2*>(t)) left.push_back(c);
    });
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->state, CCalender2::kOpening);
    EXPECT_EQ(left[0]->slideY, 0);
}

}  // namespace
