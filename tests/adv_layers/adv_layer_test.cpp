// Image layers of the adventure screen: picture-name marks, the record, fades and cross-fades,
// eased tracks and paths, tint and blend pixels, the picture-viewing pan and the multiply paste.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "adv/screens/layers/adv_layer.h"
#include "core/app/curve_table.h"
#include "core/save/game_data.h"
#include "media/layer/keyframe_curve.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/gfx/raster.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/skel_fixture.h"

namespace {

using mediatest::MediaTest;
namespace rec = advlayerrecord;

TEST(AdvLayerNameMarks, LoopAndAlphaMarksOverrideTheCaller) {
    struct Case {
        const char* name;
        bool loopArg;
        int32_t numberArg;
        uint8_t loop;
        int32_t number;
        uint8_t alpha;
    } cases[] = {
        {"a(L).png", false, 0, 1, 0, 0},      // "(L)" loops
        {"a(L0).png", false, 5, 1, 0, 0},     // zero keeps looping and is stored
        {"a(L3).png", true, 0, 0, 3, 0},      // another number turns looping off
        {"a.png", true, 7, 0, 7, 0},          // no mark: never loops, whatever the caller says
        {"x(A)(L).png", false, 0, 1, 0, 1},   // the first ")" comes before "(L": no number
        {"x(A)(L4).png", false, 0, 1, 0, 1},  // ... even when one follows
        {"a(L", false, 0, 1, 0, 0},           // no ")" at all
        {"a(L", true, 9, 0, 9, 0},            // ... the caller's number then turns looping off
        {"a(L12x).png", false, 0, 0, 12, 0},  // digits up to the first non-digit
        {"a(L99999999999).png", false, 0, 0, 2147483647, 0},
    };
    for (const Case& c : cases) {
        AdvLayerNameMarks m = ReadAdvLayerNameMarks(c.loopArg, false, c.numberArg, c.name);
        EXPECT_EQ(m.loop, c.loop) << c.name;
        EXPECT_EQ(m.loopNumber, c.number) << c.name;
        EXPECT_EQ(m.alpha, c.alpha) << c.name;
    }
    EXPECT_EQ(ReadAdvLayerNameMarks(false, true, 0, "b.png").alpha, 1);  // the caller's "(A)" stays
}

class AdvLayerTest : public MediaTest {
protected:
    CAdvLayer* Bare() { return new CAdvLayer(); }
    static void Put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
};

TEST_F(AdvLayerTest, RecordBytesTruncatedNamesAndRoundTrip) {
    CAdvLayer* layer = Bare();
    layer->SetPriority(3005.0f);
    layer->fileName = std::string(300, 'x');
    layer->skinName = "skin";
    layer->animationName = "idle";
    layer->blendKind = 7;
    layer->anchor = 1;
    layer->motion = -2;
    layer->baseX = 1.5f;
    layer->baseY = -2.25f;
    layer->depth = 0.5f;
    layer->standX = 1.5f, layer->standY = 0.5f, layer->standZ = -2.25f;
    layer->angle = 0.5f;
    layer->scaleX = 1.5f, layer->scaleY = 0.5f;
    layer->fadeTo = 0.5f;
    layer->alpha = 0.25f;  // an alpha set by command is not part of the record
    layer->red = 0.5f, layer->green = 1.5f, layer->blue = -2.25f;
    layer->loop = 1, layer->reserved = 0, layer->alphaFlag = 1;
    layer->playSpeed = 1.5f;

    std::vector<uint8_t> bytes(rec::kSize, 0xEE);
    layer->WriteRecord(bytes.data());
    auto hex = [&](size_t at, size_t n) {
        std::string s;
        char b[3];
        for (size_t i = 0; i < n; ++i) snprintf(b, sizeof b, "%02x", bytes[at + i]), s += b;
        return s;
    };
    // Floats by hand: 1.5 = 3fc00000, -2.25 = c0100000, 0.5 = 3f000000, 3005 = 453bd000.
    const struct {
        size_t at;
        size_t n;
        const char* want;
    } golden[] = {
        {0, 1, "01"},           {256, 1, "00"},         {257, 4, "07000000"}, {261, 4, "01000000"},
        {265, 4, "feffffff"},   {269, 4, "00d03b45"},   {273, 4, "0000c03f"}, {277, 4, "000010c0"},
        {281, 4, "0000003f"},   {285, 4, "0000c03f"},   {289, 4, "0000003f"}, {293, 4, "000010c0"},
        {297, 4, "0000003f"},   {301, 4, "0000c03f"},   {305, 4, "0000003f"}, {309, 4, "0000003f"},
        {313, 4, "0000003f"},   {317, 4, "0000c03f"},   {321, 4, "000010c0"}, {325, 3, "010001"},
        {328, 5, "736b696e00"}, {584, 5, "69646c6500"}, {840, 4, "0000c03f"},
    };
    for (const auto& g : golden) EXPECT_EQ(hex(g.at, g.n), g.want) << "offset " << g.at;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[1]), 255), std::string(255, 'x'));
    EXPECT_EQ(bytes[333], 0);  // the rest of a name field is zeroed
    for (size_t i = rec::kWritten; i < rec::kSize; ++i) ASSERT_EQ(bytes[i], 0xEE) << "tail byte " << i;

    CAdvLayer* back = Bare();
    ASSERT_TRUE(back->ReadRecord(bytes.data()));
    EXPECT_EQ(back->GetPriority(), 3005.0f);
    EXPECT_EQ(back->blendKind, 7);
    EXPECT_EQ(back->motion, -2);
    EXPECT_EQ(back->baseY, -2.25f);
    EXPECT_EQ(back->standZ, -2.25f);
    EXPECT_EQ(back->blue, -2.25f);
    EXPECT_EQ(back->alpha, 0.5f);  // from the fade target
    EXPECT_EQ(back->alphaFlag, 1);
    EXPECT_EQ(back->playSpeed, 1.5f);
    EXPECT_TRUE(back->skinName.empty());  // no sprite: skin and animation are not taken
    std::string name;
    ASSERT_TRUE(ReadAdvLayerRecordName(bytes.data(), name));
    EXPECT_EQ(name, std::string(255, 'x'));
    delete layer;
    delete back;
}

