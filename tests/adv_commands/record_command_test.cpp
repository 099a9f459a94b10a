// Life-simulation commands on the real game record: money and repayment with and without their
// displays (recording stand-ins that keep the record as the displays do), the price factor, owned
// items, the date with its display, the shop's wait, the schedule and the month calendars.
#include <cstdio>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "core/task/task.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

// An ordered log of every call the recording widgets receive; it is cleared per fixture and per
// money case so each check sees only its own script's calls.
std::vector<std::string> g_recordCalls;

// Reads the money and repayment ints straight from the game record rather than from the script
// variables.
int32_t Money() {
    return g_GameData->GetInt(gameblock::kMoney);
}
int32_t Repayment() {
    return g_GameData->GetInt(gameblock::kRepayment);
}

// A money display as the screens make it: it changes the record's counters itself (clamped) and
// counts them on screen.
class RecordingMoney : public Task, public IMoneyDisplay {
public:
    explicit RecordingMoney(std::string name) : name_(std::move(name)) {}
    void Update() override {}
    void Draw() override {}
    void Open() override { g_recordCalls.push_back(name_ + " open"); }
    // Close deletes the display itself, so nothing may touch it once it has closed.
    void Close() override {
        g_recordCalls.push_back(name_ + " close");
        delete this;
    }
    void Refresh() override { g_recordCalls.push_back(name_ + " refresh"); }
    void AddMoney(int32_t n) override {
        g_recordCalls.push_back(name_ + " add " + std::to_string(n));
        g_GameData->AddMoney(n);
    }
    // The amount is negated and passed to the record's AddMoney, so any clamping comes from the
    // record.
    void SubMoney(int32_t n) override {
        g_recordCalls.push_back(name_ + " sub " + std::to_string(n));
        g_GameData->AddMoney(-n);
    }
    void AddRepayment(int32_t n) override {
        g_recordCalls.push_back(name_ + " addrepay " + std::to_string(n));
        g_GameData->AddRepayment(n);
    }
    void SubRepayment(int32_t n) override {
        g_recordCalls.push_back(name_ + " subrepay " + std::to_string(n));
        g_GameData->AddRepayment(-n);
    }

private:
    std::string name_;
};

// The date display: it advances the record's date by the Gregorian calendar.
class RecordingDate : public Task, public IDateDisplay {
public:
    // Logs at construction, so a test can see that a date display was made even if it is never
    // opened.
    RecordingDate() { g_recordCalls.push_back("date made"); }
    void Update() override {}
    void Draw() override {}
    void Open() override { g_recordCalls.push_back("date open"); }
    void Close() override {
        g_recordCalls.push_back("date close");
        delete this;
    }
    void AdvanceDays(int days) override {
        g_recordCalls.push_back("date advance " + std::to_string(days));
        g_GameData->AdvanceDate(days);
    }
    void UpdateWeekday() override {}
};

class RecordingShop : public Task, public IShopWindow {
public:
    // Kind 61 lets the shop test find and delete the window with ForEachTaskOfKind, and deleting
    // it is what ends the engine's wait.
    RecordingShop() { kind = 61; }
    void Update() override {}
    void Draw() override {}
    void OpenShop() override { g_recordCalls.push_back("shop"); }
    void OpenItems() override { g_recordCalls.push_back("items"); }
    void OpenItems2() override { g_recordCalls.push_back("items2"); }
};

class RecordingSchedule : public Task, public ISchedule {
public:
    void Update() override {}
    void Draw() override {}
    // The schedule test sets done by hand to end the engine's wait for this screen.
    bool IsDone() const override { return done; }
    bool done = false;
};

class RecordingMonth : public Task, public IMonthCalendar {
public:
    void Update() override {}
    void Draw() override {}
    void LoadMonthPicture() override { g_recordCalls.push_back("month picture"); }
    void Leave() override { g_recordCalls.push_back("month leave"); }
};

