// Animated layer characters: the caps on path points and animation entries, play-once and looped
// tracks, part selection by time (pixels), lip-sync gated by the voice, the lean towards the
// mouse, the hit test and the layer click, and the layer's draw of its character.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "adv/screens/layers/adv_layer.h"
#include "adv/screens/layers/adv_layer_sub.h"
#include "adv/script/adv_script.h"
#include "adv/script/layer_click.h"
#include "core/app/cmain.h"
#include "core/app/curve_table.h"
#include "core/save/game_data.h"
#include "media/layer/keyframe_curve.h"
#include "media/sound/sound_objects.h"
#include "platform/plat_test.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/audio_encode.h"
#include "tests/support/test_support.h"

namespace {

using Kind = IAdvLayerCharacter::TrackKind;

class AdvCharacterTest : public mediatest::MediaTest {
protected:
    static constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

    void SetUp() override {
        MediaTest::SetUp();
        AllocateCurveTable();
        WritePicture("red.png", 4, 4, [](int, int) { return kRed; });
        WritePicture("green.png", 4, 4, [](int, int) { return kGreen; });
        plat::test::ClearMessageBoxes();
    }
    void TearDown() override {
        FreeCurveTable();
        MediaTest::TearDown();
    }
    int BoxesWith(const std::string& text) const {
        int n = 0;
        for (const auto& b : plat::test::MessageBoxes()) n += b.text.find(text) != std::string::npos;
        return n;
    }
    // A character at (x, y) with parts 0 red and 1 green.
    std::unique_ptr<CAdvLayerSub> RedGreen(float x, float y) {
        auto c = std::make_unique<CAdvLayerSub>();
        EXPECT_TRUE(c->Load(0, "red.png"));
        EXPECT_TRUE(c->Load(1, "green.png"));
        c->SetPosition(x, y);
        return c;
    }
    void Step(CAdvLayerSub& c, int n) {
        for (int i = 0; i < n; ++i) c.Update();
    }
};

TEST_F(AdvCharacterTest, PathPointsAndAnimationEntriesAreCapped) {
    CAdvLayerSub c;
    for (int i = 0; i < 31; ++i) c.AddMovePass(1.0f, float(i), 0.0f, 4);
    EXPECT_EQ(BoxesWith("移動パスが多すぎます"), 0);
    c.AddMovePass(1.0f, 99.0f, 0.0f, 4);
    EXPECT_EQ(BoxesWith("移動パスが多すぎます"), 1);
    EXPECT_EQ(c.moveTracks[4].count, 31);
    EXPECT_EQ(c.moveTracks[4].total, 31.0f);  // the refused point changed nothing

    for (int i = 0; i < 31; ++i) c.AddScalePass(1.0f, 0.0f, 0.0f, 15);
    c.AddScalePass(1.0f, 0.0f, 0.0f, 15);
    EXPECT_EQ(BoxesWith("移動パスが多すぎます"), 2);

    for (int i = 0; i < 32; ++i) c.AddAnimation(2.0f, 7, i % 16);
    EXPECT_EQ(BoxesWith("アニメーションの数が多すぎます"), 0);
    c.AddAnimation(2.0f, 7, 0);
    EXPECT_EQ(BoxesWith("アニメーションの数が多すぎます"), 1);
    EXPECT_EQ(c.animeTracks[7].count, 32);
    EXPECT_EQ(c.animeTracks[7].entries[31].start, 62.0f);
    EXPECT_EQ(c.animeTracks[7].entries[31].end, 64.0f);
    EXPECT_EQ(c.animeTracks[7].state, CAdvLayerSub::kLooped);  // adding makes the track loop

    // Track and part slot numbers outside 0..15 are ignored.
    for (int k : {-1, 16, 1000}) {
        c.AddMovePass(1.0f, 1.0f, 1.0f, k);
        c.AddAnimation(1.0f, k, 0);
        c.PushMovePass(k, 2);
        c.PushAnime(k, 2);
        c.SetTrackState(Kind::kScale, k, 2);
        EXPECT_FALSE(c.Load(k, "red.png"));
        c.ReleasePart(k);
    }
    EXPECT_EQ(c.currentMove, 0);
    EXPECT_EQ(c.currentAnime, 0);
    EXPECT_EQ(plat::test::MessageBoxes().size(), 3u);
}

TEST_F(AdvCharacterTest, PlayOnceTracksStopAtTheirEndAndLoopedTracksWrap) {
    CAdvLayerSub c;
    c.SetPosition(5.0f, 0.0f);
    // Track 3: linear from 0 to 100 over 10 frames, played once.
    c.SetTrackCurve(Kind::kMove, 3, kCurveLinear);
    c.AddMovePass(10.0f, 100.0f, 50.0f, 3);
    c.PushMovePass(3, CAdvLayerSub::kOnce);
    Step(c, 4);
    EXPECT_EQ(c.GetX(), 45);  // 5 + 40
    EXPECT_EQ(c.GetY(), 20);
    Step(c, 6);
    EXPECT_EQ(c.currentMove, 0);  // ended: track 0 is current again
    EXPECT_EQ(c.moveTracks[3].state, CAdvLayerSub::kStopped);
    EXPECT_EQ(c.moveTracks[3].time, static_cast<float>(10.0 - 0.01));
    EXPECT_EQ(c.GetX(), 5);  // track 0 has no points

    // A play-once track that is not current still hands the current number to 0 when it ends.
    c.SetTrackCurve(Kind::kMove, 1, kCurveLinear);
    c.AddMovePass(20.0f, 200.0f, 0.0f, 1);
    c.PushMovePass(1, CAdvLayerSub::kLooped);
    c.AddMovePass(2.0f, 1.0f, 1.0f, 9);
    c.SetTrackState(Kind::kMove, 9, CAdvLayerSub::kOnce);
    Step(c, 2);
    EXPECT_EQ(c.currentMove, 0);
    EXPECT_EQ(c.moveTracks[1].time, 2.0f);  // every track advances, current or not

    // A looped track wraps: its curve takes the time modulo the path's length. Track speed 0.5.
    c.PushMovePass(1, CAdvLayerSub::kLooped);
    c.SetTrackSpeed(0.5f);
    Step(c, 46);  // time 23, read as 3
    EXPECT_EQ(c.moveTracks[1].time, 23.0f);
    EXPECT_EQ(c.GetX(), 5 + 30);

    // Adding a point starts the track's time over; pushing starts the new path where the
    // character stands.
    c.SetTrackCurve(Kind::kMove, 2, kCurveLinear);
    c.AddMovePass(10.0f, 0.0f, 0.0f, 2);
    c.PushMovePass(2, CAdvLayerSub::kOnce);
    EXPECT_EQ(c.GetX(), 5 + 30);
    Step(c, 2);  // one frame of ten back towards 0
    EXPECT_EQ(c.GetX(), 5 + 27);
    c.AddMovePass(10.0f, 0.0f, 0.0f, 2);  // rebuilt from (0, 0), time 0
    EXPECT_EQ(c.moveTracks[2].time, 0.0f);
    EXPECT_EQ(c.GetX(), 5);
}

TEST_F(AdvCharacterTest, AnimationEntriesChooseThePartsByTime) {
    auto c = RedGreen(20, 30);
    // Without animation entries (track state 0) every loaded part draws, in slot order.
    c->Draw(0, 0, 0.0f, 0.0f);
    EXPECT_EQ(At(21, 31), kGreen);

    c->AddAnimation(5.0f, 0, 0);   // [0, 5]  -> red
    c->AddAnimation(5.0f, 0, 1);   // [5, 10] -> green
    c->AddAnimation(5.0f, 0, 40);  // [10, 15] -> no such part: nothing
    struct Case {
        int frames;
        uint32_t pixel;
    } cases[] = {{3, kRed}, {7, kGreen}, {12, kBackground}, {16, kRed}};  // 16 wraps to 0
    int at = 0;
    for (const Case& k : cases) {
        Step(*c, k.frames - at);
        at = k.frames;
        ClearTarget();
        c->Draw(0, 0, 0.0f, 0.0f);
        EXPECT_EQ(At(21, 31), k.pixel) << "frame " << k.frames;
    }

    // Played once, track 0 stays on its last entry.
    c->ClearTrack(Kind::kAnime, 0);
    c->AddAnimation(5.0f, 0, 0);
    c->AddAnimation(5.0f, 0, 1);
    c->PushAnime(0, CAdvLayerSub::kOnce);
    Step(*c, 30);
    EXPECT_EQ(c->animeTracks[0].time, 10.0f);
    ClearTarget();
    c->Draw(0, 0, 0.0f, 0.0f);
    EXPECT_EQ(At(21, 31), kGreen);
    // Another track played once hands the drawing back to track 0 when it ends.
    c->AddAnimation(3.0f, 5, 0);
    c->PushAnime(5, CAdvLayerSub::kOnce);
    Step(*c, 2);
    ClearTarget();
    c->Draw(0, 0, 0.0f, 0.0f);
    EXPECT_EQ(At(21, 31), kRed);
    Step(*c, 2);
    EXPECT_EQ(c->currentAnime, 0);
    EXPECT_EQ(c->animeTracks[5].time, 3.0f);

    // A part that fails to load clears the load status: no animation, no drawing.
    ClearTarget();
    EXPECT_FALSE(c->Load(2, "missing.png"));
    const float before = c->animeTracks[0].time;
    Step(*c, 3);
    EXPECT_EQ(c->animeTracks[0].time, before);
    c->Draw(0, 0, 0.0f, 0.0f);
    EXPECT_EQ(Bounds().right, 0);
}

TEST_F(AdvCharacterTest, LipSyncAdvancesOnlyWhileTheVoiceSpeaks) {
    ASSERT_TRUE(MainSounds());
    std::vector<int> samples(44100 * 2, 8000);
    const std::vector<uint8_t> wav = audiotest::MakeWav(1, 44100, 16, samples);
    vgtest::WriteBytes(DataDiskPath("voice/a001.wav"), std::string(wav.begin(), wav.end()));

    auto c = RedGreen(0, 0);
    c->AddAnimation(100.0f, 0, 0);
    c->SetLipSync(0, true);
    Step(*c, 5);
    EXPECT_EQ(c->animeTracks[0].time, 0.0f);  // no voice

    CVoice& voice = MainSounds()->voice;
    voice.Play("voice\\a001.wav", false, 0, 1.0f);
    ASSERT_TRUE(AdvVoiceSpeaking());
    Step(*c, 5);
    EXPECT_EQ(c->animeTracks[0].time, 5.0f);

    voice.voice.scale = 0.0f;  // faded to silence: still playing, but not speaking
    Step(*c, 5);
    EXPECT_EQ(c->animeTracks[0].time, 5.0f);
    voice.voice.scale = 1.0f;
    c->SetLipSync(0, false);
    voice.Stop();
    Step(*c, 5);
    EXPECT_EQ(c->animeTracks[0].time, 10.0f);  // without lip-sync the voice does not matter
}

TEST_F(AdvCharacterTest, LeansTwoPixelsTowardsAMouseOutsideItsFirstPart) {
    auto c = RedGreen(100, 100);
    c->ReleasePart(1);
    c->SetLockMouse(true);
    struct Case {
        int mx, my;
        int left, top;
    } cases[] = {
        {102, 102, 100, 100},  // inside: stays
        {104, 104, 100, 100},  // on the far edge: still inside
        {300, 102, 102, 100},  // right
        {102, 0, 100, 98},     // up
        {0, 300, 99, 101},     // down left: (-102, 198) / 222.7 x 2 = (-0.92, +1.78)
    };
    for (const Case& k : cases) {
        g_Main->input.mouseX = k.mx, g_Main->input.mouseY = k.my;
        ClearTarget();
        c->Draw(0, 0, 0.0f, 0.0f);
        EXPECT_EQ(Bounds().left, k.left) << k.mx << "," << k.my;
        EXPECT_EQ(Bounds().top, k.top) << k.mx << "," << k.my;
    }
}

TEST_F(AdvCharacterTest, HitTestReadsPartZeroAlphaAndTheClickFindsTheTopLayer) {
    WritePicture("half.png", 8, 8, [](int x, int) { return x < 4 ? 0xC0FFFFFFu : 0x00FFFFFFu; });
    CAdvLayerSub c;
    ASSERT_TRUE(c.Load(0, "half.png"));
    c.SetPosition(10, 20);
    EXPECT_EQ(c.HitTest(12, 21), 0xC0);
    EXPECT_EQ(c.HitTest(16, 21), 0);  // transparent half
    EXPECT_EQ(c.HitTest(9, 21), 0);   // left of the picture
    EXPECT_EQ(c.HitTest(12, 28), 0);  // below it
    EXPECT_EQ(c.HitTest(-5000, 9000), 0);
    // A paste multiplies into part 0 at full strength, clipped to it; without part 0 nothing.
    WritePicture("grey.png", 2, 2, [](int, int) { return 0xFF808080u; });
    c.PastePart(3, 1, "grey.png");
    c.PastePart(7, 6, "grey.png");  // half outside
    const plat::gfx::Surface* part = plat::gfx::LookupSurface(c.parts[0].picture->CurrentImage());
    auto px = [&](int x, int y) { return part->pixels[y * part->stride + x]; };
    EXPECT_EQ(px(3, 1), 0xC0808080u);  // the picture's own alpha stays
    EXPECT_EQ(px(4, 2), 0x00808080u);
    EXPECT_EQ(px(2, 1), 0xC0FFFFFFu);
    EXPECT_EQ(px(3, 0), 0xC0FFFFFFu);
    EXPECT_EQ(px(7, 7), 0x00808080u);
    EXPECT_EQ(px(6, 7), 0x00FFFFFFu);
    c.ReleasePart(0);
    EXPECT_EQ(c.HitTest(12, 21), 0);
    c.PastePart(0, 0, "grey.png");  // no part 0: nothing, and no crash

    // The click: layers from 127 down to 1, the first character with alpha under the point.
    std::array<AdvScreenRef<IAdvLayer>, 128> slots{};
    CAdvLayer* low = new CAdvLayer();
    CAdvLayer* high = new CAdvLayer();
    CAdvLayer* bottom = new CAdvLayer();
    ASSERT_TRUE(low->LoadAnimatedCharacter("half.png"));
    ASSERT_TRUE(high->LoadAnimatedCharacter("half.png"));
    ASSERT_TRUE(bottom->LoadAnimatedCharacter("half.png"));
    high->Character()->SetPosition(2, 0);
    slots[0] = AdvScreenRef<IAdvLayer>(bottom);
    slots[5] = AdvScreenRef<IAdvLayer>(low);
    slots[90] = AdvScreenRef<IAdvLayer>(high);
    slots[100] = AdvScreenRef<IAdvLayer>(new CAdvLayer());  // no character
    EXPECT_EQ(FindClickedCharacterLayer(slots, 3, 3), 90);
    EXPECT_EQ(FindClickedCharacterLayer(slots, 1, 3), 5);
    EXPECT_EQ(FindClickedCharacterLayer(slots, 7, 3), 0);  // transparent in every layer
    EXPECT_EQ(FindClickedCharacterLayer(slots, 0, 3), 5);  // layer 0 is never tested
    delete slots[100].GetTask();
    delete high;
    delete low;
    delete bottom;

    // The mouse y is mapped into the 960-pixel picture: 0 at the top, +240 at 720 on 720 lines.
    EXPECT_EQ(CharacterPictureY(0, 720), 0.0f);
    EXPECT_EQ(CharacterPictureY(360, 720), 480.0f);
    EXPECT_EQ(CharacterPictureY(900, 720), 1140.0f);  // the clamp holds the scroll at 720
    EXPECT_EQ(CharacterPictureY(-10, 720), -10.0f);
    EXPECT_EQ(CharacterPictureY(50, 0), 50.0f);
}

// The layer draws its character first, at the scrolled origin, with the default scale addend
// of one percent, then its own picture above it.
TEST_F(AdvCharacterTest, LayerDrawsItsCharacterAtTheScrolledOriginBelowItsPicture) {
    WritePicture("block.png", 100, 100, [](int, int) { return kRed; });
    CAdvLayer* layer = new CAdvLayer();
    ASSERT_TRUE(layer->LoadAnimatedCharacter("block.png"));
    layer->Character()->SetPosition(50, 60);
    g_Main->input.mouseX = 0, g_Main->input.mouseY = 0;
    layer->Draw();
    // Mouse at the top: origin y = 0 - 16. SX = 100 + 0 + the addend 1, SY = 100 + 0 + 0: the
    // picture is stretched into 101 x 100 and one more pixel each way.
    const plat::Rect r = Bounds();
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60 - 16);
    EXPECT_EQ(r.right - r.left, 102);
    EXPECT_EQ(r.bottom - r.top, 101);

