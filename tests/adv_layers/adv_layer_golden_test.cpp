// Golden frames of the image layers, one scene per feature, compared exactly with the stored
// pictures in tests/data/adv_layers/golden. On a mismatch the actual frame and a difference mask
// are written to the working folder; VG_UPDATE_GOLDEN=1 rewrites the stored pictures (look at
// each before committing: the comment of every scene says what it must show).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "adv/screens/layers/adv_layer.h"
#include "adv/screens/layers/adv_layer_sub.h"
#include "core/app/cmain.h"
#include "core/app/curve_table.h"
#include "core/save/game_data.h"
#include "media/layer/keyframe_curve.h"
#include "platform/gfx/image.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/skel_fixture.h"
#include "tests/support/test_support.h"

namespace {

using Kind = IAdvLayerCharacter::TrackKind;

class AdvLayerGolden : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        AllocateCurveTable();
        // Opaque backgrounds: a red-to-blue and a green-to-yellow ramp with a grid.
        WritePicture("bg_a.png", 160, 120, [](int x, int y) {
            const uint32_t grid = (x % 20 == 0 || y % 20 == 0) ? 0x303030u : 0;
            return 0xFF000000u | ((uint32_t(255 - x * 255 / 159) << 16 | uint32_t(x * 255 / 159)) ^ grid);
        });
        WritePicture("bg_b.png", 160, 120, [](int x, int y) {
            return 0xFF000000u | uint32_t(y * 2) << 16 | uint32_t(200) << 8 | uint32_t(x);
        });
        // A soft disc with a coloured ramp and a white top-left corner.
        WritePicture("disc.png", 40, 40, [](int x, int y) {
            const double d = std::hypot(x - 19.5, y - 19.5);
            const uint32_t a = d < 14 ? 255 : d > 19 ? 0 : uint32_t((19 - d) / 5 * 255);
            if (x < 8 && y < 8) return 0xFFFFFFFFu;
            return a << 24 | uint32_t(x * 6) << 16 | uint32_t(y * 6) << 8 | 0x40u;
        });
        WritePicture("wide.png", 640, 60, [](int x, int) {
            return 0xFF000000u | uint32_t(x * 255 / 639) << 8 | uint32_t((x / 40) % 2 ? 0xC0 : 0x20);
        });
        WritePicture("face_open.png", 16, 8, [](int, int) { return 0xFFE0E040u; });
        WritePicture("face_shut.png", 16, 8, [](int x, int y) { return y == 4 ? 0xFF202020u : 0x00000000u; });
        vgtest::WriteSkelFixture(DataDiskPath("chara"), "fixture");
        g_Main->random.Seed(12345);
        g_Main->input.mouseX = g_Main->input.mouseY = 0;
    }
    void TearDown() override {
        FreeCurveTable();
        MediaTest::TearDown();
    }
};

CAdvLayer* Picture(const char* name, float x, float y) {
    auto* layer = new CAdvLayer(false, false, 0, name);
    layer->SetPosition(x, y);
    return layer;
}
void Run(const std::vector<CAdvLayer*>& layers, int updates) {
    for (int i = 0; i < updates; ++i)
        for (CAdvLayer* l : layers) l->Update();
}
// Draws in list order (as the task list draws in priority order) and deletes the layers.
void DrawAndDelete(const std::vector<CAdvLayer*>& layers) {
    for (CAdvLayer* l : layers) l->Draw();
    for (CAdvLayer* l : layers) delete l;
}

struct Scene {
    const char* name;
    std::function<void(AdvLayerGolden&)> draw;
};

