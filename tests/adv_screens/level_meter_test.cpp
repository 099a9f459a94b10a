// The level meter: the drawn level moving to a new level over 240 frames with one sound and one
// glow, the states and slides of opening, hiding, showing and closing, the explosion of the first
// update, the bar, its glow and bright edge cut to the bar picture, the fire above level 1, the
// stars of the heroines' values, and the message window hiding and showing the meter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/effects/small_effects.h"
#include "adv/screens/screen_hooks.h"
#include "adv/screens/widgets/adv_otokogi_meter.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

constexpr int kMeterX = 100, kMeterY = 40;
// Because the picture's first 12 columns are transparent, the bar column read at p.x + 4 is black
// unless the bar draws there, and the meter's own colour only shows from column 12 on.
constexpr int kMeterW = 40, kMeterH = 120;  // the meter picture; its left 12 columns are clear
// The bar is 100 rows, so a level of 1 fills it; in the pixel tests the wobble shortens it to 97
// rows, and level 0.5 then fills 48.5 of them.
constexpr int kBarW = 10, kBarH = 100;
// The bar's green (0xC0) is above its red (0x30), while the meter's green equals its red (0x20),
// so Green() tells bar pixels from meter pixels.
constexpr uint32_t kMeterColour = 0x2020A0, kBarColour = 0x30C030;

// The place written into the layout comes from kMeterX and kMeterY, so the expected positions in
// the tests follow any change to those constants.
std::string MeterLayout() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<system>\n"
           "  <messagewindow file=\"win.png\" x=\"40\" y=\"300\" alpha=\"100\"/>\n"
           "  <otokogi>\n"
           "    <base file=\"meter\\m.png\" gauge=\"meter\\bar.png\" x=\"" + std::to_string(kMeterX) + "\" y=\"" + std::to_string(kMeterY) +
           "\"/>\n"
           "    <sound on=\"meter\\on.wav\" off=\"meter\\off.wav\" up=\"meter\\up.wav\" down=\"meter\\down.wav\"/>\n"
           "  </otokogi>\n"
           "</system>\n";
}

// The one-shot effects alive at a priority (the glow spawned above the meter).
std::vector<CNormalEffect*> EffectsAt(float priority) {
    // Priorities are compared exactly, so only effects spawned at this very priority are counted:
    // the glow at the meter's priority + 1, or the explosion at CNormalEffect::kPriority.
    std::vector<CNormalEffect*> out;
    ForEachTaskOfKind(CNormalEffect::kTaskKind, [&](Task* t) {
        auto* e = dynamic_cast<CNormalEffect*>(t);
        if (e && e->GetPriority() == priority) out.push_back(e);
    });
    return out;
}

class LevelMeterTest : public vgtest::PictureScreensTest {
protected:
    // The pictures and sounds are written after Start, so every meter must be built after this;
    // each meter is made inside a test body, which also makes it read them.
    void StartWith(const std::string& layout) {
        Start(layout);
        if (HasFatalFailure()) return;
        Picture("meter\\m.png", kMeterW, kMeterH,
                [](int x, int) { return x < 12 ? 0u : 0xFF000000u | kMeterColour; });
        Solid("meter\\bar.png", kBarW, kBarH, 0xFF000000u | kBarColour);
        Solid("meter\\short.png", kBarW, 2, 0xFF000000u | kBarColour);
        for (const char* s : {"meter\\on.wav", "meter\\off.wav", "meter\\up.wav", "meter\\down.wav"}) Wav(s);
        // The level lives in the game record, so zeroing it here makes each new meter start at
        // level 0 unless a test writes another value first.
        g_GameData->SetFloat(gameblock::kMeterFloat, 0.0f);
    }
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        StartWith(MeterLayout());
    }
    // Update is called directly, without running the harness's frames, so only this meter's own
    // counters advance.
    static void Run(CAdvOtokogiMeter* m, int n) {
        for (int i = 0; i < n; ++i) m->Update();
    }
    // A meter that has finished opening (120 updates).
    CAdvOtokogiMeter* Shown() {
        // Shown hands out a meter made with new; each caller deletes it unless the meter ends
        // itself by closing.
        auto* m = new CAdvOtokogiMeter();
        Run(m, 120);
        return m;
    }
};

