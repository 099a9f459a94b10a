// The medal popup: who gets one (range, owned flag), the flag and the jingle, the fall and the
// fade frame by frame, the stars and their places, the spin drawn mirrored, and the place kept
// inside a screen narrower than the one the popup was made for, and the caption's size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/effects/small_effects.h"
#include "adv/screens/get_medal.h"
#include "adv/screens/screen_hooks.h"
#include "core/base/folders.h"
#include "core/save/global_flag.h"
#include "core/util/fastmath.h"
#include "core/util/random.h"
#include "media/media_objects.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

constexpr uint32_t kLeftColour = 0xC03030, kRightColour = 0x3030C0;
constexpr int kPictureW = 64, kPictureH = 32;

// The stars alive, in the order they were made.
std::vector<CStarEffect2*> PopupStars() {
    std::vector<CStarEffect2*> out;
    ForEachTaskOfKind(CStarEffect2::kTaskKind, [&](Task* t) {
        if (auto* star = dynamic_cast<CStarEffect2*>(t)) out.push_back(star);
    });
    return out;
}

class MedalPopupTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        // Left half red, right half blue: a mirrored draw swaps them.
        Picture("medal\\m.png", kPictureW, kPictureH,
                [](int x, int) { return 0xFF000000u | (x < kPictureW / 2 ? kLeftColour : kRightColour); });
        Wav(CGetMedal::kJingle);
    }
    CGetMedal* Award(int n, int captionSize = 0) {
        return dynamic_cast<CGetMedal*>(
            g_AdvScreenFactories.createMedalPopup(n, "medal\\m.png", "caption", captionSize));
    }
};

TEST_F(MedalPopupTest, OnlyAMedalInRangeAndNotOwnedShows) {
    CGlobalFlag& flags = h.main().globalFlag;
    struct Case {
        int medal;
        uint8_t before;
        bool shows;
    };
    const Case cases[] = {
        {0, 0, true}, {99, 0, true}, {100, 0, false}, {-1, 0, false}, {5, 1, false}, {6, 2, false},
    };
    for (const Case& c : cases) {
        if (c.medal >= 0 && c.medal < 100) flags.SetMedal(c.medal, c.before);
        const size_t sounds = LiveSoundCount();
        CGetMedal* popup = Award(c.medal);
        EXPECT_EQ(popup != nullptr, c.shows) << c.medal;
        if (c.medal >= 0 && c.medal < 100) {
            EXPECT_EQ(flags.GetMedal(c.medal), c.shows ? 2 : c.before) << c.medal;
        }
        if (!popup) {
            EXPECT_EQ(LiveSoundCount(), sounds) << "no jingle for " << c.medal;
            continue;
        }
        EXPECT_EQ(popup->active, 1);
        EXPECT_EQ(popup->kind, 42);
        EXPECT_EQ(popup->GetPriority(), 10000.0f);
        EXPECT_TRUE(Heard(popup->jingle)) << "the jingle plays from the WAV file";
        delete popup;
    }
    // A second award of the same medal shows nothing.
    EXPECT_EQ(Award(0), nullptr);
    EXPECT_EQ(Award(99), nullptr);
    EXPECT_EQ(flags.CountMedals(), 4);  // 0, 99, 5 and 6
}

// The medal reaches the system save file as it is awarded, not only when the game ends.
TEST_F(MedalPopupTest, AnAwardedMedalIsWrittenToTheSystemSaveAtOnce) {
    CGetMedal* popup = Award(7);
    ASSERT_NE(popup, nullptr);
    CGlobalFlag* current = g_GlobalFlag;
    {
        CGlobalFlag written(g_UserFolder, nullptr);
        EXPECT_EQ(written.GetMedal(7), 2);
        EXPECT_EQ(written.GetMedal(8), 0);
    }
    g_GlobalFlag = current;
    delete popup;
}