TEST_F(AdvLayerTest, DamagedRecordRestoresNothing) {
    std::vector<uint8_t> good(rec::kSize, 0);
    {
        CAdvLayer* layer = Bare();
        layer->fileName = "bg\\room.png";
        layer->baseX = 33;
        layer->WriteRecord(good.data());
        delete layer;
    }
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"unused", rec::kUsed, {0}},
        {"name without terminator", rec::kName, std::vector<uint8_t>(256, 'a')},
        {"skin without terminator", rec::kSkin, std::vector<uint8_t>(256, 'a')},
        {"animation without terminator", rec::kAnimation, std::vector<uint8_t>(256, 'a')},
        {"parent folder", rec::kName, {'b', 'g', '\\', '.', '.', '\\', 'x', 0}},
        {"absolute", rec::kName, {'/', 'e', 't', 'c', 0}},
        {"priority not a number", rec::kPriority, {0x00, 0x00, 0xC0, 0x7F}},
        {"infinite priority", rec::kPriority, {0x00, 0x00, 0x80, 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[c.at], c.bytes.data(), c.bytes.size());
        CAdvLayer* layer = Bare();
        EXPECT_FALSE(layer->ReadRecord(bytes.data())) << c.what;
        EXPECT_EQ(layer->baseX, 0.0f) << c.what;
        delete layer;
    }
    CAdvLayer* layer = Bare();
    EXPECT_TRUE(layer->ReadRecord(good.data()));
    EXPECT_EQ(layer->baseX, 33.0f);
    // Through the game record: slots outside 0..127 write nothing; a damaged slot is reported.
    CGameData game;
    layer->SaveToRecord(game, 128);
    layer->SaveToRecord(game, -1);
    layer->SaveToRecord(game, 4);
    EXPECT_EQ(game.GetLayerRecord(4)[rec::kUsed], 1);
    game.GetLayerRecord(4)[rec::kUsed] = 2;
    layer->RestoreFromRecord(game, 4);
    EXPECT_EQ(plat::test::MessageBoxes().size(), 1u);
    delete layer;
}

