// The calendar card: its offsets frame by frame in both styles while it enters, leaves and hides
// (worked out from the movement rules by hand), the state rules of Show, Hide, Leave and Toggle,
// and where it is drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "adv/screens/widgets/adv_calendar.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

constexpr int kW = 40, kH = 20;  // the calendar picture
constexpr uint32_t kCalendarColour = 0x20A040, kDayColour = 0xE0E020;

class CalendarTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        // The card has a clear window (8..19, 4..13) where the day picture shows through.
        Picture("cal\\card.png", kW, kH, [](int x, int y) {
            return x >= 8 && x < 20 && y >= 4 && y < 14 ? 0u : 0xFF000000u | kCalendarColour;
        });
        Solid("cal\\day.png", 8, 6, 0xFF000000u | kDayColour);
    }
    CAdvCalendar* Make(int style, int x = 300, int y = 200) {
        return new CAdvCalendar(x, y, style, "cal\\card.png");
    }
    static void Run(CAdvCalendar* c, int n) {
        for (int i = 0; i < n; ++i) c->Update();
    }
};

TEST_F(CalendarTest, OffsetsFollowTheMovementOfEachStyle) {
    // Style 0 moves along the diagonal by the step sums (121 - n) n / 2 in and (n + 1) n / 2 out,
    // out of 1830; style 1 follows the curves with c = n / 60.
    struct Case {
        const char* what;
        int style;
        int state;  // the state started before the frames run
        int n;
        float x, y;
    } cases[] = {
        {"enter 0, first frame", 0, CAdvCalendar::kEntering, 1, 80 - 60 * 80 / 1830.0f,
         -40 + 60 * 40 / 1830.0f},
        {"enter 0, half way", 0, CAdvCalendar::kEntering, 30, 80 - 1365 * 80 / 1830.0f,
         -40 + 1365 * 40 / 1830.0f},
        {"enter 0, at rest", 0, CAdvCalendar::kEntering, 60, 0, 0},
        {"enter 1, half way", 1, CAdvCalendar::kEntering, 30, 0, 0.25f * -40 + 0.5f * 10},
        {"enter 1, at rest", 1, CAdvCalendar::kEntering, 60, 0, 0},
        {"leave 0, first frame", 0, CAdvCalendar::kLeaving, 1, 80 / 1830.0f, -40 / 1830.0f},
        {"leave 0, half way", 0, CAdvCalendar::kLeaving, 30, 465 * 80 / 1830.0f, -465 * 40 / 1830.0f},
        {"leave 1, half way", 1, CAdvCalendar::kLeaving, 30, 0, 0.5f * 10 + 0.25f * -40},
        {"hide 0, last frame", 0, CAdvCalendar::kHiding, 60, 80, -40},
        {"hide 1, half way", 1, CAdvCalendar::kHiding, 30, 0, -465 * 40 / 1830.0f},
        {"hide 1, last frame", 1, CAdvCalendar::kHiding, 60, 0, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAdvCalendar* cal = Make(c.style);
        ASSERT_EQ(cal->width, kW);
        EXPECT_EQ(cal->offsetX, -kW);  // made just off its place, before the first frame
        EXPECT_EQ(cal->offsetY, -kH);
        if (c.state != CAdvCalendar::kEntering) {
            Run(cal, 60);  // shown
            ASSERT_EQ(cal->state, CAdvCalendar::kShown);
            c.state == CAdvCalendar::kLeaving ? cal->Leave() : cal->Hide();
        }
        TaskHandle alive = cal->Handle();
        Run(cal, c.n);
        if (c.state == CAdvCalendar::kLeaving && c.n >= 60) continue;
        ASSERT_TRUE(alive.Get());
        EXPECT_NEAR(cal->offsetX, c.x, 1e-3);
        EXPECT_NEAR(cal->offsetY, c.y, 1e-3);
        delete cal;
    }
}

TEST_F(CalendarTest, StatesFollowShowHideLeaveAndToggle) {
    CAdvCalendar* cal = Make(0);
    cal->Toggle();  // entering: left alone
    EXPECT_EQ(cal->state, CAdvCalendar::kEntering);
    Run(cal, 59);
    EXPECT_EQ(cal->state, CAdvCalendar::kEntering);
    Run(cal, 1);
    EXPECT_EQ(cal->state, CAdvCalendar::kShown);
    EXPECT_EQ(cal->frameCounter, 60) << "the animation frames run on across the move's end";

    cal->Toggle();  // shown -> hiding, both counters from 0
    EXPECT_EQ(cal->state, CAdvCalendar::kHiding);
    EXPECT_EQ(cal->frameCounter, 0);
    Run(cal, 60);
    EXPECT_EQ(cal->state, CAdvCalendar::kHidden) << "a hidden calendar is kept";
    cal->Hide();
    EXPECT_EQ(cal->state, CAdvCalendar::kHidden);
    cal->Toggle();  // hidden -> entering again
    EXPECT_EQ(cal->state, CAdvCalendar::kEntering);
    Run(cal, 60);
    cal->Leave();
    EXPECT_EQ(cal->state, CAdvCalendar::kLeaving);
    cal->Hide();  // leaving: Hide does nothing
    cal->Toggle();
    EXPECT_EQ(cal->state, CAdvCalendar::kLeaving);
    TaskHandle alive = cal->Handle();
    Run(cal, 59);
    EXPECT_TRUE(alive.Get());
    cal->Update();
    EXPECT_FALSE(alive.Get()) << "deleted at the end of the 60-frame leave";

    // Leave on a hidden (or hiding) calendar deletes it at once, without the move.
    for (bool hidden : {true, false}) {
        CAdvCalendar* c = Make(1);
        Run(c, 60);
        c->Hide();
        if (hidden) Run(c, 60);
        TaskHandle h2 = c->Handle();
        c->Leave();
        EXPECT_FALSE(h2.Get()) << hidden;
    }
}

TEST_F(CalendarTest, DrawsTheCardBobbingAndTheDayPictureOnIt) {
    CAdvCalendar* cal = Make(0, 300, 200);
    cal->SetDayPicture(10, 6, "cal\\day.png");
    Run(cal, 60);  // at rest; frame 60: the card bobs by 4 sin(3) pixels
    ClearScreen(0);
    cal->Draw();
    const int bob = int(4.0f * FastSin(60 * 0.05f));
    EXPECT_EQ(Pixel(302, 202 + bob), kCalendarColour);
    EXPECT_EQ(Pixel(299, 210), 0u);
    EXPECT_EQ(Pixel(300 + 12, 200 + 8), kDayColour) << "the day picture under the card's window";
    EXPECT_EQ(Pixel(300 + 9, 200 + 12), 0u) << "the window shows the screen where the day picture ends";
    cal->Hide();
    Run(cal, 60);
    ClearScreen(0);
    cal->Draw();
    EXPECT_EQ(Pixel(320, 210), 0u) << "nothing while hidden";
    delete cal;
}


TEST_F(CalendarTest, LoadBringsBackTheRecordsCalendarWithItsDayPicture) {
    ASSERT_TRUE(g_AdvScreenFactories.createCalendarFromRecord);
    CGameData& record = *g_GameData;
    record.SetCalendarText("");
    EXPECT_EQ(g_AdvScreenFactories.createCalendarFromRecord(), nullptr) << "no calendar text: no calendar";

    record.SetCalendarText("cal\\card.png");
    record.SetInt(gameblock::kCalendarInts, 120);
    record.SetInt(gameblock::kCalendarInts + 4, 90);
    record.SetCalendarTimeText("cal\\day.png");
    record.SetInt(gameblock::kCalendarTimeInts, 10);
    record.SetInt(gameblock::kCalendarTimeInts + 4, 6);
    AdvScreenRef<IAdvCalendar> ref(g_AdvScreenFactories.createCalendarFromRecord());
    ASSERT_TRUE(ref) << "the restored calendar answers the calendar's interface";
    auto* cal = dynamic_cast<CAdvCalendar*>(ref.GetTask());
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->x, 120);
    EXPECT_EQ(cal->y, 90);
    EXPECT_EQ(cal->style, 1) << "the scenario's calendars drop in on the curve";
    EXPECT_EQ(cal->state, CAdvCalendar::kEntering);
    Run(cal, 60);
    ClearScreen(0);
    cal->Draw();  // frame 60: tilted by 4 sin(1.2) degrees about the card's centre
    EXPECT_EQ(Pixel(120 + 12, 90 + 8), kDayColour);
    EXPECT_EQ(Pixel(120 + 20, 90 + 1), kCalendarColour);

    ref->Leave();  // the engine's interface reaches the same card
    EXPECT_EQ(cal->state, CAdvCalendar::kLeaving);
    Run(cal, 60);
    EXPECT_FALSE(ref) << "the slot's reference empties once the calendar has left";
    record.SetCalendarText("");
    record.SetCalendarTimeText("");
}

}  // namespace
