// Life bars: the commands' clamps and popups, the record's bytes after a sequence of commands,
// the fill of the gauge, the tick and the stars while the value counts, the slides, and the two
// effects (the rising popup and the star).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "adv/screens/widgets/life_bar.h"
#include "adv/screens/widgets/value_popup.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "media/media_objects.h"
#include "tests/adv_screens/lifesim_fixture.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

using namespace lifesim;

// Points at record n inside the game data block: the bars start at kLifeBars, each kLifeBarSize
// bytes long. n is not range-checked.
uint8_t* BarRecord(int n) {
    return g_GameData->block() + gameblock::kLifeBars + size_t(n) * gameblock::kLifeBarSize;
}

// Reads four bytes with memcpy, so an unaligned offset is fine; the int comes back in native byte
// order.
int32_t Field(int n, size_t offset) {
    int32_t v;
    std::memcpy(&v, BarRecord(n) + offset, 4);
    return v;
}

// One rising popup: the amount it shows and whether it draws with the red digit sprite. The
// defaulted == lets whole vectors be compared.
struct Popup {
    int64_t amount;
    bool red;
    bool operator==(const Popup&) const = default;
};

// Gathers every live CAdvAddScore task and sorts by amount, so the comparison does not hang on
// task order. In the cases, gains are red and losses are not.
std::vector<Popup> Popups() {
    std::vector<Popup> out;  // by amount
    CMaterials& m = g_Main->media->materials;
    ForEachTaskOfKind(CAdvAddScore::kKind, [&](Task* t) {
        if (auto* p = dynamic_cast<CAdvAddScore*>(t))
            out.push_back({p->figure.value, p->figure.sprite == &m.RedDigits()});
    });
    std::sort(out.begin(), out.end(), [](const Popup& a, const Popup& b) { return a.amount < b.amount; });
    return out;
}

// Counts the live CStarEffect tasks; a task of that kind that fails the cast adds 0.
int Stars() {
    int n = 0;
    ForEachTaskOfKind(CStarEffect::kKind, [&](Task* t) { n += dynamic_cast<CStarEffect*>(t) != nullptr; });
    return n;
}

// Each case runs in a fresh harness, so records and popups never carry over. Traced: SETMAX 12000
// clamps to 9999 and SETLEVEL 150 to 99. Set 90 of 100, then ADD 30, stores 100 but pops up the
// asked 30. SETAUTO from 10 to 500 clamps to 64 and pops up 54, the difference actually made. SUB
// -7 adds 7. ADD 0 and SETAUTO to the current value show nothing. Commands on bar 16 or on the
// unloaded bar 1 change nothing.
TEST(LifeBarCommands, ClampTheirValuesAndShowEachChangeAsAPopup) {
    struct Case {
        const char* script;
        int32_t max, value, level;
        std::vector<Popup> popups;
    } cases[] = {
        {"LIFEBAR_SETMAX 0, 12000\nLIFEBAR_SETLEVEL 0, 150", 9999, 0, 99, {}},
        {"LIFEBAR_SETMAX 0, 100\nLIFEBAR_SET 0, 90\nLIFEBAR_ADD 0, 30", 100, 100, 1, {{30, true}}},
        {"LIFEBAR_SET 0, 40\nLIFEBAR_SETAUTO 0, -5", 64, 0, 1, {{-40, false}}},
        {"LIFEBAR_SET 0, 40\nLIFEBAR_SETAUTO 0, 40", 64, 40, 1, {}},
        {"LIFEBAR_SET 0, 10\nLIFEBAR_SETAUTO 0, 500", 64, 64, 1, {{54, true}}},
        {"LIFEBAR_SET 0, 50\nLIFEBAR_SETMAX 0, 20", 20, 20, 1, {}},
        {"LIFEBAR_SUB 0, -7\nLIFEBAR_SUB 0, 3\nLIFEBAR_ADD 0, 0", 64, 4, 1, {{-3, false}, {7, true}}},
        {"LIFEBAR_SET 0, -9\nLIFEBAR_SETLEVEL 0, -3\nLIFEBAR_SETMAX 0, -1", 0, 0, 0, {}},
        {"LIFEBAR_SETMAX 0, 0\nLIFEBAR_ADD 0, 5", 0, 0, 1, {{5, true}}},
        {"LIFEBAR_ADD 0, 2147483647\nLIFEBAR_SUB 0, 2147483647",
         64,
         0,
         1,
         {{-2147483647, false}, {2147483647, true}}},
        {"LIFEBAR_SET 16, 5\nLIFEBAR_ADD 1, 5", 64, 0, 1, {}},  // no bar 16, bar 1 not loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The script loads bar 0 with the frame picture first. It then runs the case, sets DONE
        // and waits, so everything happens inside the first frame.
        vgtest::AdvHarness run;
        WriteFiles(run);
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string("LIFEBAR_LOAD 0, \"frame.png\"\n") +
                                                       c.script + "\nDONE = 1\nWAIT 1000\n")));
        run.RunFrames(1);
        // DONE being 1 proves the whole case ran within that one frame before the fields are read.
        ASSERT_EQ(run.engine()->GetVariable("DONE"), 1.0);
        EXPECT_EQ(Field(0, lifebar::kMax), c.max);
        EXPECT_EQ(Field(0, lifebar::kValue), c.value);
        EXPECT_EQ(Field(0, lifebar::kLevel), c.level);
        EXPECT_EQ(Popups(), c.popups);
    }
}

