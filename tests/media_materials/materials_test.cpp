// The shared materials load what is there and report what is missing without stopping; the
// demo's files give every one of them.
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

TEST_F(MediaTest, MaterialsFromAnEmptyDataFolderReportEachMissingFileAndGoOn) {
    plat::test::ClearMessageBoxes();
    CMaterials materials;
    const std::string boxes = BoxTexts();
    EXPECT_EQ(plat::test::MessageBoxes().size(), 5u) << boxes;
    for (const char* part : {"spritefigure/red/score.ssf\" Profile ReadError.",
                             "spritefigure/blue/score.ssf\" Profile ReadError.",
                             "programEffects/STAR/star.ssf\" Profile ReadError.", "flash/smallflash1.png", "wait"})
        EXPECT_NE(boxes.find(part), std::string::npos) << part << "\n" << boxes;
    for (CSprite* s : {&materials.redDigits, &materials.blueDigits, &materials.star, &materials.smallFlash})
        EXPECT_FALSE(s->loaded);
}

TEST_F(MediaTest, MaterialsFindTheFlashPictureWhateverTheCaseOnDisk) {
    WritePicture("SYSTEM\\programeffects\\flash\\SMALLFLASH1.PNG", 6, 5,
                 [](int, int) { return 0xFFFFFFFFu; });
    plat::test::ClearMessageBoxes();
    CMaterials materials;
    EXPECT_TRUE(materials.smallFlash.loaded);
    EXPECT_EQ(materials.smallFlash.GetWidth(), 6);
    EXPECT_EQ(BoxTexts().find("smallflash1.png"), std::string::npos);
    EXPECT_NE(BoxTexts().find("star.ssf"), std::string::npos);
}

// The demo's data folder holds all five; its red digits draw a score figure.
TEST_F(MediaTest, DemoMaterialsLoadAndTheRedDigitsDrawAFigure) {
    g_DataFolder = std::string(VG_SOURCE_DIR) + "/demo/data\\";
    plat::test::ClearMessageBoxes();
    CMaterials materials;
    EXPECT_TRUE(plat::test::MessageBoxes().empty()) << BoxTexts();
    EXPECT_EQ(materials.redDigits.kind, CSprite::kProfile);
    for (int m = 0; m < 12; ++m) EXPECT_NE(materials.redDigits.GetMotion(m), nullptr) << m;
    EXPECT_EQ(materials.star.kind, CSprite::kProfile);
    EXPECT_EQ(materials.smallFlash.kind, CSprite::kImage);
    EXPECT_EQ(materials.wait.kind, CSprite::kSkeleton);

    CSpriteFigure figure;
    figure.sprite = &materials.redDigits;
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
