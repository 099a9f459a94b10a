// The screen transition: the cross-fade's alpha sequence, the rule wipe, the ends (deleted or
// kept), lengths of 0 and below, and an unreadable rule picture.
#include "adv/screens/effects/transition.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/adv_effects/effects_fixture.h"

namespace effectstest {
namespace {

using Transitions = EffectsTest;

// Captures a red screen, then runs the transition over a blue scene: updated before each draw as
// a transition made by a command is. Returns the red of a pixel after each draw.
std::vector<int> RunOverBlue(EffectsTest& t, CTransition* tr, TaskHandle handle, int frames) {
    std::vector<int> reds;
    for (int i = 0; i < frames && handle.Get(); ++i) {
        tr->Update();
        t.Clear(kBlue);
        if (!handle.Get()) break;
        tr->Draw();
        reds.push_back(t.Red(t.Pixel(320, 240)));
    }
    return reds;
}

TEST_F(Transitions, CrossFadeDrawsTheCaptureFrom251DownTo5AndEndsAtTheLength) {
    Clear(kRed);
    auto* tr = new CTransition(60, 255, false, "");
    TaskHandle handle = tr->Handle();
    EXPECT_EQ(tr->kind, CTransition::kTaskKind);
    EXPECT_FLOAT_EQ(tr->GetPriority(), 3170.0f);
    const std::vector<int> reds = RunOverBlue(*this, tr, handle, 61);
    ASSERT_EQ(reds.size(), 59u);  // the update that reaches 60 deletes it
    for (int c = 1; c <= 59; ++c) {
        const int alpha = 255 - 255 * c / 60;
        EXPECT_NEAR(reds[size_t(c - 1)], alpha, 1) << "counter " << c;
    }
    EXPECT_NEAR(reds.front(), 251, 1);
    EXPECT_NEAR(reds.back(), 5, 1);
    EXPECT_FALSE(handle.Get());
}

TEST_F(Transitions, AKeptTransitionStaysWithoutDrawing) {
    Clear(kRed);
    auto* tr = new CTransition(10, 255, true, "");
    TaskHandle handle = tr->Handle();
    for (int i = 0; i < 10; ++i) tr->Update();
    ASSERT_TRUE(handle.Get());
    EXPECT_FALSE(tr->IsRunning());
    for (int i = 0; i < 5; ++i) tr->Update();
    Clear(kBlue);
    tr->Draw();
    EXPECT_EQ(Pixel(320, 240), kBlue);
    EXPECT_TRUE(handle.Get());
    delete tr;
}

TEST_F(Transitions, LengthsOfZeroAndBelowEndAtTheFirstUpdateWithoutDrawing) {
    for (int length : {0, -1, -60}) {
        SCOPED_TRACE(length);
        Clear(kRed);
        auto* tr = new CTransition(length, 255, false, "");
        TaskHandle handle = tr->Handle();
        Clear(kBlue);
        tr->Draw();  // before its first update
        EXPECT_EQ(Pixel(320, 240), kBlue);
        tr->Update();
        EXPECT_FALSE(handle.Get());
    }
    Clear(kRed);
    auto* kept = new CTransition(0, 255, true, "");
    kept->Update();
    EXPECT_FALSE(kept->IsRunning());
    delete kept;
}

// A rule running from black at the left to white at the right: the wipe uncovers the new scene
// from the left.
TEST_F(Transitions, RuleWipeUncoversTheDarkPartsOfTheRuleFirst) {
    WritePicture("rule\\ltr.png", Width(), Height(), [this](int x, int) {
        const uint32_t v = uint32_t(x * 255 / (Width() - 1));
        return 0xFF000000u | v << 16 | v << 8 | v;
    });
    Clear(kRed);
    auto* tr = new CTransition(60, 1, false, "rule\\ltr.png");
    ASSERT_TRUE(h.Boxes().empty()) << h.Boxes().front();
    TaskHandle handle = tr->Handle();
    for (int i = 0; i < 30; ++i) tr->Update();
    Clear(kBlue);
    tr->Draw();
    EXPECT_EQ(Pixel(Width() / 4, 100), kBlue);
    EXPECT_EQ(Pixel(Width() / 2 - 8, 100), kBlue);
    EXPECT_EQ(Pixel(Width() / 2 + 8, 100), kRed);
    EXPECT_EQ(Pixel(3 * Width() / 4, 100), kRed);
    for (int i = 0; i < 29; ++i) tr->Update();  // counter 59: nearly all of it gone
    Clear(kBlue);
    tr->Draw();
    EXPECT_EQ(Pixel(Width() * 9 / 10, 100), kBlue);
    EXPECT_EQ(Pixel(Width() - 2, 100), kRed);  // the brightest rule values go with the end
    tr->Update();
    EXPECT_FALSE(handle.Get());
}

TEST_F(Transitions, AnUnreadableRuleIsToldAndCrossFades) {
    Clear(kRed);
    auto* tr = new CTransition(60, 255, false, "rule\\missing.png");
    ASSERT_EQ(plat::test::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::test::MessageBoxes()[0].text,
              ShownPath(g_DataFolder + "rule\\missing.png") + " 読み込みに失敗しました");
    for (int i = 0; i < 30; ++i) tr->Update();
    Clear(kBlue);
    tr->Draw();
    EXPECT_NEAR(Red(Pixel(20, 20)), 128, 1);  // alpha 255 - 127 everywhere
    EXPECT_NEAR(Red(Pixel(600, 400)), 128, 1);
    delete tr;
}

// The capture and both draws keep to the picture of a letterboxed screen.
TEST_F(Transitions, ALetterboxedCaptureComesBackInPlace) {
    SetLetterbox(0, 40);
    WritePicture("rule\\flat.png", 4, 4, [](int, int) { return 0xFF000000u; });
    for (const char* rule : {"", "rule\\flat.png"}) {
        SCOPED_TRACE(rule);
        Clear(0);
        Fill(0, 40, Width(), Height(), kBlue);
        Fill(100, 140, 140, 180, kRed);
        auto* tr = new CTransition(60, 255, false, rule);
        Clear(0);
        Fill(0, 40, Width(), Height(), kGreen);
        tr->Update();
        tr->Draw();  // alpha 251: nearly the capture
        EXPECT_GT(Red(Pixel(120, 160)), 240);
        EXPECT_GT(Blue(Pixel(120, 200)), 240);
        EXPECT_EQ(Pixel(120, 20), 0u);  // the band above the picture
        delete tr;
    }
}

TEST_F(Transitions, GoldenFrameOfAWipeHalfWay) {
    WritePicture("rule\\diagonal.png", 64, 48, [](int x, int y) {
        const uint32_t v = uint32_t((x + y) * 255 / (63 + 47));
        return 0xFF000000u | v << 16 | v << 8 | v;
    });
    for (int y = 0; y < Height(); y += 32) Fill(0, y, Width(), y + 16, 0xE0C020);
    auto* tr = new CTransition(60, 64, false, "rule\\diagonal.png");
    for (int i = 0; i < 30; ++i) tr->Update();
    Clear(0x203080);
    Fill(200, 150, 440, 330, 0xF0F0F0);
    tr->Draw();
    ExpectGoldenScreen("rule_wipe_half_way");
    delete tr;
}

}  // namespace
}  // namespace effectstest
