// vgcheck: checks a game folder without running the game.
//
//   vgcheck [--verbose] FOLDER
//
// Prints one line per fault, "file:line: message" (the file relative to FOLDER), and exits with 1
// when it found any, 0 when the folder is clean, 2 on a usage error. --verbose keeps the engine's
// own log lines on stderr.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tools/vgcheck/game_check.h"

int main(int argc, char** argv) {
    bool verbose = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            verbose = true;
        } else if (folder.empty() && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: vgcheck [--verbose] GAME_FOLDER\n");
        return 2;
    }
    // The engine logs every box it would show on stderr; the findings say the same in full.
    int savedStderr = -1;
    if (!verbose) {
        std::fflush(stderr);
        savedStderr = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    plat::PlatformOptions options;
    options.headless = true;
    plat::test::SetOptions(options);
    plat::Init();
    const auto findings = vgcheck::CheckGameFolder(folder);
    plat::Shutdown();
    if (savedStderr >= 0) {
        std::fflush(stderr);
        dup2(savedStderr, 2);
        close(savedStderr);
    }
    for (const auto& f : findings) std::printf("%s\n", vgcheck::FormatFinding(f).c_str());
    if (findings.empty()) {
        std::printf("%s: no faults found\n", folder.c_str());
        return 0;
    }
    std::fprintf(stderr, "%zu fault%s found\n", findings.size(), findings.size() == 1 ? "" : "s");
    return 1;
}