// y after 1, 20 and 60 updates; 240 at full opacity, alpha 0.95 after the 241st, gone in the
// 260th; a star in every fourth update, 65 in all, also while fading.
TEST_F(MedalPopupTest, FallsSettlesFadesAndShedsStarsOnItsTimeline) {
    h.main().random.Seed(99);
    CRand expected;
    expected.Seed(99);
    CGetMedal* popup = Award(3);
    ASSERT_NE(popup, nullptr);
    TaskHandle handle = popup->Handle();
    const float x = popup->x;
    const struct {
        int update;
        float y;
    } ys[] = {{1, -92.381f}, {20, -0.30f}, {60, 51.43f}};
    int ran = 0;
    for (const auto& row : ys) {
        for (; ran < row.update; ++ran) popup->Update();
        EXPECT_NEAR(popup->y, row.y, 0.01f) << row.update;
    }
    for (; ran < 240; ++ran) popup->Update();
    EXPECT_EQ(popup->alpha, 1.0f);
    popup->Update();
    ++ran;
    EXPECT_NEAR(popup->alpha, 0.95f, 1e-6);
    for (; ran < 259; ++ran) popup->Update();
    ASSERT_TRUE(handle) << "alive after 259 updates";
    EXPECT_GT(popup->alpha, 0.0f);
    EXPECT_NEAR(popup->y, 60.0f, 1.0f);
    popup->Update();
    EXPECT_FALSE(handle) << "gone in the 260th";

    // The popup's updates ran alone, so every star is still there.
    const std::vector<CStarEffect2*> stars = PopupStars();
    ASSERT_EQ(stars.size(), 65u);
    EXPECT_EQ(stars[0]->sprite, &h.main().media->materials.Star());
    // The first star: y from the first number, x from the second, around the picture's centre.
    float y = -100.0f, dy = 8.0f;
    for (int i = 0; i < 4; ++i) {
        dy *= 0.952381f;
        y += dy;
    }
    const uint32_t r1 = expected.Next(), r2 = expected.Next();
    EXPECT_FLOAT_EQ(stars[0]->y, float(r1 % kPictureH) + y);
    EXPECT_FLOAT_EQ(stars[0]->x, float(r2 % kPictureW) + x - kPictureW / 2);
}

// A picture that cannot be loaded leaves the popup a one-pixel picture: it still falls, fades and
// sheds its stars, each exactly at the popup's place (both remainders 0, the half width 0).
TEST_F(MedalPopupTest, MissingPictureStillShedsStarsAtThePopupsPlace) {
    h.main().random.Seed(7);
    CRand expected;
    expected.Seed(7);
    auto* popup =
        dynamic_cast<CGetMedal*>(g_AdvScreenFactories.createMedalPopup(30, "medal\\none.png", "caption", 0));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(h.main().globalFlag.GetMedal(30), 2);
    EXPECT_TRUE(Heard(popup->jingle));
    for (int i = 0; i < 8; ++i) popup->Update();
    const std::vector<CStarEffect2*> stars = PopupStars();
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_FLOAT_EQ(stars[1]->x, popup->x);
    EXPECT_FLOAT_EQ(stars[1]->y, popup->y);
    // Two numbers per star, as with a picture.
    for (int i = 0; i < 4; ++i) expected.Next();
    EXPECT_EQ(h.main().random.Next(), expected.Next());
    delete popup;
}

// The home place is for a 1280-wide screen; a narrower one keeps the whole picture inside.
TEST_F(MedalPopupTest, KeepsItsPictureInsideTheScreen) {
    const struct {
        int screenWidth;
        float x;
    } cases[] = {{1280, 1100.0f}, {1920, 1100.0f}, {640, 640.0f - kPictureW / 2}, {40, kPictureW / 2}};
    int medal = 10;
    for (const auto& c : cases) {
        h.main().screenWidth = c.screenWidth;
        CGetMedal* popup = Award(medal++);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->x, c.x) << c.screenWidth;
        delete popup;
    }
    h.main().screenWidth = vgtest::AdvHarness::kWidth;
}

