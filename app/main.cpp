// The game executable. Start-up proper lives in the core; until it lands this opens the
// window, shows the (black) main surface at 60 frames a second and ends when the window is
// closed (or after VG_MAX_FRAMES presents).
#include "platform/plat.h"

int main() {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 576;
    plat::SetWindowTitle("Vestrigal");
    plat::SetInitialWindowed(true);
    plat::SetGraphMode(kWidth, kHeight, 32, 60);
    plat::SetVSync(true);
    plat::SetRunWhileInactive(true);
    plat::SetUserResize(true, true);
    if (plat::Init() != 0) return -1;
    int screen = plat::CreateTarget(kWidth, kHeight, false);
    if (screen < 0) {
        plat::Shutdown();
        return -1;
    }
    const plat::Rect whole{0, 0, kWidth, kHeight};
    const uint32_t start = plat::Ticks();
    uint32_t frame = 0;
    while (plat::PumpEvents()) {
        plat::SetRenderTarget(screen);
        plat::ClearTarget();
        plat::PresentSurface(screen, whole, whole);
        plat::Flip();
        ++frame;
        // 60 frames a second: frame n ends at n * 50 / 3 ms.
        uint32_t due = start + frame * 50 / 3;
        uint32_t now = plat::Ticks();
        if (static_cast<int32_t>(due - now) > 0) plat::SleepMs(due - now);
    }
    plat::DeleteImage(screen);
    plat::Shutdown();
    return 0;
}
