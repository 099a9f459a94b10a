// The scene replay menus on a running scenario: cells unlocked by registered keys or show-all, a
// chosen scene played once through the engine's replay and back to the menu, the fixed menu's
// fades (black on cancel, clear into the replay), and the laid-out menu's remembered page.
#include <gtest/gtest.h>

#include <string>

#include "adv/screens/scene_menu.h"
#include "adv/screens/thumbnail_select.h"
#include "core/config/global_config.h"
#include "media/button/button_ctrl.h"
#include "tests/adv_screens/extras_fixture.h"

namespace {

template <typename T>
T* Find() {
    T* found = nullptr;
    ForEachTaskOfKind(3, [&](Task* t) {
        if (auto* v = dynamic_cast<T*>(t)) found = v;
    });
    return found;
}

// Five scenes; the first and third keys are registered. Each scene counts its plays and ends.
// OPENED counts the runs of the line before the menu.
std::string Scenario(const std::string& menu) {
    return vgtest::AdvHarness::Crlf(
        "SETSCENEREPLAYDATAALL \"S1\", \"pic\\s1.png\", \"S2\", \"s2.png\", \"S3\", \"s3.png\"\n"
        ", \"S4\", \"s4.png\", \"S5\", \"s5.png\"\n"
        "LABEL MENU\n"
        "OPENED = OPENED + 1\n" +
        menu +
        "\nAFTER = AFTER + 1\n"
        "WAIT 100000\n"
        "LABEL A\n"
        "SCENE \"S1\"\n"
        "PLAYED = PLAYED + 1\n"
        "WAIT 20\n"
        "SCENEEND\n"
        "LABEL C\n"
        "SCENE \"S3\"\n"
        "THIRD = THIRD + 1\n"
        "WAIT 20\n"
        "SCENEEND\n");
}

class SceneMenus : public vgtest::ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        for (const char* t : {"s1", "s2", "s3", "s4", "s5"})
            Solid(std::string("thumbnail\\") + t + ".png", vgtest::kThumbW, vgtest::kThumbH, 0xFF3080C0u);
    }
    void TearDown() override {
        if (g_GlobalConfig) {
            g_GlobalConfig->viewAll = 0;
            g_GlobalConfig->sceneReplayPage = 0;
        }
        ExtrasTest::TearDown();
    }
    void Begin(const std::string& menu) {
        Start(vgtest::ExtrasLayout(), Scenario(menu));
        CGlobalFlag& flags = h.main().globalFlag;
        flags.RegisterScene("S1", 1);
        flags.RegisterScene("S3", 1);
    }
    double Var(const char* name) { return h.engine()->GetVariable(name); }
    static std::vector<bool> Enabled(const CThumbnailSelect& grid) {
        std::vector<bool> out;
        for (int i = 0; i < grid.entryCount; ++i) out.push_back(grid.entries[size_t(i)].enabled != 0);
        return out;
    }
};