// A caption wider than the picture stays inside the screen too: drawn where the popup placed
// itself it shows all the ink it shows in the middle of the screen.
TEST_F(MedalPopupTest, KeepsAWideCaptionInsideTheScreen) {
    auto* popup = dynamic_cast<CGetMedal*>(g_AdvScreenFactories.createMedalPopup(
        30, "medal\\m.png", "A caption far wider than the medal picture", 22));
    ASSERT_NE(popup, nullptr);
    ASSERT_GT(popup->captionWidth, kPictureW * 3);
    popup->y = 100.0f;
    popup->frameCounter = 150;  // the spin at rest
    const auto captionInk = [&] {
        ClearScreen(0x000000);
        popup->Draw();
        int n = 0;
        for (int y = 100 + kPictureH; y < 100 + kPictureH + 40; ++y)
            for (int x = 0; x < vgtest::AdvHarness::kWidth; ++x) n += (Pixel(x, y) & 0xFF) > 0x80;
        return n;
    };
    const float placed = popup->x;
    EXPECT_LE(placed + float(popup->captionWidth) / 2, float(vgtest::AdvHarness::kWidth));
    const int ink = captionInk();
    popup->x = vgtest::AdvHarness::kWidth / 2.0f;
    const int whole = captionInk();
    EXPECT_GT(whole, 100);
    EXPECT_EQ(ink, whole) << "the caption drawn at x " << placed << " is cut by the screen's edge";
    delete popup;
}

// The spin: cos of t / (0.02 t + 1) narrows the picture about its centre line; where the cosine is
// negative the picture is drawn mirrored (the left colour on the right).
TEST_F(MedalPopupTest, SpinDrawsThePictureNarrowedAndMirrored) {
    CGetMedal* popup = Award(20);
    ASSERT_NE(popup, nullptr);
    popup->y = 100.0f;
    const float cx = popup->x;  // 608
    struct Case {
        int frame;
        bool mirrored;
    };
    for (const Case& c : {Case{0, false}, Case{4, true}, Case{150, false}, Case{400, false}}) {
        popup->frameCounter = c.frame;
        const auto angle = static_cast<float>(c.frame > 150 ? 150 / 4.0 : c.frame / (c.frame * 0.02 + 1.0));
        const float cosine = FastCos(angle);
        ASSERT_EQ(cosine < 0, c.mirrored) << c.frame;
        const float half = std::fabs(cosine) * kPictureW / 2;
        ClearScreen(0x000000);
        popup->Draw();
        const int row = 100 + kPictureH / 2;
        const uint32_t left = Pixel(int(cx - half + 3), row), right = Pixel(int(cx + half - 3), row);
        EXPECT_EQ(left, c.mirrored ? kRightColour : kLeftColour) << c.frame;
        EXPECT_EQ(right, c.mirrored ? kLeftColour : kRightColour) << c.frame;
        EXPECT_EQ(Pixel(int(cx - half - 3), row), 0u) << c.frame << " narrowed";
        EXPECT_EQ(Pixel(int(cx + half + 3), row), 0u) << c.frame << " narrowed";
    }
    delete popup;
}

// The caption stands under the picture at the size the layout gives (1 to 255 pixels), else at the
// popup's own 12: its ink is about as tall as the size, a 22-pixel caption well taller than the
// 12-pixel one.
TEST_F(MedalPopupTest, CaptionTakesTheLayoutsSize) {
    const struct { int given, size; } cases[] = {{0, 12}, {22, 22}, {300, 12}, {-4, 12}};
    int medal = 40;
    int inkOf12 = 0, inkOf22 = 0;
    for (const auto& c : cases) {
        CGetMedal* popup = Award(medal++, c.given);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->caption.fontSize, c.size) << c.given;
        popup->y = 100.0f;
        popup->frameCounter = 150;  // the spin at rest, the picture facing
        ClearScreen(0x000000);
        popup->Draw();
        int top = -1, bottom = -1;
        for (int y = 100 + kPictureH; y < 100 + kPictureH + 60; ++y)
            for (int x = 0; x < vgtest::AdvHarness::kWidth; ++x)
                if ((Pixel(x, y) & 0xFF) > 0x80) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        ASSERT_GE(top, 0) << c.given << ": no caption";
        const int ink = bottom - top + 1;
        EXPECT_GE(ink, c.size / 2) << c.given;
        EXPECT_LE(ink, c.size + 4) << c.given;
        (c.size == 22 ? inkOf22 : inkOf12) = ink;
        delete popup;
    }
    EXPECT_GT(inkOf22, inkOf12 + 5);
}

}  // namespace