class LifeBarTest : public WidgetTest {
protected:
    CLifeBar* Bar(int n) const { return h.engine()->widgets[size_t(n)].As<CLifeBar>(); }
};

// Record 3 is filled with 0xAA beforehand, so bytes the commands do not write still read 0xAA in
// the expected image.
TEST_F(LifeBarTest, TheRecordHoldsTheCommandsValuesByteForByte) {
    // Neighbouring records and the reserved bytes keep what they held.
    std::memset(BarRecord(2), 0x55, gameblock::kLifeBarSize);
    std::memset(BarRecord(3), 0xAA, gameblock::kLifeBarSize);
    std::memset(BarRecord(4), 0x55, gameblock::kLifeBarSize);
    Begin(
        "LIFEBAR_LOAD 3, \"frame.png\"\nLIFEBAR_POSITION 3, 258, -2\nLIFEBAR_SETMAX 3, 300\nLIFEBAR_SET 3, "
        "291\n"
        "LIFEBAR_SETLEVEL 3, 7\nLIFEBAR_LEVELMODE 3, 0\nLIFEBAR_SOUNDMODE 3, 5\nLIFEBAR_OPEN 3\nWAIT "
        "10000\n");
    h.RunFrames(1);
    std::vector<uint8_t> want(gameblock::kLifeBarSize, 0);
    // Byte layout: active flag, a 128-byte name at 1, then single bytes for shown, closing and
    // sound. SOUNDMODE 5 is stored as 1.
    want[0] = 1;                                                             // active
    std::memcpy(want.data() + 1, "frame.png", 9);                            // name, zero-filled to 128 bytes
    want[129] = 1;                                                           // shown
    want[130] = 0;                                                           // not closing
    want[131] = 1;                                                           // sound
    // Little-endian ints: 0x012C is 300, 0x0123 is 291, 0x0102 is 258, and 0xFFFFFFFE is -2 in
    // two's complement.
    const uint8_t tail[] = {0x2C, 0x01, 0,    0,                             // maximum 300
                            0x23, 0x01, 0,    0,                             // value 291
                            0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,  // reserved
                            7,    0,    0,    0,                             // level
                            0,                                               // level shown: one byte
                            0xAA, 0xAA, 0xAA, 0xAA,                          // reserved
                            0x02, 0x01, 0,    0,                             // x 258
                            0xFE, 0xFF, 0xFF, 0xFF};                         // y -2
    // The tail covers bytes 132 to 164; the byte-exact compare below also holds every byte after
    // it to zero.
    static_assert(sizeof tail == 165 - 132);
    std::memcpy(want.data() + 132, tail, sizeof tail);
    EXPECT_EQ(std::vector<uint8_t>(BarRecord(3), BarRecord(3) + gameblock::kLifeBarSize), want);
    // Records 2 and 4, filled with 0x55, must come through untouched.
    for (int n : {2, 4})
        EXPECT_EQ(std::vector<uint8_t>(BarRecord(n), BarRecord(n) + gameblock::kLifeBarSize),
                  std::vector<uint8_t>(gameblock::kLifeBarSize, 0x55));
}

// 127 bytes leave room for the terminating zero in the 128-byte name field; the strlen-style read
// below relies on it.
TEST_F(LifeBarTest, ANameLongerThanTheRecordIsCutTo127Bytes) {
    Begin();
    CLifeBar bar(5, false);
    bar.SetName(std::string(300, 'a'));
    EXPECT_EQ(BarRecord(5)[lifebar::kActive], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(BarRecord(5) + lifebar::kName)),
              std::string(127, 'a'));
    EXPECT_EQ(BarRecord(5)[lifebar::kShown], 0);  // the bar stays hidden until opened
}

