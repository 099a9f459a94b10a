// Widget commands against recording widgets: the calendar card with the record's calendar texts,
// life bars 0 .. 15 (other numbers do nothing), the gauge made from the layout's gauge base with
// its jump labels, and the level meter made on demand.
#include <cstdio>
#include <string>
#include <vector>

#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

// Shared log of every widget call in the order the engine made it. Only WidgetLog appends to it;
// the fixture constructor and CallsOf empty it; each test compares the whole sequence against an
// expected list.
std::vector<std::string> g_widgetCalls;

void WidgetLog(const std::string& s) {
    g_widgetCalls.push_back(s);
}

// Calendar card that only records. Update and Draw do nothing, so running frames adds no lines.
// Each command-facing method logs one fixed line, and SetDayPicture logs its two numbers and
// picture, e.g. "calendar day 3,4 day.png".
struct RecordingCalendar : Task, IAdvCalendar {
    void Update() override {}
    void Draw() override {}
    void Show() override { WidgetLog("calendar show"); }
    void Hide() override { WidgetLog("calendar hide"); }
    void Leave() override { WidgetLog("calendar leave"); }
    void Toggle() override { WidgetLog("calendar toggle"); }
    void SetDayPicture(int x, int y, const std::string& p) override {
        WidgetLog("calendar day " + std::to_string(x) + "," + std::to_string(y) + " " + p);
    }
};

// Life bar that records. n_ holds the bar's number as text so every line names its bar:
// RecordingBar(2) receiving SetValue(5) logs "bar2 value 5".
struct RecordingBar : Task, ILifeBar {
    explicit RecordingBar(int n) : n_(std::to_string(n)) {}
    void Update() override {}
    void Draw() override {}
    void SetName(const std::string& c) override { WidgetLog("bar" + n_ + " name " + c); }
    void Reset() override { WidgetLog("bar" + n_ + " reset"); }
    void Refresh() override { WidgetLog("bar" + n_ + " refresh"); }
    void SetValue(int v) override { WidgetLog("bar" + n_ + " value " + std::to_string(v)); }
    void SetValueDirect(int v) override { WidgetLog("bar" + n_ + " direct " + std::to_string(v)); }
    void SetMax(int v) override { WidgetLog("bar" + n_ + " max " + std::to_string(v)); }
    void SetLevel(int v) override { WidgetLog("bar" + n_ + " level " + std::to_string(v)); }
    void Add(int v) override { WidgetLog("bar" + n_ + " add " + std::to_string(v)); }
    void Sub(int v) override { WidgetLog("bar" + n_ + " sub " + std::to_string(v)); }
    void StartClosing(int f) override { WidgetLog("bar" + n_ + " closing " + std::to_string(f)); }
    std::string n_;
};

// Gauge that records. Both label setters log the index and label and return true, so every jump
// label is accepted. StoreState and RestoreState log nothing.
struct RecordingGauge : Task, IAdvGauge {
    void Update() override {}
    void Draw() override {}
    void Open() override { WidgetLog("gauge open"); }
    void Close() override { WidgetLog("gauge close"); }
    void SwitchOn() override { WidgetLog("gauge on"); }
    void SwitchOff() override { WidgetLog("gauge off"); }
    void Enable() override { WidgetLog("gauge enable"); }
    void Disable() override { WidgetLog("gauge disable"); }
    void SetHigh() override { WidgetLog("gauge high"); }
    void SetMid() override { WidgetLog("gauge mid"); }
    void SetLow() override { WidgetLog("gauge low"); }
    void SetMotion(int m) override { WidgetLog("gauge motion " + std::to_string(m)); }
    bool SetGotoLabel(int i, const std::string& l) override {
        WidgetLog("gauge goto " + std::to_string(i) + " " + l);
        return true;
    }
    bool SetGosubLabel(int i, const std::string& l) override {
        WidgetLog("gauge gosub " + std::to_string(i) + " " + l);
        return true;
    }
    void StoreState() override {}
    void RestoreState() override {}
};

// Meter that records. GetState always answers kShown and GetLevel always 0, whatever was set.
struct RecordingMeter : Task, IAdvMeter {
    void Update() override {}
    void Draw() override {}
    void Open() override { WidgetLog("meter open"); }
    void Show() override { WidgetLog("meter show"); }
    void Hide() override { WidgetLog("meter hide"); }
    void Close() override { WidgetLog("meter close"); }
    void SetLevel(float level) override {
        char text[32];
        // Two decimals make the hundredths visible: a level of 1.5 logs "meter level 1.50".
        std::snprintf(text, sizeof text, "meter level %.2f", level);
        WidgetLog(text);
    }
    int32_t GetState() const override { return kShown; }
    float GetLevel() const override { return 0; }
    void StoreState() override {}
    void RestartShowing() override { WidgetLog("meter restart"); }
};

