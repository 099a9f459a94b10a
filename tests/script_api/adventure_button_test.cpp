// Adventure_ (the seen-scene, seen-picture, scene-replay and gallery tables) and Button_ (the
// script menu held by a checked handle).
#include <gtest/gtest.h>

#include "core/save/global_flag.h"
#include "media/button/button_ctrl.h"
#include "shooting/script_context.h"
#include "tests/script_api/script_world.h"

namespace {

using scriptworld::ScriptWorld;

class AdventureFunctions : public ScriptWorld {};

TEST_F(AdventureFunctions, SceneAndPictureTables) {
    CGlobalFlag& flags = *g_GlobalFlag;
    flags.ClearSceneEntries();
    flags.ClearGallery();
    g_ScriptGalleryCounter = 0;

    // Only whole groups of three are read.
    ASSERT_TRUE(Run("Adventure_SetSceneData('L1', 'p1.png', 'k1', 'L2', 'p2.png', 'k2', 'L3')"));
    EXPECT_EQ(flags.GetSceneName(0), "L1");
    EXPECT_EQ(flags.GetSceneThumbnailName(1), "p2.png");
    EXPECT_EQ(flags.GetSceneKey(1), "k2");
    EXPECT_EQ(flags.GetSceneName(2), "");

    // Each call fills the next entry, also one without names; the names are lower-cased.
    ASSERT_TRUE(
        Run("Adventure_SetPictureData('CG\\\\A1.PNG', 'cg\\\\a2.png') Adventure_SetPictureData() "
            "Adventure_SetPictureData('cg\\\\B1.png')"));
    EXPECT_EQ(flags.galleryEntry(0).count, 2);
    EXPECT_EQ(flags.GetGalleryImagePath(0, 0), "cg\\a1.png");
    EXPECT_EQ(flags.galleryEntry(1).count, 0);
    EXPECT_EQ(flags.GetGalleryImagePath(2, 0), "cg\\b1.png");
    EXPECT_EQ(flags.galleryHighest(), 2);
    EXPECT_EQ(g_ScriptGalleryCounter, 3);
    // Past the table's end the counter counts on and nothing is written.
    g_ScriptGalleryCounter = CGlobalFlag::kGalleryEntries;
    ASSERT_TRUE(Run("Adventure_SetPictureData('cg\\\\late.png')"));
    EXPECT_EQ(g_ScriptGalleryCounter, CGlobalFlag::kGalleryEntries + 1);
    EXPECT_EQ(flags.galleryHighest(), 2);

    ASSERT_TRUE(Run("Adventure_SetScene('opening') Adventure_SetPicture('cg\\\\Seen.png')"));
    EXPECT_EQ(flags.GetSeenScene(0), "opening");
    EXPECT_EQ(flags.GetSeenPicture(0), "seen.png");
}

TEST_F(AdventureFunctions, ScriptMenuNumbersItsButtonsAndForgetsADeletedControl) {
    EXPECT_EQ(Value("Button_GetSelect()"), -1.0);
    ASSERT_TRUE(Run("Button_BG(0, 0, 'a.png') Button_Add(10, 10, 'a.png', 'b.png')"));  // no menu: nothing
    EXPECT_FALSE(g_ScriptButtons);

    ASSERT_TRUE(
        Run("Button_Create() Button_BG(100, 50, 'system\\\\pause\\\\pause01.png') "
            "Button_Add(10, 10, 'a.png', 'b.png') Button_AddDisable(10, 60, 'a.png', 'b.png') "
            "Button_Add(10, 110, 'a.png', 'b.png')"));
    auto* menu = g_ScriptButtons.As<CSpriteButtonCtrl>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(g_ScriptButtonCount, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(menu->Button(i), nullptr) << i;
        EXPECT_EQ(menu->Button(i)->centred, 1) << i;
    }
    EXPECT_EQ(menu->Button(3), nullptr);
    EXPECT_NE(menu->cursorSound, nullptr);

    // A decision is reported once.
    menu->decided = 2;
    menu->decidedLatch = 1;
    EXPECT_EQ(Value("Button_GetSelect()"), 2.0);
    EXPECT_EQ(Value("Button_GetSelect()"), -1.0);

    // A second menu replaces the first without deleting it; a menu gone is no menu.
    ASSERT_TRUE(Run("Button_Create()"));
    EXPECT_EQ(g_ScriptButtonCount, 0);
    EXPECT_NE(g_ScriptButtons.As<CSpriteButtonCtrl>(), menu);
    delete g_ScriptButtons.Get();
    EXPECT_EQ(Value("Button_GetSelect()"), -1.0);
    ASSERT_TRUE(Run("Button_Add(10, 10, 'a.png', 'b.png') Button_BG(0, 0, 'a.png')"));
    delete menu;
}

}  // namespace