// The recording widgets installed for the life of the object.
struct RecordWidgets {
    // Saves the whole factory table and installs recording versions; the destructor puts the saved
    // table back so that later tests get the real screens.
    RecordWidgets() {
        g_recordCalls.clear();
        saved_ = g_AdvScreenFactories;
        AdvScreenFactories& f = g_AdvScreenFactories;
        f.createMoney = []() -> Task* { return new RecordingMoney("money"); };
        f.createMiniMoney = []() -> Task* { return new RecordingMoney("mini"); };
        f.createDate = []() -> Task* { return new RecordingDate; };
        f.createShopWindow = []() -> Task* { return new RecordingShop; };
        // The five arguments are logged run together, so SCHEDULE 1, 2, 3, 4, 5 logs "schedule
        // 12345".
        f.createSchedule = [](int a, int b, int c, int d, int e) -> Task* {
            g_recordCalls.push_back("schedule " + std::to_string(a) + std::to_string(b) + std::to_string(c) +
                              std::to_string(d) + std::to_string(e));
            return new RecordingSchedule;
        };
        f.createMonthCalendar = []() -> Task* { return new RecordingMonth; };
    }
    ~RecordWidgets() { g_AdvScreenFactories = saved_; }
    AdvScreenFactories saved_;
};

// widgets_ is built after the base class's harness and destroyed before it; the scenario starts
// only in the test body, when the recording factories are already installed.
class RecordCommands : public CommandsTest {
protected:
    RecordWidgets widgets_;
};

TEST(RecordMoney, MoneyGoesThroughTheDisplayBySignOrStraightToTheRecordClamped) {
    // The expected numbers imply that each fresh harness starts the record at 3000 money and
    // 240000000 repayment; two MONEY_ADD 2000000000 stop at 999999999, and REPAYMENT_SUB 300000000
    // stops at 0.
    RecordWidgets widgets;
    struct Case {
        const char* script;
        int32_t money, repayment;
        std::vector<std::string> calls;
    } cases[] = {
        {"MONEY_ADD 500", 3500, 240000000, {}},
        {"MONEY_SUB 5000", 0, 240000000, {}},
        {"MONEY_ADD -200", 2800, 240000000, {}},
        {"MONEY_SUB -200", 3200, 240000000, {}},
        {"MONEY_ADD 0\nMONEY_SUB 0", 3000, 240000000, {}},
        {"MONEY_ADD 2000000000\nMONEY_ADD 2000000000", 999999999, 240000000, {}},
        {"REPAYMENT_ADD 1000", 3000, 240001000, {}},
        {"REPAYMENT_SUB 300000000", 3000, 0, {}},
        {"MONEY_OPEN\nMONEY_ADD 500", 3500, 240000000, {"money refresh", "money add 500"}},
        {"MONEY_OPEN\nMONEY_ADD -300", 2700, 240000000, {"money refresh", "money sub 300"}},
        {"MONEY_OPEN\nMONEY_SUB 200\nMONEY_SUB -50",
         2850,
         240000000,
         {"money refresh", "money sub 200", "money add 50"}},
        {"MONEY_OPEN\nMONEY_ADD 0", 3000, 240000000, {"money refresh"}},
        {"MONEY_OPEN\nREPAYMENT_SUB 5\nREPAYMENT_ADD -5\nREPAYMENT_SUB -1",
         3000,
         239999991,
         {"money refresh", "money subrepay 5", "money subrepay 5", "money addrepay 1"}},
        {"MINIMONEY_OPEN\nMINIMONEY_ADD 7\nMINIMONEY_SUB 2",
         3005,
         240000000,
         {"mini open", "mini add 7", "mini sub 2"}},
        {"MINIMONEY_SUB 10", 2990, 240000000, {}},
    };
    // With a display open the change is routed by sign: MONEY_ADD -300 reaches SubMoney(300),
    // REPAYMENT_ADD -5 reaches SubRepayment(5), and an amount of 0 makes no call. Without an open
    // display the record changes directly and nothing is logged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The log is global and outlives each harness, so it is cleared for every case.
        g_recordCalls.clear();
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.script) + "\nDONE = 1\n")));
        run.RunFrames(1);
        EXPECT_EQ(run.engine()->GetVariable("DONE"), 1.0);
        EXPECT_EQ(Money(), c.money);
        EXPECT_EQ(Repayment(), c.repayment);
        EXPECT_EQ(g_recordCalls, c.calls);
        // Repayment scripts are checked against _REPAYMENT and all others against _MONEY.
        const bool repayment = std::string(c.script).find("REPAYMENT") != std::string::npos;
        if (repayment)
            EXPECT_EQ(run.engine()->GetVariable("_REPAYMENT"), c.repayment);
        else
            EXPECT_EQ(run.engine()->GetVariable("_MONEY"), c.money);
    }
}

