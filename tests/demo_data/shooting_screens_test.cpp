// The demo's shooting screens as its data places them: digit sprites with a motion for every
// digit (a rank drawn from a one-motion profile shows 0 on every row), the stage message window
// holding its text clear of the name plate, the pictures that lie over the field at play
// letting the bullets under them show, the medal cursor round its cell, the EX mode's sky and the
// bomb's cut-in where the field shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "media/text/text.h"
#include "platform/gfx/image.h"
#include "shooting/hud/message_window.h"
#include "shooting/hud/score.h"
#include "tests/support/test_support.h"
#include "tools/shootingdata/sample_art.h"

namespace {

namespace efs = std::filesystem;

const efs::path kDemoData = efs::path(VG_SOURCE_DIR) / "demo" / "data";

// A profile's [Motion] entries: motion number (from 1) to the motion file it names.
std::map<int, std::string> MotionFiles(const std::string& profile) {
    std::map<int, std::string> files;
    const size_t section = profile.find("[Motion]");
    if (section == std::string::npos) return files;
    size_t at = profile.find('\n', section);
    while (at != std::string::npos && at + 1 < profile.size()) {
        const size_t end = profile.find('\n', at + 1);
        std::string line =
            profile.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end;
        if (line.empty() || line[0] == '[') break;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, eq, "list_max") == 0) continue;
        files[std::stoi(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return files;
}

// Every figure the game draws digit by digit takes digit d's look from motion d: ten motions of
// their own at least, so that 1 to 10 read as themselves.
TEST(DemoDigitSprites, EachDigitHasAMotionOfItsOwn) {
    for (const char* path : {"System/ranking/rank_no/rank_no.ssf", "spritefigure/score/score.ssf",
                             "spritefigure/hiscore/score.ssf", "spritefigure/result/result.ssf"}) {
        SCOPED_TRACE(path);
        const efs::path file = kDemoData / path;
        ASSERT_TRUE(efs::exists(file));
        const std::map<int, std::string> motions = MotionFiles(vgtest::ReadBytes(file.string()));
        ASSERT_GE(motions.size(), 10u);
        // Motions that look alike share a file; ten digits are ten files.
        std::map<std::string, int> byFile;
        for (int d = 1; d <= 10; ++d) {
            ASSERT_EQ(motions.count(d), 1u) << "motion " << d;
            byFile[motions.at(d)] = d;
        }
        EXPECT_EQ(byFile.size(), 10u);
    }
}

// The stage message window is drawn at the world's message position (the view's left edge, 420
// down), its text 64 right and 40 down of it and the name plate 32 left and 50 up of the text.
// The longest line the text takes lies inside the window's box; the plate lies above the text,
// inside the view. The box ends above the HUD's bomb row, which would show through it: it holds
// one line, and every line the demo's stages say fits in one.
TEST(DemoMessageWindow, HoldsItsTextClearOfThePlateAndTheBombRow) {
    constexpr float kMessageX = 0, kMessageY = 420;
    CText text;
    const float lineHeight = static_cast<float>(static_cast<int>(text.fontSize * 1.4));
    const float textLeft = kMessageX + tolvimar::CMessageText::kTextOffsetX,
                textTop = kMessageY + tolvimar::CMessageText::kTextOffsetY;
    const float textRight = textLeft + static_cast<float>(text.lineByteLimit / 2 * text.fontSize),
                textBottom = textTop + lineHeight;
    const auto bombRowTop = static_cast<float>(tolvimar::CPlayerBomb::kStageY);

    const vgshooting::SpriteArt window = vgshooting::DrawSprite("text\\messagewindow\\window.ssf", 3);
    ASSERT_EQ(window.motions.size(), 3u);
    for (const vgshooting::SpriteMotion& m : window.motions) {
        const float left = kMessageX + static_cast<float>(m.placeX - m.w / 2),
                    top = kMessageY + static_cast<float>(m.placeY - m.h / 2);
        const float right = left + static_cast<float>(m.w), bottom = top + static_cast<float>(m.h);
        EXPECT_LT(left, textLeft);
        EXPECT_LT(top, textTop);
        EXPECT_GT(right, textRight);
        EXPECT_GT(bottom, textBottom);
        EXPECT_GE(left, 0);
        EXPECT_LE(bottom, bombRowTop) << "the box runs over the bomb row";
    }

    // The lines the stages give the box (Shift-JIS in the script): none wraps to a second line.
    const std::string script = vgtest::ReadBytes((kDemoData / "scripts" / "script.x").string());
    int lines = 0;
    for (size_t at = script.find("Text(\""); at != std::string::npos; at = script.find("Text(\"", at)) {
        at += 6;
        const size_t end = script.find('"', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(int(end - at), text.lineByteLimit) << script.substr(at, end - at);
        ++lines;
    }
    EXPECT_GE(lines, 2);

    for (const char* plate : {"text/face/navigator.png"}) {
        SCOPED_TRACE(plate);
        const std::string png = vgtest::ReadBytes((kDemoData / plate).string());
        auto image = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(image.ok()) << image.error;
        const float top = textTop + tolvimar::CMessageText::kPlateOffsetY;
        const float left = textLeft + tolvimar::CMessageText::kPlateOffsetX;
        EXPECT_LE(top + static_cast<float>(image.value.height), textTop) << "the plate runs into the text";
        EXPECT_GE(top, 0);
        EXPECT_LE(left + static_cast<float>(image.value.width), 1024);
    }
}

// The guardian's gauge and the stage's message window lie over the bottom of the field and the
// demo's frame round the view: no pixel of them hides a bullet under it (the frame's view is
// clear, the gauge and the window inside its thin rim at most three quarters covering).
TEST(DemoFieldOverlays, LetBulletsShowThrough) {
    const struct {
        const char* path;
        int left, top, right, bottom;  // the part over the field
        uint32_t most;                 // the highest alpha there
    } overlays[] = {
        {"boss/lifebar/bosslifebar01.png", 0, 0, 1 << 20, 1 << 20, 0xC0},
        {"boss/lifebar/bosslifebar_gauge.png", 0, 0, 1 << 20, 1 << 20, 0xC0},
        {"boss/lifebar/bosslifebar_gauge02.png", 0, 0, 1 << 20, 1 << 20, 0xC0},
        {"text/messagewindow/window_pic.png", 14, 14, 836 - 14, 112 - 14, 0xC0},  // inside its rounded rim
        {"demo/shooting/frame.png", 128, 72, 128 + 1024, 72 + 576, 0},
    };
    for (const auto& o : overlays) {
        SCOPED_TRACE(o.path);
        const std::string png = vgtest::ReadBytes((kDemoData / o.path).string());
        auto image = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(image.ok()) << image.error;
        uint32_t most = 0;
        for (int y = o.top; y < std::min(o.bottom, image.value.height); ++y)
            for (int x = o.left; x < std::min(o.right, image.value.width); ++x)
                most = std::max(most, image.value.pixels[size_t(y) * image.value.width + x] >> 24);
        EXPECT_LE(most, o.most);
    }
}

plat::gfx::DecodedImage Picture(const std::string& path) {
    const std::string png = vgtest::ReadBytes((kDemoData / path).string());
    auto image = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    EXPECT_TRUE(image.ok()) << path << ": " << image.error;
    return image.ok() ? std::move(image.value) : plat::gfx::DecodedImage{};
}

uint32_t AlphaOf(const plat::gfx::DecodedImage& image, int x, int y) {
    return image.pixels[size_t(y) * image.width + x] >> 24;
}

// The medal gallery draws its cursor 37 left and up of a cell's 56 x 56 medal: the cursor's ring
// goes round the middle of the medal (not its corner), leaves the medal's face clear and stays
// short of the next cells (75 and 79 pixels on, 28 from their middle to their edge).
TEST(DemoMedalCursor, RingsItsCellAndLeavesTheMedalAndItsNeighboursClear) {
    const plat::gfx::DecodedImage light = Picture("System/medalholder/medal_light.png");
    ASSERT_FALSE(light.pixels.empty());
    const double middle = 37 + 28;
    double sum = 0, sx = 0, sy = 0;
    uint32_t onRing = 0;
    for (int y = 0; y < light.height; ++y)
        for (int x = 0; x < light.width; ++x) {
            const uint32_t a = AlphaOf(light, x, y);
            const double d = std::hypot(x + 0.5 - middle, y + 0.5 - middle);
            if (d < 26) {
                EXPECT_EQ(a, 0u) << "over the medal at " << x << "," << y;
            }
            if (d > 46) {
                EXPECT_EQ(a, 0u) << "over a neighbour at " << x << "," << y;
            }
            if (d > 30 && d < 34) onRing = std::max(onRing, a);
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    ASSERT_GT(sum, 0);
    EXPECT_NEAR(sx / sum, middle, 1.0);
    EXPECT_NEAR(sy / sum, middle, 1.0);
    EXPECT_GT(onRing, 200u) << "a ring that reads";
}

// The EX save-slot ring and the EX stages stand on "System\Back3.png": a whole sky, opaque over
// the screen, lighter towards the horizon, with clouds, not clouds on black.
TEST(DemoExSky, IsAWholeSkyWithClouds) {
    const plat::gfx::DecodedImage sky = Picture("System/back3.png");
    ASSERT_GE(sky.width, 1024);
    ASSERT_GE(sky.height, 576);
    auto light = [&](int x, int y) {
        const uint32_t p = sky.pixels[size_t(y) * sky.width + x];
        return int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255);
    };
    int dark = 0, cloud = 0;
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 1024; ++x) {
            ASSERT_EQ(AlphaOf(sky, x, y), 255u) << x << "," << y;
            dark += light(x, y) < 60;
            if (y > 576 / 2) cloud += light(x, y) > 600;
        }
    EXPECT_LT(dark, 1024 * 576 / 10) << "a black sky";
    EXPECT_GT(cloud, 1024 * 576 / 40) << "no clouds";
    EXPECT_LT(light(512, 10), light(512, 560));
}

// The bomb's cut-in is drawn centred on the field's left edge: its left half, off the field, is
// empty, and the right half holds the band, the ship and the bomb's name.
TEST(DemoBombCutIn, ShowsEverythingRightOfTheFieldsEdge) {
    for (const char* sheet : {"player/tolvimar/cutin_pic.png", "player/pelzorin/cutin_pic.png",
                              "player/quessra/cutin_pic.png", "player/darktolv/cutin_pic.png"}) {
        SCOPED_TRACE(sheet);
        const plat::gfx::DecodedImage cut = Picture(sheet);
        ASSERT_FALSE(cut.pixels.empty());
        int left = 0, right = 0;
        for (int y = 0; y < cut.height; ++y)
            for (int x = 0; x < cut.width; ++x) (x < cut.width / 2 ? left : right) += AlphaOf(cut, x, y) > 0;
        EXPECT_EQ(left, 0);
        EXPECT_GT(right, cut.width / 2 * cut.height / 3);
    }
}

}  // namespace