TEST_F(LevelMeterTest, ReadsItsPlacePicturesAndLevelFromTheLayoutAndTheRecord) {
    g_GameData->SetFloat(gameblock::kMeterFloat, 1.25f);
    CAdvOtokogiMeter m;
    EXPECT_EQ(m.kind, 57);
    EXPECT_EQ(m.GetPriority(), 4120.0f);
    EXPECT_EQ(m.x, kMeterX);
    EXPECT_EQ(m.y, kMeterY);
    EXPECT_EQ(m.Width(), kMeterW);
    EXPECT_EQ(m.Height(), kMeterH);
    EXPECT_EQ(m.bar.width, kBarW);
    EXPECT_EQ(m.level, 1.25f) << "the level lives in the game record";
    // Before the first update the meter is in kOpening with slideX at 256.
    EXPECT_EQ(m.state, CAdvOtokogiMeter::kOpening);
    EXPECT_EQ(m.slideX, 256.0f);
    for (CSystemSound& s : m.sounds) EXPECT_EQ(s.loaded, 1);
}

// A load's meter shows again from any state: state 6 with its counters at 0, sliding in from
// its own size over 30 updates, then shown.
TEST_F(LevelMeterTest, RestartShowingSlidesInAgainFromAnyState) {
    for (int32_t from : {CAdvOtokogiMeter::kHidden, CAdvOtokogiMeter::kClosing, CAdvOtokogiMeter::kShown}) {
        SCOPED_TRACE(from);
        CAdvOtokogiMeter m;
        m.state = from;
        // The value 17 is not a reset value, so reading 0 afterwards shows that RestartShowing
        // cleared each of the three counters.
        m.slideCounter = m.stateCounter = m.frameCounter = 17;
        m.RestartShowing();
        EXPECT_EQ(m.state, CAdvOtokogiMeter::kShowing);
        EXPECT_EQ(m.slideCounter, 0);
        EXPECT_EQ(m.stateCounter, 0);
        EXPECT_EQ(m.frameCounter, 0);
        Run(&m, 1);
        EXPECT_GT(m.slideX, 0.0f);
        Run(&m, 29);
        EXPECT_EQ(m.slideX, 0.0f);
        EXPECT_EQ(m.state, CAdvOtokogiMeter::kShown);
    }
}

// From level 0, the first update shows about 0.00415 and update 120 shows about 0.3745, which is
// 75% of the move, so the drawn level slows toward its end and lands on 0.5 at update 240.
TEST_F(LevelMeterTest, DrawnLevelMovesToTheNewLevelOver240Frames) {
    CAdvOtokogiMeter* m = Shown();
    m->SetLevel(0.5f);
    const struct {
        int updates;
        float shown;
    } steps[] = {{1, 0.0041494f}, {120, 0.3744827f}, {240, 0.5f}};
    // ran keeps the updates already done, because the rows give cumulative counts; it steps 1,
    // then 119 more, then 120 more.
    int ran = 0;
    for (const auto& s : steps) {
        Run(m, s.updates - ran);
        ran = s.updates;
        EXPECT_NEAR(m->shownLevel, s.shown, 2e-5f) << s.updates;
    }
    EXPECT_EQ(m->levelCounter, 0);
    EXPECT_EQ(m->DrawnLevel(), 0.5f) << "the level itself once the move is over";
    delete m;
}