TEST_F(RecordCommands, MoneySetWritesTheMisspelledRepaymentVariableOnly) {
    // _REPAYMENT is set to 9 first, to show that MONEY_SET leaves it alone and writes the
    // repayment to _REPLAYMENT.
    Start("_REPAYMENT = 9\nMONEY_SET 100, 5\n");
    Run(1);
    EXPECT_EQ(Money(), 100);
    EXPECT_EQ(Repayment(), 5);
    EXPECT_EQ(Var("_MONEY"), 100.0);
    EXPECT_EQ(Var("_REPLAYMENT"), 5.0);
    EXPECT_EQ(Var("_REPAYMENT"), 9.0);
}

TEST_F(RecordCommands, DisplaysSetAndClearTheirShownFlags) {
    Start("MONEY_OPEN\nMINIMONEY_OPEN\nMONEY_OPEN\nWAIT 2\nMONEY_CLOSE\nMINIMONEY_CLOSE\nMONEY_CLOSE\n");
    const uint8_t* block = g_GameData->block();
    Run(1);
    // The byte at kLifeSimFlags2 follows the full money display and the byte after it follows the
    // mini display.
    EXPECT_EQ(block[gameblock::kLifeSimFlags2], 1);
    EXPECT_EQ(block[gameblock::kLifeSimFlags2 + 1], 1);
    Run(2);
    EXPECT_EQ(block[gameblock::kLifeSimFlags2], 0);
    EXPECT_EQ(block[gameblock::kLifeSimFlags2 + 1], 0);
    // The second MONEY_OPEN refreshes the display it has; the second close finds none.
    EXPECT_EQ(g_recordCalls, (std::vector<std::string>{"money refresh", "mini open", "money refresh", "money close",
                                                 "mini close"}));
}

TEST_F(RecordCommands, PriceUpDoublesTheIntegerPartUpToTheCap) {
    // Item 3's factor of 1.5 has integer part 1, which doubles to 2; item 9 reaching 4 after two
    // calls implies that it starts at 1.
    g_GameData->SetItemPriceFactor(3, 1.5f);
    // 1.5e9 doubles to 3e9, past the cap; the expected 1999999999 and 2000000000 are the same
    // float value, as the double comparison below confirms.
    g_GameData->SetItemPriceFactor(4, 1.5e9f);
    Start(
        "ITEM_PRICEUP 3\nITEM_PRICEUP 9\nITEM_PRICEUP 9\nITEM_PRICEUP 4\nITEM_PRICEUP 4\nITEM_SOLDOUT 5, "
        "7\n");
    Run(1);
    EXPECT_EQ(g_GameData->GetItemPriceFactor(3), 2.0f);
    EXPECT_EQ(g_GameData->GetItemPriceFactor(9), 4.0f);
    EXPECT_EQ(g_GameData->GetItemPriceFactor(4), 1999999999.0f);
    EXPECT_EQ(double(g_GameData->GetItemPriceFactor(4)), 2000000000.0);
    bool soldOut = false;
    // Looks for the item-state entry whose first int is item 5 and reads its sold-out byte, 4
    // bytes further in.
    for (size_t i = 0; i < gameblock::kItemStateCount; ++i) {
        const size_t at = gameblock::kItemStates + i * gameblock::kItemStateSize;
        if (g_GameData->GetInt(at) == 5) soldOut = g_GameData->block()[at + 4] == 1;
    }
    EXPECT_TRUE(soldOut);
}