    // The mouse 48 lines down a 480-line screen scrolls the 960-line picture up by 48 x 480 / 480.
    ClearTarget();
    g_Main->input.mouseY = 48;
    layer->Draw();
    EXPECT_EQ(Bounds().bottom, r.bottom - 48);

    // A reference layer's character gives the origin and the addends (its scale offset y, 0).
    const AdvScreenFactories factories = g_AdvScreenFactories;
    g_AdvScreenFactories = AdvScreenFactories{};  // an engine without windows
    auto engine = std::make_unique<CAdvScript>();
    g_AdvScreenFactories = factories;
    g_Main->advScript = engine.get();
    CAdvLayer* reference = new CAdvLayer();
    ASSERT_TRUE(reference->LoadAnimatedCharacter("red.png"));
    reference->Character()->SetPosition(30, 10);
    engine->layers[7] = AdvScreenRef<IAdvLayer>(reference);
    layer->Character()->SetReferenceLayer(7);
    ClearTarget();
    g_Main->input.mouseY = 0;
    layer->Draw();
    EXPECT_EQ(Bounds().left, 80);
    EXPECT_EQ(Bounds().top, 60 + 10 - 16);
    EXPECT_EQ(Bounds().right - Bounds().left, 100);  // addend x 0: drawn at its own size
    // A reference slot that is empty, or a number outside the slots, means no reference.
    for (int m : {8, 128, -3}) {
        layer->Character()->SetReferenceLayer(m);
        ClearTarget();
        layer->Draw();
        EXPECT_EQ(Bounds().left, 50) << m;
    }
    g_Main->advScript = nullptr;
    engine.reset();
    delete reference;

    // A picture of the layer draws above the character.
    ClearTarget();
    g_Main->input.mouseY = 0;
    layer->LoadPicture(false, false, 0, "green.png");
    layer->SetPosition(60, 50);
    layer->Draw();
    EXPECT_EQ(At(61, 51), kGreen);
    EXPECT_EQ(At(70, 70), kRed);
    delete layer;
}

}  // namespace