TEST_F(AdvLayerTest, FadeAlphaSequencesAndFadeOutDeletion) {
    CAdvLayer* in = Bare();
    in->StartFadeIn(4.0f);
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) in->Update(), seen.push_back(in->fadeAlpha);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 1.0f, 1.0f}));
    delete in;

    CAdvLayer* out = Bare();
    TaskHandle h = out->Handle();
    out->StartFadeOut(3.0f);
    out->Update();
    EXPECT_FLOAT_EQ(out->fadeAlpha, 1.0f);
    out->Update();
    EXPECT_FLOAT_EQ(out->fadeAlpha, 2.0f / 3.0f);
    out->Update();  // the fade reaches 0: the layer deletes itself
    EXPECT_EQ(h.Get(), nullptr);

    CAdvLayer* none = Bare();  // a fade-out of no frames never runs and never deletes
    TaskHandle h0 = none->Handle();
    none->StartFadeOut(0.0f);
    for (int i = 0; i < 3; ++i) none->Update();
    ASSERT_NE(h0.Get(), nullptr);
    EXPECT_EQ(none->fadeAlpha, 1.0f);
    delete none;
}

TEST_F(AdvLayerTest, CrossFadeAlphasAndOldPictureLife) {
    WritePicture("a.png", 4, 4, [](int, int) { return 0xFFFF0000u; });
    WritePicture("b.png", 4, 4, [](int, int) { return 0xFF0000FFu; });
    CAdvLayer* layer = new CAdvLayer(false, false, 0, "A.png");
    EXPECT_EQ(layer->GetFileName(), "a.png");
    layer->ChangePicture(3, "b.png");
    ASSERT_NE(layer->oldSprite, nullptr);
    std::vector<float> fresh, old;
    std::vector<bool> oldAlive;
    for (int i = 0; i < 61; ++i) {
        layer->Update();
        fresh.push_back(layer->fadeAlpha);
        old.push_back(layer->oldAlpha);
        oldAlive.push_back(layer->oldSprite != nullptr);
    }
    for (int u = 1; u <= 16; ++u) EXPECT_EQ(fresh[u - 1], 0.0f) << u;
    EXPECT_FLOAT_EQ(fresh[16], 1.0f / 15);  // update 17
    EXPECT_FLOAT_EQ(fresh[29], 14.0f / 15);
    EXPECT_EQ(fresh[30], 1.0f);  // update 31
    EXPECT_EQ(fresh[40], 1.0f);
    for (int u = 1; u <= 31; ++u) EXPECT_EQ(old[u - 1], 1.0f) << u;
    EXPECT_FLOAT_EQ(old[44], 1.0f - 14.0f / 30);  // update 45
    EXPECT_NEAR(old[59], 1.0f / 30, 1e-6);        // update 60
    EXPECT_TRUE(oldAlive[58]);
    EXPECT_FALSE(oldAlive[59]);  // deleted at the end of update 60
    delete layer;
}