const Scene kScenes[] = {
    // Background a under a layer that changes from b to the disc, at update 20: b still at full
    // alpha, the disc above it at (15 - 11) / 15 of its alpha.
    {"cross_fade_update_20",
     [](AdvLayerGolden& t) {
         CAdvLayer* under = new CAdvLayer(false, false, 0, "bg_a.png");
         CAdvLayer* top = new CAdvLayer(false, false, 0, "bg_b.png");
         top->SetPosition(80, 60);
         top->ChangePicture(3, "disc.png");
         Run({under, top}, 20);
         DrawAndDelete({under, top});
     }},
    // A fade-in of 8 frames after 3 updates: the disc at 2/8 alpha over the ramp.
    {"fade_in",
     [](AdvLayerGolden& t) {
         CAdvLayer* bg = new CAdvLayer(false, false, 0, "bg_a.png");
         CAdvLayer* disc = Picture("disc.png", 100, 40);
         disc->StartFadeIn(8.0f);
         Run({bg, disc}, 3);
         DrawAndDelete({bg, disc});
     }},
    // Eased moves after 5 of 10 frames, from x 0 to 120: linear half way, decelerating past it,
    // accelerating short of it, one row each.
    {"eased_moves",
     [](AdvLayerGolden& t) {
         std::vector<CAdvLayer*> layers;
         for (int kind : {1, 2, 3}) {
             CAdvLayer* l = Picture("disc.png", 0, float((kind - 1) * 45));
             l->StartMove(120, float((kind - 1) * 45), 10, kind);
             layers.push_back(l);
         }
         Run(layers, 6);
         DrawAndDelete(layers);
     }},
    // A zoom to 2x and a turn to 45 degrees, both linear, half way (1.5x, 22.5 degrees).
    {"zoom_and_turn",
     [](AdvLayerGolden& t) {
         CAdvLayer* l = Picture("disc.png", 100, 60);
         l->StartZoom(2.0f, 2.0f, 8, 1);
         l->StartAngle(45.0f, 8, 1);
         Run({l}, 5);
         DrawAndDelete({l});
     }},
    // A move path through three points on the Hermite curve, 12 frames in.
    {"move_path",
     [](AdvLayerGolden& t) {
         CAdvLayer* l = Picture("disc.png", 10, 10);
         l->ClearPath(IAdvLayer::PathKind::kMove);
         l->PushPathPoint(IAdvLayer::PathKind::kMove, 0, 0, 0);
         l->PushPathPoint(IAdvLayer::PathKind::kMove, 10, 200, 20);
         l->PushPathPoint(IAdvLayer::PathKind::kMove, 10, 120, 150);
         l->SetPathCurve(IAdvLayer::PathKind::kMove, kCurveHermite);
         l->PlayPath(IAdvLayer::PathKind::kMove, false);
         Run({l}, 13);
         DrawAndDelete({l});
     }},
    // The layer colour (1, 0.5, 0.25) times the screen colour (0.5, 1, 1) on the right disc; the
    // left disc drawn after it is untinted.
    {"tint",
     [](AdvLayerGolden& t) {
         g_GameData->SetFloat(gameblock::kScreenColour, 0.5f);
         CAdvLayer* tinted = Picture("disc.png", 150, 20);
         tinted->SetColour(1.0f, 0.5f, 0.25f);
         CAdvLayer* plain = Picture("disc.png", 40, 20);
         plain->SetColour(2.0f, 1.0f, 1.0f);  // 2 x the screen colour 0.5: untinted
         DrawAndDelete({tinted, plain});
         g_GameData->SetFloat(gameblock::kScreenColour, 1.0f);
         CSurface after;
         after.Load(false, false, true, "disc.png");
         after.Draw(250, 20, 1.0f, 0);  // a later non-layer draw: untinted
     }},
    // Blend kinds over the ramp: additive, subtractive, inverted source, multiply.
    {"blend_kinds",
     [](AdvLayerGolden& t) {
         std::vector<CAdvLayer*> layers{new CAdvLayer(false, false, 0, "bg_a.png")};
         const int kinds[] = {1, 2, 6, 7};
         for (int i = 0; i < 4; ++i) {
             CAdvLayer* l = Picture("disc.png", float(i * 40), 40);
             l->SetBlendKind(kinds[i]);
             layers.push_back(l);
         }
         DrawAndDelete(layers);
     }},
    // A shake of amplitude 6: x only, from the application's generator (seeded).
    {"shake",
     [](AdvLayerGolden& t) {
         CAdvLayer* l = Picture("disc.png", 60, 60);
         l->SetShake(10, 6);
         Run({l}, 1);
         DrawAndDelete({l});
     }},
    // Picture viewing: a 640-wide picture at 2x (1280 wide) with the mouse a third across the
    // 640-pixel screen stands scrolled left by a third of the 640 pixels beyond the screen.
    {"picture_viewing",
     [](AdvLayerGolden& t) {
         CAdvLayer* l = Picture("wide.png", 0, 100);
         l->SetScale(2.0f, 1.0f);
         l->pictureViewing = 1;
         g_Main->input.mouseX = 640 / 3;
         DrawAndDelete({l});
     }},
    // Animated characters: a disc whose animation shows the disc (part 1) for frames 0-6 and a
    // bar (part 2) for 6-8, at update 7 (the bar), leaning 2 pixels towards the mouse at the top
    // right; and one without entries showing all its parts, the bar over the disc.
    {"character",
     [](AdvLayerGolden& t) {
         CAdvLayer* blinking = new CAdvLayer();
         CAdvLayer* still = new CAdvLayer();
         for (CAdvLayer* l : {blinking, still}) {
             ASSERT_TRUE(l->LoadAnimatedCharacter("disc.png"));
             l->Character()->LoadPart(1, "disc.png");
             l->Character()->LoadPart(2, "face_open.png");
         }
         IAdvLayerCharacter* c = blinking->Character();
         c->SetPosition(40, 80);
         c->AddAnimation(6, 0, 1);
         c->AddAnimation(2, 0, 2);
         c->SetLockMouse(true);
         still->Character()->SetPosition(150, 80);
         g_Main->input.mouseX = 300, g_Main->input.mouseY = 0;
         Run({blinking, still}, 7);
         DrawAndDelete({blinking, still});
     }},
    // A skeleton at half play speed after 40 updates of "idle", with a stamp pasted onto its
    // torso page at full strength.
    {"skeleton",
     [](AdvLayerGolden& t) {
         CAdvLayer* l = Picture("chara\\fixture.atlas", 100, 100);
         l->SetAnimation("idle", true);
         l->SetPlaySpeed(0.5f);
         Run({l}, 40);
         EXPECT_TRUE(l->HitTestRegion(l->GetScreenX() + 2, 80));
         EXPECT_TRUE(l->PasteImage(-1, -1, "face_shut.png"));
         DrawAndDelete({l});
     }},
};