TEST_F(LifeBarTest, SlidesInFromTheRightOpensOnceAndSlidesOutToHide) {
    Begin("LIFEBAR_LOAD 0, \"frame.png\"\nLIFEBAR_OPEN 0\nWAIT 10000\n");
    CAdvScript& e = *h.engine();
    h.RunFrames(1);
    CLifeBar* bar = Bar(0);
    ASSERT_NE(bar, nullptr);
    // The first frame already moves the slide from 800: 800 × 10 / 11 = 727.27, truncated to 727.
    EXPECT_EQ(bar->slideOffset, 727);  // int(800 x 10 / 11)
    h.RunFrames(10);
    const int32_t at = bar->slideOffset;
    EXPECT_LT(at, 727);
    e.OpenLifeBar(0);  // shown and not closing: no second slide-in
    EXPECT_EQ(bar->slideOffset, at);
    h.RunFrames(100);
    EXPECT_EQ(bar->slideOffset, 0);
    e.CloseLifeBar(0);
    e.CloseLifeBar(0);  // closing already: nothing
    EXPECT_EQ(BarRecord(0)[lifebar::kClosing], 1);
    // Closing restarts the slide at 10, moving outward.
    EXPECT_EQ(bar->slideOffset, 10);
    // Out from 10, growing by 10 % a frame; hidden once past the screen's width, still in its slot.
    h.RunFrames(1);
    // Each frame grows the offset by a tenth, truncated: 10 × 1.1 = 11, then 11 × 1.1 = 12.1 gives
    // 12.
    EXPECT_EQ(bar->slideOffset, 11);
    h.RunFrames(1);
    EXPECT_EQ(bar->slideOffset, 12);
    int frames = 2;
    // Capped at 200 frames so a bar that never hides cannot hang the test.
    while (BarRecord(0)[lifebar::kShown] && frames < 200) {
        h.RunFrames(1);
        ++frames;
    }
    EXPECT_GT(bar->slideOffset, 640);
    EXPECT_LT(frames, 60);
    EXPECT_EQ(Bar(0), bar);
    e.OpenLifeBar(0);  // hidden: in again from 800
    EXPECT_EQ(BarRecord(0)[lifebar::kShown], 1);
    EXPECT_EQ(BarRecord(0)[lifebar::kClosing], 0);
    // Reopening starts from 800 directly, before any frame shrinks it.
    EXPECT_EQ(bar->slideOffset, 800);
}

