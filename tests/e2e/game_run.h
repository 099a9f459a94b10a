// The game executable started as a player's machine starts it, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

// A play from a new game to an ending is left to the normal build: under the sanitizers one such
// run costs minutes of the test command, and every screen and file it passes is also reached under
// them by a shorter test of its own.
#if defined(VG_SANITIZE)
#define VG_SKIP_LONG_PLAY_UNDER_SANITIZERS() \
    GTEST_SKIP() << "a long play-through: run by the normal build, left out under the sanitizers"
#else
#define VG_SKIP_LONG_PLAY_UNDER_SANITIZERS() static_cast<void>(0)
#endif

namespace e2e {

// The sanitizer build: a table of runs that differ only in the data one decision reads plays
// there the rows marked for it (each outcome and each path of the decision at least once); the
// normal build plays every row.
constexpr bool kSanitizerBuild = vgtest::kSanitizerBuild;

// A fixture's file name as a test name: every character but letters and digits becomes '_'.
std::string FixtureTestName(const std::string& fileName);

// The built game executable.
const std::string& GameBinary();

struct RunResult {
    int status = -1;          // exit status; -1 when the process did not exit normally
    std::string err;          // everything written to stderr
    long maxResidentKb = -1;  // the game's peak resident memory
    bool timedOut = false;    // killed after the time given to RunGame
};

// Starts the game in `workDir` with only the environment given plus VG_HEADLESS=1, the XDG data
// and home folders, PATH, the sanitizer options and the draw threads of this process; its stderr
// goes to `errPath` and comes back in the result. fileSizeLimit: the RLIMIT_FSIZE of the game's
// process in bytes (-1: none). args: the command-line arguments after the program's name.
// timeoutSeconds: the game is killed when it runs longer (0: it may run as long as it takes).
RunResult RunGame(const std::string& workDir, std::vector<std::string> env, const std::string& dataHome,
                  const std::string& home, const std::string& errPath, long fileSizeLimit = -1,
                  std::vector<std::string> args = {}, int timeoutSeconds = 0);

// As RunGame, but the game is killed (SIGKILL: no exit path of its own runs, as in a crash or a
// power cut) once its present log, which `env` must name as VG_PRESENT_LOG=presentLog, holds
// present `present` or a later one. killed: whether it was (false when it ended before that).
RunResult RunGameKilledAtPresent(const std::string& workDir, std::vector<std::string> env,
                                 const std::string& dataHome, const std::string& home,
                                 const std::string& errPath, const std::string& presentLog, int present,
                                 int timeoutSeconds, bool& killed);

}  // namespace e2e
