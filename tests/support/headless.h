// Starts the platform headless for a test, fuzz target or benchmark: no window, no sound device,
// every message box recorded (plat::test::MessageBoxes) and answered at once.
#pragma once

#include "platform/plat.h"
#include "platform/plat_test.h"

namespace vgtest {

inline void InitHeadlessPlatform() {
    plat::PlatformOptions options;
    options.headless = true;
    options.monitors.push_back(plat::Rect{0, 0, 1920, 1080});
    plat::test::SetOptions(options);
    plat::Init();
    plat::test::ClearMessageBoxes();
}

}  // namespace vgtest