TEST_F(RecordCommands, OwnedItemsAreAddedWithTheirVariableAndRemovedByIndex) {
    Start(
        "ITEM_GET 12\nITEM_GET 30\nITEM_GET 44\nITEM_DELETE 0\nITEM_DELETE 594\nITEM_DELETE -1\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("_ITEM(12)"), 1.0);
    EXPECT_EQ(Var("_ITEM(44)"), 1.0);
    // ITEM_DELETE 0 removes item 12 and the later items shift down; indexes 594 and -1 remove
    // nothing, _ITEM(12) stays at 1, and the script still reaches DONE.
    EXPECT_EQ(g_GameData->GetOwnedItem(0), 30);
    EXPECT_EQ(g_GameData->GetOwnedItem(1), 44);
    EXPECT_EQ(g_GameData->GetOwnedItem(2), 0);
}

TEST_F(RecordCommands, DateSetKeepsTheWeekdayAndAddCrossesTheYearThroughAHiddenDisplay) {
    // The weekday is an int 4 bytes into the date; it is set to 3 to show that DATE_SET leaves it
    // unchanged.
    g_GameData->SetInt(gameblock::kGameDate + 4, 3);  // the weekday
    Start("DATE_SET 2026, 12, 31\nW = _WEEK\nDATE_ADD 1\n");
    Run(1);
    EXPECT_EQ(Var("W"), 3.0);
    EXPECT_EQ(Var("_YEAR"), 2027.0);
    EXPECT_EQ(Var("_MONTH"), 1.0);
    EXPECT_EQ(Var("_DAY"), 1.0);
    EXPECT_EQ(Var("_WEEK"), 5.0);                                                   // a Friday
    EXPECT_EQ(g_recordCalls, (std::vector<std::string>{"date made", "date advance 1"}));  // never opened
}

// Without a date card the engine moves the game date itself, by the Gregorian calendar.
TEST(RecordDate, DateAddMovesTheGameDateWithoutADateCard) {
    // Each row gives a start date, the days added, and the expected date and weekday; the rows
    // cover 2100 (not a leap year), 2000 (a leap year), a step back across February, and steps
    // across a year boundary.
    struct Case {
        int y, m, d, days;
        int toY, toM, toD, weekday;  // 0 Sunday .. 6 Saturday
    } cases[] = {
        {2026, 12, 31, 1, 2027, 1, 1, 5}, {2024, 2, 28, 1, 2024, 2, 29, 4},
        {2023, 2, 28, 1, 2023, 3, 1, 3},  {2100, 2, 28, 1, 2100, 3, 1, 1},
        {2000, 2, 28, 1, 2000, 2, 29, 2}, {2024, 3, 1, -1, 2024, 2, 29, 4},
        {2026, 1, 31, 30, 2026, 3, 2, 1}, {2026, 1, 1, 365, 2027, 1, 1, 5},
        {2026, 1, 1, 0, 2026, 1, 1, 4},   {2026, 1, 10, -20, 2025, 12, 21, 0},
    };
    // With createDate cleared, DATE_ADD falls back on the engine's own date arithmetic; the saved
    // table is restored after the loop.
    AdvScreenFactories saved = g_AdvScreenFactories;
    g_AdvScreenFactories.createDate = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d << " + " << c.days);
        vgtest::AdvHarness h;
        char script[96];
        std::snprintf(script, sizeof script, "DATE_SET %d, %d, %d\nDATE_ADD %d\n", c.y, c.m, c.d, c.days);
        ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(script)));
        h.RunFrames(1);
        EXPECT_EQ(h.engine()->GetVariable("_YEAR"), c.toY);
        EXPECT_EQ(h.engine()->GetVariable("_MONTH"), c.toM);
        EXPECT_EQ(h.engine()->GetVariable("_DAY"), c.toD);
        EXPECT_EQ(h.engine()->GetVariable("_WEEK"), c.weekday);
    }
    g_AdvScreenFactories = saved;
}

TEST_F(RecordCommands, DateOpenAndCloseSetTheFlagAndTheSceneTitle) {
    Start("DATE_SET 2026, 4, 9\nDATE_OPEN\nWAIT 2\nDATE_CLOSE\n");
    Run(1);
    EXPECT_EQ(g_GameData->block()[gameblock::kLifeSimFlag], 1);
    // DATE_OPEN writes the month and day as the scene title, "4月9日" for 2026-04-09, and DATE_CLOSE
    // empties it again.
    EXPECT_EQ(g_GameData->GetText(gameblock::kSceneTitle, 1024), "4月9日");
    Run(2);
    EXPECT_EQ(g_GameData->block()[gameblock::kLifeSimFlag], 0);
    EXPECT_EQ(g_GameData->GetText(gameblock::kSceneTitle, 1024), "");
    EXPECT_EQ(g_recordCalls, (std::vector<std::string>{"date made", "date open", "date close"}));
}

