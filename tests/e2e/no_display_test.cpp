// Started for a window where there is no display (an SSH session, a server): the game says so in
// one line naming DISPLAY and the headless switch, and ends with a failure at once, rather than
// playing unseen on SDL's off-screen video until it is killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/game_run.h"
#include "tests/support/test_support.h"

namespace {

TEST(NoDisplay, TheGameSaysThereIsNoneAndEndsWithAFailure) {
    vgtest::TempDir dir;
    // The demo's own folder: with a display this would be the game in a window. The run's
    // environment names neither DISPLAY nor WAYLAND_DISPLAY, and asks for a window.
    const e2e::RunResult r = e2e::RunGame(std::string(VG_SOURCE_DIR) + "/demo", {"VG_HEADLESS=0"}, dir.path(),
                                          dir.path(), dir.path() + "/err.txt", -1, {}, 60);
    EXPECT_FALSE(r.timedOut) << "the game ran on without a display";
    EXPECT_GT(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WAYLAND_DISPLAY"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("VG_HEADLESS=1"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
