// The application opens in the screen mode the settings file holds from the last run (a window,
// full screen, or a borderless window covering the monitor); a mode that cannot be set falls back
// to a window, and the file then keeps the window.
#include <filesystem>
#include <string>

#include "tests/core_app/app_fixture.h"

namespace apptest {
namespace {

class StartScreenMode : public AppTest {
protected:
    void SetUp() override {
        if (!settings_.empty()) vgtest::WriteBytes(std::filesystem::path(dir_.path()) / "vestrigal.ini", settings_);
        AppTest::SetUp();
    }
    std::string settings_;
};

TEST_F(StartScreenMode, TheLastRunsModeIsAppliedAndKept) {
    struct Case {
        const char* name;
        const char* settings;  // "" for no settings file
        plat::Rect monitor;
        bool windowed;
        plat::Rect window;  // checked when windowed
        float scale;
        const char* written;
    } cases[] = {
        {"no file: a window", "", {0, 0, 1920, 1080}, true, {640, 300, 1280, 780}, 1.0f, "WINDOW=0\r\n"},
        {"full screen", "[SYSTEM]\r\nWINDOW=1\r\n", {0, 0, 1920, 1080}, false, {}, 1.0f, "WINDOW=1\r\n"},
        {"covering the monitor", "[SYSTEM]\r\nWINDOW=2\r\n", {0, 0, 1920, 1080}, true, {0, 0, 1920, 1080}, 3.0f,
         "WINDOW=2\r\n"},
        // A monitor wider than any screen the platform can make: mode 2 fails at start.
        {"mode 2 impossible: a window", "[SYSTEM]\r\nWINDOW=2\r\n", {0, 0, 20000, 1080}, true,
         {9680, 300, 10320, 780}, 1.0f, "WINDOW=0\r\n"},
    };
    TearDown();  // each case starts the application anew
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_ = c.settings;
        options_.monitors = {c.monitor};
        SetUp();
        EXPECT_EQ(plat::IsWindowed(), c.windowed);
        if (c.windowed) {
            const plat::Rect w = plat::GetWindowRect();
            EXPECT_EQ(w.left, c.window.left);
            EXPECT_EQ(w.top, c.window.top);
            EXPECT_EQ(w.right, c.window.right);
            EXPECT_EQ(w.bottom, c.window.bottom);
        }
        EXPECT_FLOAT_EQ(config_->presentScale, c.scale);
        TearDown();
        const std::string written = vgtest::ReadBytes(std::filesystem::path(dir_.path()) / "vestrigal.ini");
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
        std::filesystem::remove(std::filesystem::path(dir_.path()) / "vestrigal.ini");
    }
    // Started again for the fixture's own TearDown.
    settings_.clear();
    options_.monitors.clear();
    SetUp();
}

}  // namespace
}  // namespace apptest