TEST_F(SceneMenus, CellsAreUnlockedByRegisteredKeysOrShowAll) {
    Begin("SCENEREPLAYSYSTEM");
    h.RunFrames(3);
    auto* menu = Find<CSceneReplaySystem>();
    ASSERT_NE(menu, nullptr);
    const CThumbnailSelect& grid = *menu->Grid();
    EXPECT_EQ(Enabled(grid), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(grid.entries[0].picture, "thumbnail\\s1.png") << "the file part of the picture";
    EXPECT_EQ(grid.entries[1].picture, "thumbnail\\empty.png");
    EXPECT_EQ(grid.columnStep, CSceneReplaySystem::kColumnStep);
    EXPECT_EQ(grid.Control()->cursorSound, nullptr) << "the fixed menu makes no sound";
    delete menu;

    g_GlobalConfig->viewAll = 1;
    auto* laidOut = new CSceneSystem2(0);
    EXPECT_EQ(Enabled(*laidOut->Grid()), std::vector<bool>(5, true));
    EXPECT_NE(laidOut->Grid()->Control()->cursorSound, nullptr);
    laidOut->Close();
}

// The fixed menu: a choice plays the scene once and comes back to the line after the menu's; the
// screen stays black until the replay fades in. Cancel closes on an exact black and stays black.
TEST_F(SceneMenus, TheFixedMenuPlaysTheChosenSceneOnceAndCancelLeavesTheScreenBlack) {
    Begin("SCENEREPLAYSYSTEM");
    h.RunFrames(70);  // the fade in
    auto* menu = Find<CSceneReplaySystem>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(h.main().modal, 1);
    EXPECT_EQ(Var("OPENED"), 1.0);
    EXPECT_EQ(Var("AFTER"), 0.0) << "the menu holds the scenario";
    const int32_t returnLine = menu->returnLine;
    ClickAt(CSceneReplaySystem::kOriginX + 2 * CSceneReplaySystem::kColumnStep + 5, CSceneReplaySystem::kOriginY + 5);
    h.RunFrames(1);  // the replay starts (60 draw-only frames inside this one)
    EXPECT_EQ(h.engine()->sceneReplay, 1);
    EXPECT_EQ(menu->state, CSceneReplaySystem::kClosing);
    EXPECT_EQ(h.main().fadeValue, -1.0f);
    EXPECT_EQ(h.main().fadeTarget, -1.0f) << "held black while the menu goes";
    h.RunFrames(2);
    EXPECT_EQ(Find<CSceneReplaySystem>(), nullptr);
    EXPECT_EQ(h.main().modal, 0);
    EXPECT_EQ(h.main().fadeTarget, 0.0f) << "a replay runs: the screen fades in";
    h.RunFrames(40);
    EXPECT_EQ(Var("THIRD"), 1.0);
    EXPECT_EQ(Var("PLAYED"), 0.0);
    h.RunFrames(3);
    EXPECT_EQ(h.engine()->sceneReplay, 0);
    EXPECT_EQ(Var("THIRD"), 1.0) << "played once";
    EXPECT_EQ(Var("AFTER"), 1.0) << "back after the menu";

    // The return line stays the first menu's; a new menu, cancelled, leaves black behind.
    auto* again = new CSceneReplaySystem(returnLine);
    const TaskHandle handle = again->Handle();
    h.RunFrames(60);
    Press(plat::key::X);
    EXPECT_EQ(again->Grid(), nullptr);
    h.RunFrames(60);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(h.main().fadeValue, -1.0f);
    EXPECT_EQ(h.main().fadeTarget, -1.0f) << "no replay: the screen stays black";
    EXPECT_EQ(h.main().modal, 0);
}

// The laid-out menu opens on the remembered page (held to the pages there are), stores its page
// when it starts a scene and when the scenario closes it, and comes back after the scene.
TEST_F(SceneMenus, TheLaidOutMenuRemembersItsPage) {
    g_GlobalConfig->sceneReplayPage = 1;
    Begin("SCENEOPEN MENU");
    h.RunFrames(3);
    const struct {
        int32_t stored, shown;
    } pages[] = {{1, 1}, {7, 1}, {-3, 0}, {0, 0}};
    for (const auto& p : pages) {
        g_GlobalConfig->sceneReplayPage = p.stored;
        auto* menu = new CSceneSystem2(0);
        EXPECT_EQ(menu->Grid()->currentPage, p.shown) << p.stored;
        EXPECT_EQ(menu->Grid()->lastPage, 1);
        menu->Close();
        EXPECT_EQ(g_GlobalConfig->sceneReplayPage, p.shown) << "stored on close";
    }

    // The scenario's menu opened on page 1 (S5 alone): back to page 0 and S1 chosen.
    auto* menu = Find<CSceneSystem2>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Grid()->currentPage, 1);
    EXPECT_EQ(h.main().modal, 0) << "the laid-out menu leaves the scenario running";
    EXPECT_EQ(Var("AFTER"), 1.0);
    h.RunFrames(CSpriteButtonCtrl::kDecideDelay);
    ClickAt(20 + 5, 400 + 5);  // the previous-page button
    h.RunFrames(1);
    EXPECT_EQ(menu->Grid()->currentPage, 0);
    h.RunFrames(CSpriteButtonCtrl::kInputLock);
    ClickAt(vgtest::kCellX + 5, vgtest::kCellY + 5);
    EXPECT_EQ(menu->state, CSceneSystem2::kStarting);
    h.RunFrames(1);
    EXPECT_EQ(Find<CSceneSystem2>(), nullptr);
    EXPECT_EQ(g_GlobalConfig->sceneReplayPage, 0);
    EXPECT_EQ(h.engine()->sceneReplay, 1);
    EXPECT_EQ(h.main().fadeTarget, 0.0f);
    h.RunFrames(30);
    EXPECT_EQ(Var("PLAYED"), 1.0);
    // Back at the label: the menu opens again on the page it was left on.
    h.RunFrames(3);
    EXPECT_EQ(h.engine()->sceneReplay, 0);
    EXPECT_EQ(Var("OPENED"), 2.0);
    menu = Find<CSceneSystem2>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Grid()->currentPage, 0);
    EXPECT_EQ(Var("PLAYED"), 1.0) << "played once";
}

}  // namespace