// Each case starts a fresh meter, so the sounds, glows and counters of one case do not carry into
// the next.
TEST_F(LevelMeterTest, SetLevelSoundsBeforeClampingAndIgnoresTheSameLevel) {
    struct Case {
        const char* what;
        float from, asked;
        int sound;  // -1: none
        float level;
        bool moves;
    } cases[] = {
        {"up", 0.0f, 0.5f, CAdvOtokogiMeter::kSoundUp, 0.5f, true},
        {"down", 1.5f, 1.0f, CAdvOtokogiMeter::kSoundDown, 1.0f, true},
        {"above the top still sounds up", 2.0f, 3.0f, CAdvOtokogiMeter::kSoundUp, 2.0f, true},
        {"below 0 still sounds down", 0.0f, -1.0f, CAdvOtokogiMeter::kSoundDown, 0.0f, true},
        {"the same level does nothing", 1.0f, 1.0f, -1, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAdvOtokogiMeter* m = Shown();
        // Reading each sound once first clears what the 120 opening updates played, so only the
        // sound played by SetLevel is seen afterwards.
        for (CSystemSound& s : m->sounds) Heard(s);
        m->level = c.from;
        // Both the field and the record are set, because SetLevel is expected to write the clamped
        // level back to the record.
        g_GameData->SetFloat(gameblock::kMeterFloat, c.from);
        const float glowPriority = m->GetPriority() + 1.0f;
        // Glows left by earlier cases may still be alive, so only the growth in their number is
        // checked.
        const size_t glows = EffectsAt(glowPriority).size();
        m->SetLevel(c.asked);
        for (int s = 0; s < CAdvOtokogiMeter::kSoundCount; ++s)
            EXPECT_EQ(Heard(m->sounds[size_t(s)]), s == c.sound) << "sound " << s;
        EXPECT_EQ(m->level, c.level);
        EXPECT_EQ(g_GameData->GetFloat(gameblock::kMeterFloat), c.level);
        EXPECT_EQ(m->levelCounter, c.moves ? 240 : 0);
        const std::vector<CNormalEffect*> after = EffectsAt(glowPriority);
        ASSERT_EQ(after.size(), glows + (c.moves ? 1 : 0));
        if (c.moves) {
            // With a 40 by 120 picture placed at (100, 40), the glow's centre is (120, 100).
            EXPECT_EQ(after.back()->x, float(kMeterX + kMeterW / 2)) << "the glow on the meter's own place";
            EXPECT_EQ(after.back()->y, float(kMeterY + kMeterH / 2));
            EXPECT_EQ(m->levelFrom, c.from);
            EXPECT_EQ(m->levelTo, c.level);
        }
        delete m;
    }
}

TEST_F(LevelMeterTest, OpensWithOneExplosionShakeAndSoundThenSlidesIn) {
    auto* m = new CAdvOtokogiMeter();
    Heard(m->sounds[CAdvOtokogiMeter::kSoundOn]);
    // The shake fields are zeroed first, so their values after this update can only come from the
    // meter's first update.
    h.main().shakeFrames = 0;
    h.main().shakeAmplitude = 0;
    m->Update();
    EXPECT_TRUE(Heard(m->sounds[CAdvOtokogiMeter::kSoundOn]));
    EXPECT_EQ(h.main().shakeFrames, 60);
    EXPECT_EQ(h.main().shakeAmplitude, 8);
    std::vector<CNormalEffect*> booms = EffectsAt(CNormalEffect::kPriority);
    ASSERT_EQ(booms.size(), 1u);
    EXPECT_EQ(booms[0]->sprite, &AdvEffectHolder()->explosion);
    // The explosion sits at (172, 152), offset from the layout place with no slide added.
    EXPECT_EQ(booms[0]->x, float(kMeterX + 72)) << "at the meter's own place, without the slide";
    EXPECT_EQ(booms[0]->y, float(kMeterY + 112));
    EXPECT_EQ(booms[0]->scaleX, 2.0f);
    // m = (121 - c) c / 2 of 1830: W, H at the start, 0 from c = 60 on.
    const struct {
        int c;
        int m;
    } slides[] = {{1, 60}, {30, 1365}, {60, 1830}, {90, 1830}};
    // One update has already run, so the first row steps 0 more updates; at c = 30, m = (121 - 30)
    // x 30 / 2 = 1365, and slideX = 40 - 1365 x 40 / 1830 = 10.16.
    int ran = 1;
    for (const auto& s : slides) {
        Run(m, s.c - ran);
        ran = s.c;
        EXPECT_NEAR(m->slideX, kMeterW - s.m * kMeterW / 1830.0f, 1e-3f) << s.c;
        EXPECT_NEAR(m->slideY, kMeterH - s.m * kMeterH / 1830.0f, 1e-3f) << s.c;
    }
    EXPECT_FALSE(Heard(m->sounds[CAdvOtokogiMeter::kSoundOn])) << "the sound plays once";
    EXPECT_EQ(EffectsAt(CNormalEffect::kPriority).size(), 1u) << "the explosion happens once";
    // This takes the count to 119 updates, still opening; the 120th update switches the state to
    // kShown.
    Run(m, 119 - ran);
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kOpening);
    m->Update();
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kShown) << "shown after 120 updates";
    EXPECT_EQ(m->stateCounter, 0);
    delete m;
}