TEST_F(RecordCommands, ShopStatementsWaitWhileAShopWindowIsUp) {
    Start("SHOPMODE_BUY\nA = 1\nITEMMODE\nB = 1\n");
    // SHOPMODE_BUY opens the window and holds the script while it is up, so A is still 0 three
    // frames later.
    Run(3);
    EXPECT_EQ(Var("A"), 0.0);
    // Deleting the kind-61 window directly is what releases the wait.
    ForEachTaskOfKind(61, [](Task* t) { delete t; });
    Run(1);
    EXPECT_EQ(Var("A"), 1.0);
    EXPECT_EQ(Var("B"), 0.0);
    ForEachTaskOfKind(61, [](Task* t) { delete t; });
    Run(1);
    EXPECT_EQ(Var("B"), 1.0);
    // ITEMMODE reaches OpenItems2, not OpenItems.
    EXPECT_EQ(g_recordCalls, (std::vector<std::string>{"shop", "items2"}));
}

TEST_F(RecordCommands, ScheduleWaitsForItsScreenThenCopiesTheFiveCommands) {
    Start("SCHEDULE 1, 2, 3, 4, 5\nDONE = 1\n");
    Run(2);
    EXPECT_EQ(Var("DONE"), 0.0);
    EXPECT_EQ(g_recordCalls, (std::vector<std::string>{"schedule 12345"}));
    // The five ints are written 4 bytes apart before the screen reports that it is done; they then
    // come back as _SCHEDULE_COMMAND(0) to (4).
    for (int i = 0; i < 5; ++i) g_GameData->SetInt(gameblock::kScheduleCommands + 4 * size_t(i), 10 + i);
    // Widget slot 17 holds the schedule screen while it runs, and is emptied once the screen
    // reports done.
    auto* schedule = h.engine()->widgets[17].As<RecordingSchedule>();
    ASSERT_NE(schedule, nullptr);
    schedule->done = true;
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("_SCHEDULE_COMMAND(0)"), 10.0);
    EXPECT_EQ(Var("_SCHEDULE_COMMAND(4)"), 14.0);
    EXPECT_FALSE(h.engine()->widgets[17]);
}

TEST_F(RecordCommands, ScheduleWithAScreenUpLeavesItsArgumentsToRunAsStatements) {
    Start("SCHEDULE A = 5\n");
    auto* up = new RecordingSchedule;
    up->done = true;
    // A schedule already in slot 17 makes SCHEDULE skip the screen: the rest of the line, A = 5,
    // runs as a statement and no factory call is logged.
    h.engine()->widgets[17] = up->Handle();
    Run(1);
    EXPECT_EQ(Var("A"), 5.0);
    EXPECT_TRUE(g_recordCalls.empty());
}

TEST_F(RecordCommands, MonthCalendarsOpenedTwiceAreAllRemovedWhenTheStageIsCleared) {
    Start("CALENDAR_OPEN\nCALENDAR_OPEN\nCALENDAR_CLOSE\n");
    Run(1);
    int alive = 0;
    // The months are counted by type, since RecordingMonth sets no kind.
    ForEachTask([&](Task* t) { alive += dynamic_cast<RecordingMonth*>(t) != nullptr; });
    EXPECT_EQ(alive, 2);  // the first stays up, out of the slot's reach
    EXPECT_EQ(g_recordCalls, (std::vector<std::string>{"month picture", "month picture", "month leave"}));
    // DeleteMonthCalendars also removes the first calendar, which is no longer held by the slot.
    h.engine()->DeleteMonthCalendars();
    alive = 0;
    ForEachTask([&](Task* t) { alive += dynamic_cast<RecordingMonth*>(t) != nullptr; });
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace advcmd