// Replaces the engine's four widget factories with ones that log their arguments and return
// recorders. The constructor copies the previous factories into saved_ before overwriting them,
// and the destructor puts them back, so later tests get the factories they had before.
class WidgetCommands : public CommandsTest {
protected:
    WidgetCommands() {
        g_widgetCalls.clear();
        saved_ = g_AdvScreenFactories;
        AdvScreenFactories& f = g_AdvScreenFactories;
        // The logged line carries position, style and picture; the tests expect style 1 from
        // CALENDAR.
        f.createCalendar = [](int x, int y, int style, const std::string& p) -> Task* {
            WidgetLog("calendar made " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(style) +
                " " + p);
            return new RecordingCalendar;
        };
        f.createLifeBar = [](int n) -> Task* {
            WidgetLog("bar made " + std::to_string(n));
            return new RecordingBar(n);
        };
        f.createGauge = [](int x, int y, const std::string& p, const std::string& e) -> Task* {
            WidgetLog("gauge made " + std::to_string(x) + "," + std::to_string(y) + " " + p + " " + e);
            return new RecordingGauge;
        };
        f.createMeter = []() -> Task* {
            WidgetLog("meter made");
            return new RecordingMeter;
        };
        // Auto-save is switched off for every test in this fixture.
        g_GlobalConfig->autoSave = 0;
    }
    ~WidgetCommands() override { g_AdvScreenFactories = saved_; }
    // Runs the script with "DONE = 1" appended for one frame. DONE reaching 1 shows every
    // statement ran within that frame, and no message box may appear; returns the calls logged
    // meanwhile.
    std::vector<std::string> CallsOf(const std::string& script) {
        // Cleared again so only calls made by this script are returned.
        g_widgetCalls.clear();
        Start(script + "DONE = 1\n");
        Run(1);
        EXPECT_EQ(Var("DONE"), 1.0) << script;
        EXPECT_TRUE(h.Boxes().empty()) << script;
        return g_widgetCalls;
    }
    AdvScreenFactories saved_;
};

// CALENDARTIME before any card logs nothing. The second CALENDAR makes a new card, and the record
// keeps the last texts: the card's 21 at kCalendarInts + 4 and the time's 3 at kCalendarTimeInts.
TEST_F(WidgetCommands, CalendarCardKeepsTheRecordsTextsAndLeavesOnAnEmptyName) {
    EXPECT_EQ(CallsOf("CALENDARTIME \"early.png\", 1, 1\n"
                      "CALENDAR \"cal.png\", 10, 20\n"
                      "CALENDARTIME \"day.png\", 3, 4\n"
                      "CALENDARHIDE\nCALENDARSHOW\n"
                      "CALENDAR \"cal2.png\", 11, 21\n"),
              (std::vector<std::string>{"calendar made 10,20 1 cal.png", "calendar day 3,4 day.png",
                                        "calendar hide", "calendar show", "calendar made 11,21 1 cal2.png"}));
    EXPECT_EQ(g_GameData->GetCalendarText(), "cal2.png");
    EXPECT_EQ(g_GameData->GetInt(gameblock::kCalendarInts + 4), 21);
    EXPECT_EQ(g_GameData->GetCalendarTimeText(), "day.png");
    EXPECT_EQ(g_GameData->GetInt(gameblock::kCalendarTimeInts), 3);
    int cards = 0;
    // Counts live tasks that are recording calendars.
    ForEachTask([&](Task* t) { cards += dynamic_cast<RecordingCalendar*>(t) != nullptr; });
    EXPECT_EQ(cards, 1);  // the first card was deleted for the second
}

// An empty CALENDARTIME clears the time text. An empty CALENDAR makes the card leave ("calendar
// leave") and empties the calendar slot, so the CALENDARSHOW after it reaches no card and logs
// nothing.
TEST_F(WidgetCommands, EmptyCalendarNamesLetTheCardLeaveAndClearTheirText) {
    EXPECT_EQ(CallsOf("CALENDAR \"cal.png\", 1, 2\nCALENDARTIME \"day.png\", 3, 4\nCALENDARTIME \"\"\n"
                      "CALENDAR \"\"\nCALENDARSHOW\n"),
              (std::vector<std::string>{"calendar made 1,2 1 cal.png", "calendar day 3,4 day.png",
                                        "calendar leave"}));
    EXPECT_EQ(g_GameData->GetCalendarTimeText(), "");
    EXPECT_EQ(g_GameData->GetCalendarText(), "");
    EXPECT_FALSE(h.engine()->widgets[kCalendarWidgetSlot]);
}