TEST_F(AdvLayerTest, MoveEasingKindsFromStartToTarget) {
    // A move from 0 to 100 over 10 frames: the position after update k is P(k - 1).
    struct Case {
        int kind;
        float mid;  // the position at frame 5
    } cases[] = {
        {1, 50.0f},
        {2, 100.0f - 100.0f * 15 / 55},
        {7, 100.0f - 100.0f * 15 / 55},
        {3, 100.0f * 15 / 55},
        {8, 100.0f * 15 / 55},
        {4, 100.0f},
        {5, 150.0f},
    };
    for (const Case& c : cases) {
        CAdvLayer* layer = Bare();
        layer->StartMove(100.0f, 0.0f, 10, c.kind);
        std::vector<float> at;
        for (int i = 0; i < 13; ++i) layer->Update(), at.push_back(layer->baseX + layer->moveX);
        EXPECT_FLOAT_EQ(at[0], 0.0f) << c.kind;
        EXPECT_NEAR(at[5], c.mid, 1e-3) << c.kind;
        EXPECT_EQ(at[10], 100.0f) << c.kind;  // n + 1 positions, the last exactly at the target
        EXPECT_EQ(at[12], 100.0f) << c.kind;
        delete layer;
    }
    // Moves of 0 and 1 frames jump; kinds 7 and 8 freeze the scale track where it stands.
    CAdvLayer* layer = Bare();
    layer->baseX = 5;
    layer->StartMove(40.0f, 9.0f, 1, 1);
    layer->Update();
    EXPECT_EQ(layer->baseX + layer->moveX, 40.0f);
    EXPECT_EQ(layer->baseY + layer->moveY, 9.0f);
    layer->StartZoom(2.0f, 2.0f, 10, 7);
    for (int i = 0; i < 6; ++i) layer->Update();
    EXPECT_EQ(layer->scaleX + layer->scaleOffsetX, 1.0f);
    layer->StartAngle(90.0f, 4, 1);
    for (int i = 0; i < 3; ++i) layer->Update();
    EXPECT_FLOAT_EQ(layer->angle + layer->angleOffset, 45.0f);
    delete layer;
}

TEST_F(AdvLayerTest, MovePathRunsThroughItsPointsToTheLast) {
    // Without a free curve row the path's offset is 0: the picture stands at the last point.
    CAdvLayer* rowless = Bare();
    rowless->PushMovePoint(0, 0, 0);
    rowless->PushMovePoint(10, 50, 20);
    rowless->PlayMovePath(false);
    EXPECT_EQ(rowless->movePath.rows[0], -1);
    rowless->Update();
    EXPECT_EQ(rowless->baseX + rowless->moveX, 50.0f);
    delete rowless;

    AllocateCurveTable();
    CAdvLayer* layer = Bare();
    layer->baseX = 10.7f;
    layer->PushMovePoint(0, 0, 0);
    layer->PushMovePoint(10, 50, 20);
    layer->PushMovePoint(10, 100.9f, 40);
    layer->movePath.curveKind = kCurveLinear;
    layer->PlayMovePath(false);
    EXPECT_EQ(layer->moveTrack.total, 19);  // largest key time 20, less one
    EXPECT_EQ(layer->baseX, 100.0f);        // the base becomes the last point, truncated
    std::vector<float> xs;
    for (int i = 0; i < 22; ++i) layer->Update(), xs.push_back(layer->baseX + layer->moveX);
    EXPECT_EQ(xs[0], 11.0f);   // starts where the picture stood (10.7 - 100 truncated to -89)
    EXPECT_EQ(xs[10], 50.0f);  // key 2 at frame 10
    EXPECT_EQ(xs[15], 75.0f);
    EXPECT_EQ(xs[19], 100.0f);  // not looping: the offset ends at 0
    EXPECT_EQ(xs[21], 100.0f);
    // Looping plays the path again from where the picture stands.
    layer->PlayMovePath(true);
    for (int i = 0; i < 25; ++i) layer->Update();
    EXPECT_EQ(layer->moveTrack.easing, 9);
    EXPECT_LE(layer->moveTrack.current, layer->moveTrack.total);
    delete layer;
    FreeCurveTable();
}

