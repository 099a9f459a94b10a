// The shared materials load what is there and report what is missing without stopping, the flash
// and the loading overlay's skeleton at once and the others when first asked for; the demo's files
// give every one of them.
#include "media/materials/materials.h"
#include "media/figure/sprite_figure.h"
#include "platform/plat_test.h"
#include "tests/media_surface/media_fixture.h"

namespace {

using mediatest::MediaTest;

std::string BoxTexts() {
    std::string all;
    for (const auto& b : plat::test::MessageBoxes()) all += b.text + "\n";
    return all;
}

TEST_F(MediaTest, MaterialsFromAnEmptyDataFolderReportEachMissingFileWhenFirstAskedForAndGoOn) {
    plat::test::ClearMessageBoxes();
    CMaterials materials;
    // The flash and the loading overlay's skeleton are loaded with the materials.
    ASSERT_EQ(plat::test::MessageBoxes().size(), 2u) << BoxTexts();
    EXPECT_NE(BoxTexts().find("flash/smallflash1.png"), std::string::npos) << BoxTexts();
    EXPECT_NE(BoxTexts().find("wait"), std::string::npos) << BoxTexts();
    EXPECT_FALSE(materials.SmallFlash().loaded);
    const struct {
        CSprite& (CMaterials::*get)();
        const char* file;
    } lazy[] = {
        {&CMaterials::RedDigits, "spritefigure/red/score.ssf\" Profile ReadError."},
        {&CMaterials::BlueDigits, "spritefigure/blue/score.ssf\" Profile ReadError."},
        {&CMaterials::Star, "programEffects/STAR/star.ssf\" Profile ReadError."},
    };
    size_t boxes = 2;
    for (const auto& m : lazy) {
        SCOPED_TRACE(m.file);
        CSprite& sprite = (materials.*m.get)();
        EXPECT_FALSE(sprite.loaded);
        ASSERT_EQ(plat::test::MessageBoxes().size(), ++boxes) << BoxTexts();
        EXPECT_NE(plat::test::MessageBoxes().back().text.find(m.file), std::string::npos) << BoxTexts();
        // Asked again, the same sprite, and the missing file is not reported twice.
        EXPECT_EQ(&(materials.*m.get)(), &sprite);
        EXPECT_EQ(plat::test::MessageBoxes().size(), boxes);
    }
}

TEST_F(MediaTest, MaterialsFindTheFlashPictureWhateverTheCaseOnDisk) {
    WritePicture("SYSTEM\\programeffects\\flash\\SMALLFLASH1.PNG", 6, 5,
                 [](int, int) { return 0xFFFFFFFFu; });
    plat::test::ClearMessageBoxes();
    CMaterials materials;
    EXPECT_TRUE(materials.SmallFlash().loaded);
    EXPECT_EQ(materials.SmallFlash().GetWidth(), 6);
    EXPECT_EQ(BoxTexts().find("smallflash1.png"), std::string::npos);
    EXPECT_EQ(BoxTexts().find("star.ssf"), std::string::npos);  // not asked for yet
    materials.Star();
    EXPECT_NE(BoxTexts().find("star.ssf"), std::string::npos);
}

// The demo's data folder holds all five; its red digits, loaded when first asked for, draw a score
// figure.
TEST_F(MediaTest, DemoMaterialsLoadAndTheRedDigitsDrawAFigure) {
    g_DataFolder = std::string(VG_SOURCE_DIR) + "/demo/data\\";
    plat::test::ClearMessageBoxes();
    CMaterials materials;
    EXPECT_EQ(materials.RedDigits().kind, CSprite::kProfile);
    for (int m = 0; m < 12; ++m) EXPECT_NE(materials.RedDigits().GetMotion(m), nullptr) << m;
    EXPECT_EQ(materials.Star().kind, CSprite::kProfile);
    EXPECT_EQ(materials.SmallFlash().kind, CSprite::kImage);
    EXPECT_EQ(materials.Wait().kind, CSprite::kSkeleton);
    EXPECT_TRUE(plat::test::MessageBoxes().empty()) << BoxTexts();

    CSpriteFigure figure;
    figure.sprite = &materials.RedDigits();
    figure.rightX = 100;
    figure.SetValueNow(-1);
    figure.remainder = 0;
    figure.Draw(0, 50);
    // "1" at 100 (its right bars x 12..14) and "-" at 86 (the middle bar, y 10..13).
    const uint32_t red = 0xFFF05040u;
    EXPECT_EQ(At(113, 55), red);
    EXPECT_FALSE(Drawn(104, 55));
    EXPECT_EQ(At(92, 61), red);
    EXPECT_FALSE(Drawn(92, 55));
}

}  // namespace