TEST_F(LevelMeterTest, StatesFollowOpenShowHideAndClose) {
    using M = CAdvOtokogiMeter;
    struct Case {
        int from;
        void (M::*op)();
        const char* name;
        int to;
    } cases[] = {
        {M::kShown, &M::Hide, "Hide", M::kHidden},       {M::kOpening, &M::Hide, "Hide", M::kHidden},
        {M::kShowing, &M::Hide, "Hide", M::kHidden},     {M::kClosing, &M::Hide, "Hide", M::kClosing},
        {M::kHidden, &M::Hide, "Hide", M::kHidden},      {M::kHidden, &M::Show, "Show", M::kShowing},
        {M::kClosing, &M::Show, "Show", M::kShowing},    {M::kShown, &M::Show, "Show", M::kShown},
        {M::kOpening, &M::Show, "Show", M::kOpening},    {M::kHidden, &M::Open, "Open", M::kOpening},
        {M::kClosing, &M::Open, "Open", M::kOpening},    {M::kShown, &M::Open, "Open", M::kShown},
        {M::kShowing, &M::Open, "Open", M::kShowing},    {M::kHidden, &M::Close, "Close", M::kClosing},
        {M::kShown, &M::Close, "Close", M::kClosing},    {M::kOpening, &M::Close, "Close", M::kClosing},
        {M::kHidden, &M::Appear, "Appear", M::kShowing}, {M::kShown, &M::Appear, "Appear", M::kShown},
        {M::kShown, &M::Leave, "Leave", M::kHidden},     {M::kHidden, &M::Leave, "Leave", M::kHidden},
    };
    for (const Case& c : cases) {
        CAdvOtokogiMeter m;
        m.state = c.from;
        // The value 7 makes both a reset and a held counter visible in the checks below.
        m.frameCounter = m.stateCounter = m.slideCounter = 7;
        (m.*c.op)();
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.from));
        EXPECT_EQ(m.state, c.to);
        if (c.to == c.from) {
            EXPECT_EQ(m.frameCounter, 7) << "nothing changes";
            continue;
        }
        EXPECT_EQ(m.frameCounter, 0);
        EXPECT_EQ(m.slideCounter, 0);
        // Hiding and closing leave the state counter running; opening and showing restart it.
        EXPECT_EQ(m.stateCounter, c.to == M::kHidden || c.to == M::kClosing ? 7 : 0);
    }
}

TEST_F(LevelMeterTest, HidesForGoodShowsAgainAndClosingFromHiddenSnapsBackAndSlidesOut) {
    CAdvOtokogiMeter* m = Shown();
    m->Hide();
    // At c = 30 the slide reaches 30 x 31 / 2 = 465 of 465, so the meter is a full picture size
    // out.
    Run(m, 30);  // m = c (c + 1) / 2 of 465: all the way out at c = 30
    EXPECT_NEAR(m->slideX, kMeterW, 1e-3f);
    EXPECT_NEAR(m->slideY, kMeterH, 1e-3f);
    Run(m, 200);
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kHidden);
    // While hidden, the slide counter stays at 30 and the state counter at 29 however many updates
    // follow.
    EXPECT_EQ(m->slideCounter, 30) << "held";
    EXPECT_EQ(m->stateCounter, 29) << "held";
    EXPECT_NEAR(m->slideX, kMeterW, 1e-3f);

    m->Show();
    // With (61 - 15) x 15 / 2 = 345, slideX = 40 - 345 x 40 / 465 = 10.32.
    Run(m, 15);  // m = (61 - c) c / 2 = 345 of 465
    EXPECT_NEAR(m->slideX, kMeterW - 345 * kMeterW / 465.0f, 1e-3f);
    Run(m, 14);
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kShowing);
    m->Update();
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kShown) << "shown again after 30 updates";
    EXPECT_NEAR(m->slideX, 0.0f, 1e-3f);

    m->Hide();
    Run(m, 40);
    for (CSystemSound& s : m->sounds) Heard(s);
    m->Close();
    m->Update();
    // Although the meter was hidden, one update of closing puts it at 1829 of 1830 in, so closing
    // slides out from the shown place.
    EXPECT_NEAR(m->slideX, kMeterW / 1830.0f, 1e-4f) << "back in view at once";
    EXPECT_TRUE(Heard(m->sounds[CAdvOtokogiMeter::kSoundOff]));
    Run(m, 59);  // c = 60: one picture size out
    EXPECT_NEAR(m->slideX, kMeterW, 1e-3f);
    // The handle is taken before the meter can delete itself; once it reads false, the meter is
    // gone, so this test never deletes m.
    TaskHandle alive = m->Handle();
    Run(m, 59);
    ASSERT_TRUE(alive) << "alive after 119 updates of closing";
    EXPECT_FALSE(Heard(m->sounds[CAdvOtokogiMeter::kSoundOff])) << "the off sound plays once";
    m->Update();
    EXPECT_FALSE(alive) << "gone in the 120th";
}