TEST_F(AdvLayerTest, TintHalvesRedOnlyForTheLayerAndAddBlendAdds) {
    WritePicture("red.png", 4, 4, [](int, int) { return 0xFFFF0000u; });
    CAdvLayer* layer = new CAdvLayer(false, false, 0, "red.png");
    layer->SetPosition(10, 10);
    layer->SetColour(0.5f, 1.0f, 1.0f);
    layer->Draw();
    EXPECT_EQ(At(11, 11), 0xFF7F0000u);
    CSurface plain;
    ASSERT_TRUE(plain.Load(false, false, true, "red.png"));
    plain.Draw(30.0f, 10.0f, 1.0f, 0);  // a later draw of anything else is not tinted
    EXPECT_EQ(At(31, 11), 0xFFFF0000u);

    // The screen colour of the game record multiplies the layer's; a new record holds 1, 1, 1.
    ASSERT_NE(g_GameData, nullptr);  // the application object's
    layer->SetPosition(90, 10);
    layer->Draw();
    EXPECT_EQ(At(91, 11), 0xFF7F0000u);
    g_GameData->SetFloat(gameblock::kScreenColour, 0.5f);
    layer->SetPosition(50, 10);
    layer->Draw();
    EXPECT_EQ(At(51, 11), 0xFF3F0000u);
    g_GameData->SetFloat(gameblock::kScreenColour, 1.0f);

    layer->SetColour(1.0f, 1.0f, 1.0f);
    layer->SetBlendKind(1);
    layer->SetPosition(70, 10);
    layer->Draw();
    EXPECT_EQ(At(71, 11), 0xFFFF2030u);  // red added onto the background
    delete layer;
}

TEST_F(AdvLayerTest, PictureViewingPansAWidePictureEdgeToEdge) {
    WritePicture("wide.png", 2 * kWidth, 2, [](int, int) { return 0xFF808080u; });
    CAdvLayer* layer = new CAdvLayer(false, false, 0, "wide.png");
    layer->SetPosition(37.5f, 0);
    layer->pictureViewing = 1;
    main_->input.mouseX = -20;  // clamped to the left edge
    EXPECT_EQ(layer->GetScreenX(), 0);
    main_->input.mouseX = kWidth;
    EXPECT_EQ(layer->GetScreenX(), -kWidth);  // the right edge at the screen's right
    main_->input.mouseX = kWidth / 2;
    EXPECT_EQ(layer->GetScreenX(), -kWidth / 2);
    layer->pictureViewing = 0;  // the pan fades away by the decay on each update
    const float before = layer->scrollX;
    layer->Update();
    EXPECT_FLOAT_EQ(layer->scrollX, before * CAdvLayer::kScrollDecay);
    delete layer;
}

