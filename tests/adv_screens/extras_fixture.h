// The extras screens (galleries, medal screen, scene menus, staff roll) on the headless game: a
// system layout with their elements, solid-colour pictures of distinct colours and sizes, a spy
// for the system sounds, and key presses driven through whole frames.
#pragma once

#include <string>
#include <vector>

#include "adv/screens/screen_hooks.h"
#include "tests/adv_screens/picture_fixture.h"

namespace vgtest {

// The grid cells of the laid-out screens: origin (100, 50), step 60 x 50, 2 x 2 per page; the
// page buttons at (560, 400) and (20, 400).
constexpr int kCellX = 100, kCellY = 50, kStepX = 60, kStepY = 50;
constexpr int kThumbW = 40, kThumbH = 30;

inline std::string ExtrasLayout(const std::string& cgmodeAttrs = "column=\"2\" row=\"2\"") {
    const std::string grid = "x=\"100\" y=\"50\" stepx=\"60\" stepy=\"50\" ";
    const std::string pages = "<next x=\"560\" y=\"400\" file=\"parts\\page.png\"/>"
                              "<prev x=\"20\" y=\"400\" file=\"parts\\page.png\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n"
           "  <messagewindow file=\"win.png\" x=\"40\" y=\"300\" alpha=\"100\" width=\"400\" height=\"100\">\n"
           "    <facewindow x=\"10\" y=\"5\"/>\n  </messagewindow>\n"
           "  <cgmode " + grid + cgmodeAttrs + " cgfolder=\"event\\\">" + pages + "</cgmode>\n"
           "  <medalmode " + grid + "column=\"2\" row=\"2\">" + pages + "</medalmode>\n"
           "  <scenemode " + grid + "column=\"2\" row=\"2\">" + pages + "</scenemode>\n"
           "</system>\n";
}

class ExtrasTest : public PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        sounds_ = &playedSounds;
        g_AdvScreenHooks.playSystemSound = [](const char* which) { sounds_->push_back(which); };
        Solid("parts\\page.png", 20, 20, 0xFFE0E000u);
        Solid("thumbnail\\empty.png", kThumbW, kThumbH, 0xFF404040u);
    }
    void TearDown() override {
        g_AdvScreenHooks.playSystemSound = nullptr;
        sounds_ = nullptr;
        PictureScreensTest::TearDown();
    }
    // One frame with the key down (a press), then one with it up.
    void Press(int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    }
    // The left button pressed on (x, y) for one frame: the group decides in that frame.
    void ClickAt(int x, int y) {
        plat::test::SetMouse(x, y, 0);
        h.RunFrames(1);
        plat::test::SetMouse(x, y, plat::MouseLeft);
        h.RunFrames(1);
        plat::test::SetMouse(x, y, 0);
    }

    std::vector<std::string> playedSounds;
    static inline std::vector<std::string>* sounds_ = nullptr;
};

}  // namespace vgtest