// Bars 16 and -1 log nothing, and bar 3 was never loaded, so its ADD logs nothing. LIFEBAR_SUB 2,
// -2 arrives as "bar2 add 2". LIFEBAR_POSITION and LIFEBAR_LEVELMODE leave no line in the log.
TEST_F(WidgetCommands, LifeBarCommandsReachBarsZeroToFifteenOnly) {
    EXPECT_EQ(
        CallsOf("LIFEBAR_LOAD 2, \"frame.png\"\n"
                "LIFEBAR_SET 2, 5\nLIFEBAR_SETDIRECT 2, 6\nLIFEBAR_SETMAX 2, 100\nLIFEBAR_SETLEVEL 2, 3\n"
                "LIFEBAR_ADD 2, 4\nLIFEBAR_SUB 2, 7\nLIFEBAR_SUB 2, -2\n"
                "LIFEBAR_LOAD 16, \"frame.png\"\nLIFEBAR_SET 16, 5\nLIFEBAR_SET -1, 5\nLIFEBAR_ADD 3, 1\n"
                "LIFEBAR_POSITION 2, 30, 40\nLIFEBAR_LEVELMODE 2, 9\n"),
        (std::vector<std::string>{"bar made 2", "bar2 name frame.png", "bar2 value 5", "bar2 direct 6",
                                  "bar2 max 100", "bar2 level 3", "bar2 add 4", "bar2 sub 7", "bar2 add 2"}));
}

// A label where the file name belongs gives one box and no factory or bar call.
TEST_F(WidgetCommands, LifeBarLoadWithoutAFileNameReports) {
    Start("LIFEBAR_LOAD 1, FRAME\n");
    Run(1);
    const std::vector<std::string> boxes = EngineBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("ファイル名の指定がありません"), std::string::npos);
    EXPECT_TRUE(g_widgetCalls.empty());
}

// The script is started before the gauge base is filled in, and the made line shows the factory
// received the values set before Run: "5,6 gauge.png fx.png". Only one "gauge open" is logged for
// the two DVSOPENs, and the DVSHIGH after DVSCLOSE logs nothing; the slot ends empty.
TEST_F(WidgetCommands, GaugeIsMadeFromTheLayoutBaseAndTakesItsJumpLabels) {
    Start(
        "DVSON\n"
        "DVSOPEN\nDVSOPEN\nDVSENABLE\nDVSDISABLE\nDVSON\nDVSOFF\nDVSLOW\nDVSMID\nDVSHIGH\nVIBEMOTION 40\n"
        "DVSGOTO 1, AWAY\nDVSGOSUB 0, CALLED\nDVSCLOSE\nDVSHIGH\nDONE = 1\n");
    AdvGaugeBase& base = h.engine()->gaugeBase;
    base.x = 5;
    base.y = 6;
    base.file = "gauge.png";
    base.effect = "fx.png";
    // Skip mode is 1 before the frame and is expected to be 0 after it.
    h.engine()->skipMode = 1;
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(h.engine()->skipMode, 0);
    EXPECT_EQ(g_widgetCalls, (std::vector<std::string>{
                           "gauge made 5,6 gauge.png fx.png", "gauge open", "gauge enable", "gauge disable",
                           "gauge on", "gauge off", "gauge low", "gauge mid", "gauge high", "gauge motion 40",
                           "gauge goto 1 AWAY", "gauge gosub 0 CALLED", "gauge close"}));
    EXPECT_FALSE(h.engine()->widgets[kGaugeWidgetSlot]);
}

// Levels are hundredths: 150 logs 1.50 and 20 logs 0.20. After OTOKOGICLOSE the next OTOKOGISHOW
// makes a second meter, seen as another "meter made".
TEST_F(WidgetCommands, MeterIsMadeOnDemandAndTakesItsLevelInHundredths) {
    EXPECT_EQ(
        CallsOf("OTOKOGIHIDE\nOTOKOGILEVEL 150\nOTOKOGILEVEL 20\nOTOKOGIHIDE\nOTOKOGIOPEN\nOTOKOGICLOSE\n"
                "OTOKOGISHOW\n"),
        (std::vector<std::string>{"meter made", "meter open", "meter level 1.50", "meter level 0.20",
                                  "meter hide", "meter close", "meter made", "meter show"}));
}

}  // namespace
}  // namespace advcmd
