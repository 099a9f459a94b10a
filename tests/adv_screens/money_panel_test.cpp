// The money displays: the commands through a panel (counters, variable, popup colour and place,
// the rise sound) with 64-bit sums, the slides, the days-left card, the grouped digits drawn to
// pixels, and MONEY_SET leaving an open panel's figures alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/screens/widgets/money_panel.h"
#include "adv/screens/widgets/value_popup.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/game_date.h"
#include "media/media_objects.h"
#include "tests/adv_screens/lifesim_fixture.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

using namespace lifesim;

struct MoneyPopup {
    int64_t amount;
    bool red;
    int x, y;
    bool operator==(const MoneyPopup&) const = default;
};

std::vector<MoneyPopup> MoneyPopups() {
    std::vector<MoneyPopup> out;
    CMaterials& m = g_Main->media->materials;
    ForEachTaskOfKind(CAdvAddScore::kKind, [&](Task* t) {
        if (auto* p = dynamic_cast<CAdvAddScore*>(t))
            out.push_back({p->figure.value, p->figure.sprite == &m.RedDigits(), int(p->x), int(p->y)});
    });
    return out;
}

int32_t Money() {
    return g_GameData->GetInt(gameblock::kMoney);
}
int32_t Repayment() {
    return g_GameData->GetInt(gameblock::kRepayment);
}

TEST(MoneyCommands, GoThroughThePanelBySignWithTheirPopupsAndTheRiseSound) {
    // The panel's money figure stands at (930 + 268 + slide, 232) when the command runs (slide 320,
    // half the 640 screen, before its first frame): popups at that place - (16, 16), risen one pixel
    // by the frame's update.
    constexpr int kMoneyPopX = 930 + 268 + 320 - 16, kMoneyPopY = 180 + 52 - 16 - 1,
                  kRepayPopY = 180 + 118 - 16 - 1;
    struct Case {
        const char* script;
        int32_t money, repayment;
        std::vector<MoneyPopup> popups;
        bool rise;
    } cases[] = {
        {"MONEY_OPEN\nMONEY_SET 999999000, 5\nMONEY_ADD 5000",
         999999999,
         5,
         {{5000, true, kMoneyPopX, kMoneyPopY}},
         true},
        {"MONEY_OPEN\nMONEY_SUB -300", 3300, 240000000, {{300, true, kMoneyPopX, kMoneyPopY}}, true},
        {"MONEY_OPEN\nMONEY_ADD -300", 2700, 240000000, {{-300, false, kMoneyPopX, kMoneyPopY}}, false},
        {"MONEY_OPEN\nREPAYMENT_SUB 10000", 3000, 239990000, {{-10000, false, kMoneyPopX, kRepayPopY}}, true},
        {"MONEY_OPEN\nREPAYMENT_ADD 10000", 3000, 240010000, {{10000, true, kMoneyPopX, kRepayPopY}}, false},
        {"MONEY_OPEN\nMONEY_ADD 0", 3000, 240000000, {}, false},
        // Sums past 32 bits: held to the maximum and to 0.
        {"MONEY_SET 2147483647, 0\nMONEY_OPEN\nMONEY_ADD 2147483647",
         999999999,
         0,
         {{2147483647, true, kMoneyPopX, kMoneyPopY}},
         true},
        {"MONEY_SET -5, 0\nMONEY_OPEN\nMONEY_SUB 2147483647",
         0,
         0,
         {{-2147483647, false, kMoneyPopX, kMoneyPopY}},
         false},
        // The money-only panel's popups stand at its figure's fixed place - (16, 16).
        {"MINIMONEY_OPEN\nMINIMONEY_SUB 500", 2500, 240000000, {{-500, false, 1184, 43}}, false},
        {"MINIMONEY_OPEN\nMINIMONEY_ADD 500", 3500, 240000000, {{500, true, 1184, 43}}, true},
        {"MINIMONEY_OPEN\nREPAYMENT_SUB 7", 3000, 239999993, {}, false},  // no money panel: silent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        vgtest::AdvHarness run;
        WriteFiles(run);
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.script) + "\nDONE = 1\nWAIT 1000\n")));
        run.RunFrames(1);
        ASSERT_EQ(run.engine()->GetVariable("DONE"), 1.0);
        EXPECT_EQ(Money(), c.money);
        EXPECT_EQ(Repayment(), c.repayment);
        EXPECT_EQ(MoneyPopups(), c.popups);
        auto* panel = run.engine()->moneyDisplay.As<CMoneyPanelBase>();
        if (!panel) panel = run.engine()->miniMoneyDisplay.As<CMoneyPanelBase>();
        ASSERT_NE(panel, nullptr);
        const bool heard =
            panel->riseSound.handle != -1 && plat::SoundIsPlaying(panel->riseSound.handle) == 1;
        EXPECT_EQ(heard, c.rise);
        if (std::string(c.script).find("REPAYMENT") != std::string::npos)
            EXPECT_EQ(run.engine()->GetVariable("_REPAYMENT"), c.repayment);
        else
            EXPECT_EQ(run.engine()->GetVariable("_MONEY"), c.money);
    }
}