TEST_F(LifeBarTest, TheGaugeFillsItsShareOfTheMaximum) {
    struct Case {
        int64_t shown;
        int32_t max, width, fill;
    } cases[] = {{32, 64, 40, 20}, {63, 64, 40, 39}, {64, 64, 40, 40},  {0, 64, 40, 0},  {-5, 64, 40, 0},
                 {10, 0, 40, 0},   {10, -3, 40, 0},  {100, 64, 40, 40}, {1, 9999, 40, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CLifeBar::FillWidth(c.shown, c.max, c.width), c.fill) << c.shown << "/" << c.max;

    Begin();
    auto* bar = new CLifeBar(0, false);
    bar->SetName("frame.png");
    bar->PutField(lifebar::kX, 100);
    bar->PutField(lifebar::kY, 200);
    bar->Reset();
    bar->SetValueDirect(32);  // of 64
    // 80 updates are enough for both the slide-in and the count to 32 to finish.
    for (int i = 0; i < 80; ++i) bar->Update();
    ASSERT_EQ(bar->slideOffset, 0);
    ClearScreen(0);
    bar->Draw();
    // The gauge sits 22 pixels in and 31 down inside the frame. Filling 20 of its 40 pixels covers
    // x + 22 to x + 41, so x + 42 shows the frame.
    EXPECT_EQ(Pixel(100 + 22, 200 + 31), kGaugeColour);
    EXPECT_EQ(Pixel(100 + 22 + 19, 200 + 31), kGaugeColour);
    EXPECT_EQ(Pixel(100 + 22 + 20, 200 + 31), kFrameColour);
    EXPECT_EQ(Pixel(100 + 2, 200 + 2), kFrameColour);
    // A maximum of 0 draws the frame and no fill.
    bar->SetMax(0);
    ClearScreen(0);
    bar->Draw();
    EXPECT_EQ(Pixel(100 + 22, 200 + 31), kFrameColour);
    delete bar;
}

TEST_F(LifeBarTest, CountingTicksAndSparklesUntilSixteenFramesAfterItStops) {
    Begin();
    auto* bar = new CLifeBar(0, false);
    bar->SetName("frame.png");
    bar->Reset();
    bar->SetValue(64);  // counts up from 0
    int lastChange = -1, starFrames = 0, lastStarFrame = -1;
    bool heard = false;
    for (int frame = 0; frame < 200; ++frame) {
        const int64_t before = bar->lastShown;
        // Zeroing the guard each frame lets a tick sound again, even though the frame loop's sound
        // pass is not running here.
        bar->tick.restartGuard = 0;  // the frame loop's sound pass counts it down
        bar->Update();
        const bool ticked = Heard(bar->tick);
        if (bar->lastShown != before) {
            lastChange = frame;
            heard = heard || ticked;
        }
        // Draw is what spawns stars, so counting before and after it isolates this frame's star.
        const int stars = Stars();
        bar->Draw();
        if (Stars() > stars) {
            ++starFrames;
            lastStarFrame = frame;
        }
        // Deleting the stars each frame keeps the next frame's count starting from zero.
        ForEachTaskOfKind(CStarEffect::kKind, [](Task* t) { delete t; });
    }
    ASSERT_GT(lastChange, 10);  // it counted over many frames
    EXPECT_EQ(bar->lastShown, 64);
    EXPECT_TRUE(heard);
    // Stars in every frame from the first change on; sparkle 128 falls by 8 a still frame, so the
    // 16th still frame after the last change is the first without a star.
    EXPECT_EQ(lastStarFrame, lastChange + 15);
    // The star frames form one unbroken run; their count equalling lastStarFrame means exactly one
    // earlier frame had no star.
    EXPECT_EQ(starFrames, lastStarFrame);

    // Without the sound flag the count is silent.
    bar->PutFlag(lifebar::kSound, 0);
    bar->SetValue(0);
    bool any = false;
    for (int frame = 0; frame < 10; ++frame) {
        bar->tick.restartGuard = 0;
        bar->Update();
        const bool ticked = Heard(bar->tick);
        any = any || ticked;
        bar->Draw();
    }
    EXPECT_FALSE(any);
    delete bar;
}

TEST_F(LifeBarTest, PopupsRiseAndFadeAndStarsDriftOut) {
    Begin();
    struct Case {
        int64_t amount;
        float scale;
    } scales[] = {{-40, 1.0f}, {-5000, 1.0f}, {100, 1.0f},  {249, 1.0f},
                  {250, 1.1f}, {1000, 1.4f},  {2500, 2.0f}, {99999, 2.0f}};
    // The scale rises 0.1 for each whole 250 of the amount and stops at 2.0. So 249 gives 1.0,
    // 1000 gives 1.4 and 2500 gives 2.0; negative amounts stay at 1.0.
    for (const Case& c : scales) EXPECT_FLOAT_EQ(CAdvAddScore::ScaleFor(c.amount), c.scale) << c.amount;

    auto* popup = new CAdvAddScore(50, 300, nullptr, 30);
    // The handle lets the test see the task delete itself without touching a freed pointer.
    TaskHandle alive = popup->Handle();
    for (int i = 0; i < 127; ++i) popup->Update();
    // The popup rises one unit per update, so 127 updates take y from 300 to 173.
    EXPECT_EQ(popup->y, 300.0f - 127);
    EXPECT_EQ(popup->figure.alpha, 1);
    popup->Update();  // alpha below 0: gone
    EXPECT_FALSE(alive.Get());

    auto* star = new CStarEffect(10, 20, nullptr);
    TaskHandle starAlive = star->Handle();
    // With modal set, the star does not move.
    h.main().modal = 1;
    star->Update();
    EXPECT_EQ(star->x, 10.0f);
    h.main().modal = 0;
    for (int i = 0; i < 24; ++i) star->Update();
    // Each free update moves the star one unit right and one up, and shrinks its scale by 0.01.
    // After 24 updates, x is 10 + 24 = 34, y is 20 − 24 = −4 and the scale is 1 − 0.24 = 0.76. The
    // 25th update removes it.
    EXPECT_EQ(star->x, 34.0f);
    EXPECT_EQ(star->y, -4.0f);
    EXPECT_NEAR(star->scaleX, 0.76f, 1e-5);
    star->Update();
    EXPECT_FALSE(starAlive.Get());
}

}  // namespace
