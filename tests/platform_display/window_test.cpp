// A real window on a private X display (Xvfb, started by the test; skipped where it is missing):
// what a player's start sets up and what the window shows.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/gfx_internal.h"
#include "platform/plat_test.h"

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// An Xvfb server on the first free display, ended with the test.
class PrivateDisplay {
public:
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // ":N" once the server listens, "" when it did not start within 10 s.
    std::string Start() {
        int fds[2];
        if (pipe(fds) != 0) return "";
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        return number.empty() || c != '\n' ? "" : ":" + number;
    }

private:
    pid_t pid_ = -1;
};

// Shared objects mapped into this process whose file name contains part.
std::vector<std::string> MappedLibraries(const std::string& part) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        std::string file = line.substr(slash + 1);
        if (file.find(part) != std::string::npos && (found.empty() || found.back() != file))
            found.push_back(file);
    }
    return found;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        const std::string display = server_.Start();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        plat::PlatformOptions o;
        o.headless = false;
        plat::test::SetOptions(o);
    }
    void TearDown() override { plat::Shutdown(); }
    PrivateDisplay server_;
};

// The game draws every picture itself and only hands the window a finished frame; asking for
// software rendering (as the game's start does) must not load and start an OpenGL driver for
// that, which made most of a windowed start; and the window shows the frame's very pixels.
TEST_F(RealWindow, SoftwareRenderingShowsTheFrameWithoutLoadingOpenGl) {
    constexpr int kW = 320, kH = 240;
    plat::SetSoftwareRendering(true);
    ASSERT_TRUE(plat::SetGraphMode(kW, kH, 32, 60));
    ASSERT_EQ(plat::Init(), 0);
    const int screen = plat::CreateTarget(kW, kH, false);
    ASSERT_GT(screen, 0);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(screen);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            s->pixels[y * s->stride + x] =
                0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 255);
    }
    plat::gfx::NoteWrite(screen);
    ASSERT_TRUE(plat::PumpEvents());
    ASSERT_TRUE(plat::PresentSurface(screen, plat::Rect{0, 0, kW, kH}, plat::Rect{0, 0, kW, kH}));
    plat::Flip();

    EXPECT_EQ(MappedLibraries("libGL"), std::vector<std::string>{});
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::test::ShownPixels(&shown, &w, &h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    int differing = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            differing += (shown[y * kW + x] | 0xFF000000u) != s->pixels[y * s->stride + x];
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