TEST_F(AdvLayerGolden, FramesMatchTheStoredPictures) {
    const char* env = std::getenv("VG_UPDATE_GOLDEN");
    const bool update = env && std::string(env) == "1";
    for (const Scene& sc : kScenes) {
        SCOPED_TRACE(sc.name);
        ClearTarget();
        g_Main->input.mouseX = g_Main->input.mouseY = 0;
        sc.draw(*this);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(plat::GetRenderTarget());
        std::vector<uint32_t> actual;
        for (int y = 0; y < kTargetH; ++y)
            for (int x = 0; x < kTargetW; ++x) actual.push_back(s->pixels[y * s->stride + x]);
        const std::string path = vgtest::DataPath(std::string("adv_layers/golden/") + sc.name + ".png");
        if (update) {
            ASSERT_TRUE(vgtest::WritePngFile(path, actual, kTargetW, kTargetH));
            continue;
        }
        const std::string bytes = vgtest::ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << "missing " << path << " (run with VG_UPDATE_GOLDEN=1)";
        auto golden = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(golden.ok()) << golden.error;
        ASSERT_EQ(golden.value.width, kTargetW);
        ASSERT_EQ(golden.value.height, kTargetH);
        int diff = 0;
        std::vector<uint32_t> mask(actual.size(), 0xFF000000u);
        for (size_t i = 0; i < actual.size(); ++i)
            if ((actual[i] | 0xFF000000u) != (golden.value.pixels[i] | 0xFF000000u)) ++diff, mask[i] = ~0u;
        if (diff) {
            vgtest::WritePngFile(std::string(sc.name) + ".actual.png", actual, kTargetW, kTargetH);
            vgtest::WritePngFile(std::string(sc.name) + ".diff.png", mask, kTargetW, kTargetH);
        }
        EXPECT_EQ(diff, 0) << "pixels differ; actual and diff written to the working folder";
    }
}

}  // namespace