// Draws the meter alone on black and returns its drawn place.
struct Place {
    // The truncated integers give the pixel origin, and fy keeps the fraction that is needed to
    // work out the bar's rows.
    int x, y;
    float fy;
};

class LevelMeterPixelsTest : public LevelMeterTest {
protected:
    // A levelCounter of 0 means no move is running, so the drawn level is the level itself, and
    // frame sets the wobble's phase.
    Place DrawAt(CAdvOtokogiMeter* m, float level, int frame) {
        m->level = level;
        m->levelCounter = 0;
        m->frameCounter = frame;
        ClearScreen(0);
        m->Draw();
        return Place{int(std::trunc(m->drawnX)), int(std::trunc(m->drawnY)), m->drawnY};
    }
    // Green treats a pixel as a bar pixel when its green channel is nonzero and above its red
    // channel.
    static bool Green(uint32_t px) { return ((px >> 8) & 255) > ((px >> 16) & 255) && ((px >> 8) & 255) > 0; }
};

TEST_F(LevelMeterPixelsTest, BarFillsFromTheBottomAndFireRisesAboveLevelOne) {
    CAdvOtokogiMeter* m = Shown();
    // Level 0: the meter picture alone; the bar's column stays clear.
    Place p = DrawAt(m, 0.0f, 10);
    EXPECT_EQ(Pixel(p.x + 20, p.y + 60), kMeterColour);
    for (int row : {5, 50, 95}) EXPECT_EQ(Pixel(p.x + 4, p.y + row), 0u) << row;

    // Level 0.5 at frame 94, the wobble at its lowest (3 cos(3.13) = -3: 97 rows): the lower
    // 48.5 rows are filled, the bright edge reaches 4 rows above the fill, nothing above that or
    // below the bar.
    ASSERT_LT(FastCos(94 * 0.033333335f), -0.999f);
    p = DrawAt(m, 0.5f, 94);
    const int top = int(std::trunc(p.fy + 48.5f)), bottom = int(std::trunc(p.fy + 97.0f));
    EXPECT_EQ(Pixel(p.x + 4, top - 6), 0u) << "above the edge";
    EXPECT_TRUE(Green(Pixel(p.x + 4, top - 2))) << "the bright edge";
    for (int row = top; row < bottom; row += 8) EXPECT_TRUE(Green(Pixel(p.x + 4, row))) << row;
    EXPECT_TRUE(Green(Pixel(p.x + 4, bottom - 1)));
    EXPECT_EQ(Pixel(p.x + 4, bottom), 0u) << "the wobble's shortened bar";
    // Column p.x + 11 is one past the 10-column bar, so the fill must not reach it.
    EXPECT_EQ(Pixel(p.x + kBarW + 1, top + 10), 0u) << "only the bar's width";

    // Level 1.5: a full bar and the fire centred at (+150, +170); level 2: at (+150, +120).
    p = DrawAt(m, 1.5f, 10);
    EXPECT_NE(Pixel(p.x + 4, p.y + 2), 0u) << "full";
    EXPECT_NE(Pixel(p.x + 150, p.y + 170), 0u);
    EXPECT_EQ(Pixel(p.x + 150, p.y + 100), 0u);
    p = DrawAt(m, 2.0f, 10);
    EXPECT_NE(Pixel(p.x + 150, p.y + 120), 0u);
    EXPECT_EQ(Pixel(p.x + 150, p.y + 190), 0u);
    p = DrawAt(m, 1.0f, 10);
    EXPECT_EQ(Pixel(p.x + 150, p.y + 220), 0u) << "no fire at level 1";
    delete m;
}