TEST_F(AdvLayerTest, MultiplyPasteIsClippedToThePicture) {
    WritePicture("white.png", 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    WritePicture("grey.png", 4, 4, [](int, int) { return 0xFF808080u; });
    CAdvLayer* layer = new CAdvLayer(false, false, 0, "white.png");
    ASSERT_TRUE(layer->PasteImageBlend(2, 2, "grey.png", 1.0f));
    EXPECT_TRUE(layer->PasteImageBlend(-3, 3, "grey.png", 1.0f));            // partly outside
    EXPECT_TRUE(layer->PasteImageBlend(100000, -100000, "grey.png", 1.0f));  // wholly outside
    EXPECT_FALSE(layer->PasteImageBlend(0, 0, "missing.png", 1.0f));
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(layer->sprite->surfaces[0]->CurrentImage());
    ASSERT_NE(s, nullptr);
    auto px = [&](int x, int y) { return s->pixels[y * s->stride + x]; };
    EXPECT_EQ(px(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px(2, 2), 0xFF808080u);
    EXPECT_EQ(px(3, 2), 0xFF808080u);
    EXPECT_EQ(px(0, 3), 0xFF808080u);  // the part of (-3, 3) that lies inside
    EXPECT_EQ(px(1, 0), 0xFFFFFFFFu);
    delete layer;
}

TEST_F(AdvLayerTest, FullStrengthPasteIntoThePictureAndIntoThisSkeletonsPageOnly) {
    WritePicture("white.png", 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    WritePicture("stamp.png", 2, 2, [](int, int) { return 0x80808080u; });  // half-transparent grey
    CAdvLayer* picture = new CAdvLayer(false, false, 0, "white.png");
    ASSERT_TRUE(picture->PasteImage(1, 1, "stamp.png"));
    EXPECT_FALSE(picture->PasteImage(1, 1, "missing.png"));
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(picture->sprite->surfaces[0]->CurrentImage());
    EXPECT_EQ(s->pixels[1 * s->stride + 1], 0xFF808080u);  // full strength, whatever the stamp's alpha
    EXPECT_EQ(s->pixels[0 * s->stride + 1], 0xFFFFFFFFu);
    delete picture;

    // Two layers show the same skeleton; a paste under a hit of one leaves the other's page.
    vgtest::WriteSkelFixture(DataDiskPath("chara"), "fixture");
    CAdvLayer* pasted = new CAdvLayer(false, false, 0, "chara\\fixture.atlas");
    CAdvLayer* other = new CAdvLayer(false, false, 0, "chara\\fixture.atlas");
    ASSERT_TRUE(pasted->IsSkeleton());
    for (CAdvLayer* l : {pasted, other}) l->SetPosition(100, 100), l->Update();
    ASSERT_TRUE(pasted->HitTestRegion(98, 78));  // the torso
    ASSERT_TRUE(pasted->PasteImage(-2, -1, "stamp.png"));
    pasted->Draw();
    EXPECT_EQ(At(98, 77) & 0xFF, 0x80u);
    ClearTarget();
    other->Draw();
    EXPECT_EQ(At(98, 77) & 0xFF, 0xFFu);
    delete pasted;
    delete other;
}

TEST_F(AdvLayerTest, PlaySpeedRunsTheSkeletonClock) {
    vgtest::WriteSkelFixture(DataDiskPath("chara"), "fixture");
    // The torso's left edge on its row after 50 updates of "idle" (the body slides right).
    auto torsoLeft = [&](float speed, bool throughRecord) {
        CAdvLayer* layer = new CAdvLayer(false, false, 0, "chara\\fixture.atlas");
        layer->SetPosition(100, 100);
        layer->SetAnimation("idle", true);
        if (throughRecord) {  // the speed comes back with a restored game
            std::vector<uint8_t> rec(advlayerrecord::kSize, 0);
            layer->playSpeed = speed;
            layer->WriteRecord(rec.data());
            layer->playSpeed = 1.0f;
            EXPECT_TRUE(layer->ReadRecord(rec.data()));
        } else {
            layer->SetPlaySpeed(speed);
        }
        for (int i = 0; i < 50; ++i) layer->Update();
        ClearTarget();
        layer->Draw();
        delete layer;
        for (int x = 80; x < 140; ++x)
            if (Drawn(x, 80)) return x;
        return -1;
    };
    const int still = torsoLeft(0.0f, false);
    const int normal = torsoLeft(1.0f, false);
    const int half = torsoLeft(0.5f, false);
    EXPECT_EQ(still, 96);
    EXPECT_GT(normal - still, 4);
    EXPECT_NEAR(half - still, (normal - still) / 2.0, 1.0);
    EXPECT_EQ(torsoLeft(0.5f, true), half);
}

TEST_F(AdvLayerTest, EngineCreatesLayersAtTheirSlotPriority) {
    ASSERT_NE(g_AdvScreenFactories.createLayer, nullptr);  // installed at start-up
    AdvScreenRef<IAdvLayer> ref = CreateAdvScreen<IAdvLayer>(g_AdvScreenFactories.createLayer, "layer", 17);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref.GetTask()->GetPriority(), 3017.0f);
    EXPECT_EQ(ref.GetTask()->kind, CAdvLayer::kTaskKind);
    delete ref.GetTask();
}

}  // namespace