class MoneyPanelTest : public WidgetTest {
protected:
};

TEST_F(MoneyPanelTest, SlidesInFromHalfAScreenAndOut) {
    // c = 320; in: k = (161 - t) t / 2, offset c - k c / 3240; out: k = t (t + 1) / 2, offset c k / 3240.
    struct Case {
        int state, t;
        float offset;
    } cases[] = {{0, 0, 320},
                 {0, 1, 320 - 80 * 320 / 3240.0f},
                 {0, 40, 320 - 2420 * 320 / 3240.0f},
                 {0, 80, 0},
                 {1, 1, 320 / 3240.0f},
                 {1, 40, 820 * 320 / 3240.0f},
                 {1, 80, 320}};
    for (const Case& c : cases)
        EXPECT_NEAR(moneypanel::SlideOffset(c.state, c.t, 320), c.offset, 1e-3) << c.state << " " << c.t;

    Begin();
    auto* money = new CMoney();
    TaskHandle alive = money->Handle();
    EXPECT_FALSE(money->shown);
    money->Refresh();
    for (int i = 0; i < 80; ++i) money->Update();
    EXPECT_EQ(money->slideOffset, 0.0f);
    money->Refresh();  // open: nothing
    EXPECT_EQ(money->t, 80);
    money->Close();
    for (int i = 0; i < 79; ++i) money->Update();
    EXPECT_TRUE(alive.Get());
    money->Update();
    EXPECT_FALSE(alive.Get());

    // A panel never opened would never slide out: closing it ends it at once.
    auto* hidden = new CMiniMoney();
    TaskHandle hiddenAlive = hidden->Handle();
    hidden->Close();
    EXPECT_FALSE(hiddenAlive.Get());
}

TEST_F(MoneyPanelTest, TheCalendarCardShowsTheDaysLeftHeldToOneToThirtyOne) {
    Begin();
    struct Case {
        GameDate date;
        int32_t shown;
    } cases[] = {{{2024, 2, 29}, 1}, {{2023, 2, 28}, 1},    {{2026, 1, 1}, 30}, {{2026, 4, 20}, 10},
                 {{2026, 3, 40}, 1}, {{2026, 3, -100}, 31}, {{2026, 0, 1}, 30}};
    for (const Case& c : cases) {
        WriteGameDate(*g_GameData, c.date);
        CMoney money;
        EXPECT_EQ(money.daysLeft, c.shown) << c.date.month << "/" << c.date.day;
    }
    // A new day seen by the panel's frame changes the card.
    WriteGameDate(*g_GameData, {2026, 4, 1, 0});
    auto* money = new CMoney();
    money->Refresh();
    money->Update();
    EXPECT_EQ(money->daysLeft, 29);
    WriteGameDate(*g_GameData, {2026, 4, 25, 0});
    money->Update();
    EXPECT_EQ(money->daysLeft, 5);
    delete money;
}