TEST_F(LevelMeterPixelsTest, BarPictureShorterThanTheFillIsCutToThePicture) {
    // A 2-row bar: the fill (up to 5 rows with the wobble) and the bright edge read rows above
    // and below the picture; only its two rows are drawn.
    CAdvOtokogiMeter* m = Shown();
    // The meter's bar is replaced by a 2-row picture, so the fill and edge ask for rows the
    // picture does not have.
    ASSERT_TRUE(m->bar.Load(false, true, true, "meter\\short.png"));
    ASSERT_EQ(m->bar.height, 2);
    // Frame 0 asks for 5 rows of fill, frame 20 for 4, frame 94 for none (the wobble takes both
    // rows; the brightest edge strip still shows them). Nothing outside the two rows is drawn.
    for (int frame : {0, 20, 94}) {
        const Place p = DrawAt(m, 1.0f, frame);
        EXPECT_TRUE(Green(Pixel(p.x + 4, p.y))) << frame;
        EXPECT_TRUE(Green(Pixel(p.x + 4, p.y + 1))) << frame;
        for (int row : {-4, -1, 2, 3, 5}) EXPECT_EQ(Pixel(p.x + 4, p.y + row), 0u) << frame << " row " << row;
    }
    delete m;
}

TEST_F(LevelMeterTest, StarsOfTheHeroinesFallFromTheBoxPlace) {
    CAdvOtokogiMeter* m = Shown();
    std::vector<Task*> before;
    ForEachTaskOfKind(CStarEffect2::kTaskKind, [&](Task* t) { before.push_back(t); });
    // The value 20 becomes 0.5 after scaling by 40, which differs from the start value of 0 and so
    // starts box and star timers.
    h.engine()->SetVariable("J_TAMIRE", 20.0);  // 0.5: heroine 2's first value changes
    while (m->frameCounter % 4 != 3) m->Update();
    m->Update();  // a star frame
    std::vector<CStarEffect2*> stars;
    ForEachTaskOfKind(CStarEffect2::kTaskKind, [&](Task* t) {
        // Stars that existed before, and flash effects sharing the star task kind, are left out,
        // so only the new star is counted.
        if (std::find(before.begin(), before.end(), t) != before.end() || dynamic_cast<CSmallFlashEffect*>(t)) return;
        if (auto* s = dynamic_cast<CStarEffect2*>(t)) stars.push_back(s);
    });
    ASSERT_EQ(stars.size(), 1u) << "one star for the one changed value";
    const int t = m->heroines.boxTimers[1];
    // The box timer starts at 320 and the star timer at 240, so after the same number of updates
    // they differ by 80.
    EXPECT_EQ(m->heroines.starTimers[2], t - 80);
    // The star's x is the box's slide at that timer, added to the truncated meter x plus slide
    // minus 64.
    EXPECT_EQ(stars[0]->x, float(int(std::trunc(kMeterX + m->slideX - 64.0f)) + CHeroineValues::BoxSlide(t)));
    EXPECT_EQ(stars[0]->y, 350.0f);
    delete m;
}

TEST_F(LevelMeterTest, MessageWindowHidesAndShowsTheMeterInItsSlot) {
    CAdvOtokogiMeter* m = Shown();
    ASSERT_TRUE(g_AdvScreenHooks.companionMeter);
    EXPECT_EQ(g_AdvScreenHooks.companionMeter(), nullptr) << "an empty slot is no meter";
    // Putting the meter's handle in the meter slot is what makes the hook find it.
    h.engine()->widgets[size_t(kMeterWidgetSlot)] = m->Handle();
    EXPECT_EQ(g_AdvScreenHooks.companionMeter(), static_cast<IAdvCompanionMeter*>(m));
    Window().Open();
    // One update runs between opening and closing the window before the state is checked.
    Run(m, 1);
    Window().CloseAndClear();
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kHidden);
    Window().Open();
    EXPECT_EQ(m->state, CAdvOtokogiMeter::kShowing);
    delete m;
    // Deleting the meter empties its slot, so the hook returns null again.
    EXPECT_EQ(g_AdvScreenHooks.companionMeter(), nullptr) << "a deleted meter leaves the slot empty";
}

}  // namespace
