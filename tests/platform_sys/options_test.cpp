// Platform options from the environment: the monitor list of headless runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sys/sys.h"

namespace {

// Each item is WIDTHxHEIGHT with optional +X+Y, and right and bottom are the offset plus the size.
// For example, 1024x768+1920+0 gives {1920, 0, 1920+1024=2944, 768}. A minus sign may stand in
// place of the plus. Items with a missing size, a zero size or three offsets are dropped. If no
// item is left, the default 1920x1080 monitor is used.
TEST(PlatformOptions, MonitorListParsesOffsetsOfEitherSignAndSkipsBadItems) {
    struct Case {
        const char* env;
        std::vector<plat::Rect> monitors;
    } cases[] = {
        {"1920x1080", {{0, 0, 1920, 1080}}},
        {"1024x768+1920+0,640x480+0+-480", {{1920, 0, 2944, 768}, {0, -480, 640, 0}}},
        {"1920x1080+-1920+0", {{-1920, 0, 0, 1080}}},
        {"1920x1080-1920+0", {{-1920, 0, 0, 1080}}},
        {"x,10x,1920x1080+1,0x100,800x600+1+2+3,640x480", {{0, 0, 640, 480}}},
        {"junk", {{0, 0, 1920, 1080}}},  // nothing usable: the default monitor
    };
    for (const auto& c : cases) {
        ::setenv("VG_MONITORS", c.env, 1);
        // Each call rereads VG_MONITORS and replaces the monitor list, because its size must match
        // this case alone.
        plat::LoadOptionsFromEnvironment();
        ASSERT_EQ(plat::Options.monitors.size(), c.monitors.size()) << c.env;
        for (size_t i = 0; i < c.monitors.size(); ++i) {
            const plat::Rect& got = plat::Options.monitors[i];
            const plat::Rect& want = c.monitors[i];
            EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                        got.bottom == want.bottom)
                << c.env << " #" << i << ": " << got.left << "," << got.top << "," << got.right << ","
                << got.bottom;
        }
    }
    ::unsetenv("VG_MONITORS");
    // Rereads the environment after the variable is gone, so later tests see the default monitor
    // list again.
    plat::LoadOptionsFromEnvironment();
}

}  // namespace