// The card follows the date whatever its day number: DATE_ADD 31 from 1 January lands on the 1st
// again, and DATE_SET may change the month or the year alone.
TEST_F(MoneyPanelTest, TheDaysLeftFollowADateThatKeepsItsDayNumber) {
    Begin(
        "DATE_SET 2026, 1, 1\nMONEY_OPEN\nPHASE = 1\nWAIT 60\nDATE_ADD 31\nPHASE = 2\nWAIT 60\n"
        "DATE_SET 2026, 4, 1\nPHASE = 3\nWAIT 60\nDATE_SET 2027, 4, 1\nPHASE = 4\nWAIT 10000\n");
    // The panel's frame after the step's date change.
    auto step = [&](double n) {
        for (int i = 0; i < 300 && h.engine()->GetVariable("PHASE") != n; ++i) h.RunFrames(1);
        h.RunFrames(1);
        return h.engine()->GetVariable("PHASE") == n;
    };
    ASSERT_TRUE(step(1));
    auto* money = h.engine()->moneyDisplay.As<CMoney>();
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->daysLeft, 30);
    ASSERT_TRUE(step(2));
    EXPECT_EQ(h.engine()->GetVariable("_MONTH"), 2.0);
    EXPECT_EQ(money->daysLeft, 27) << "1 February 2026";
    ASSERT_TRUE(step(3));
    EXPECT_EQ(money->daysLeft, 29) << "1 April";
    ASSERT_TRUE(step(4));
    EXPECT_EQ(money->daysLeft, 29) << "1 April of the next year: the same";
}

TEST_F(MoneyPanelTest, MoneySetLeavesAnOpenPanelsFiguresUntilTheNextChange) {
    Begin("MONEY_OPEN\nWAIT 100\nMONEY_SET 100, 5\nWAIT 30\nMONEY_ADD 1\nWAIT 10000\n");
    h.RunFrames(1);
    auto* money = h.engine()->moneyDisplay.As<CMoney>();
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->moneyFigure.value, 3000);
    EXPECT_NE(money->moneyFigure.remainder, 0.0f);  // counting up from 0
    h.RunFrames(110);                               // past the first wait, within the second
    EXPECT_EQ(h.engine()->GetVariable("_MONEY"), 100.0);
    EXPECT_EQ(money->moneyFigure.value, 3000);
    EXPECT_EQ(money->repaymentFigure.value, 240000000);
    h.RunFrames(30);
    EXPECT_EQ(Money(), 101);
    EXPECT_EQ(money->moneyFigure.value, 101);
}

TEST_F(MoneyPanelTest, DigitsStandInGroupsOfFourWithTheLeadingOneLarger) {
    Begin();
    CFigure figure;
    moneypanel::SetUpFigure(figure, "Parts\\figure\\g\\");
    figure.SetValue(123456789);
    figure.remainder = 0.0f;
    ClearScreen(0);
    figure.Draw(600, 100);
    // Runs of lit pixels along a row through the digits: each digit 6 wide, 4 apart, 26 more after
    // the 4th and the 8th from the right; the leading digit at 1.2 about its centre.
    std::vector<std::pair<int, int>> runs;  // first x, width
    for (int x = 0; x < 640; ++x) {
        if (Pixel(x, 104) == 0) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == x)
            ++runs.back().second;
        else
            runs.push_back({x, 1});
    }
    ASSERT_EQ(runs.size(), 9u);
    const int starts[8] = {504, 514, 524, 534, 570, 580, 590, 600};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(runs[size_t(i) + 1].first, starts[i]) << i;
        EXPECT_EQ(runs[size_t(i) + 1].second, kDigitW) << i;
    }
    EXPECT_GE(runs[0].second, 7);  // 7.2 wide
    EXPECT_LE(runs[0].first, 468);
    EXPECT_GE(runs[0].first + runs[0].second, 474);
}

}  // namespace
