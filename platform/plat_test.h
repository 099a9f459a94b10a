// Test hooks of the platform layer: in-process controls for unit tests and headless runs.
#pragma once

#include "platform/plat.h"
#include "platform/plat_test_display.h"
#include "platform/sys/test_hooks.h"

namespace plat::test {

// SetBlendMode calls since the program started (for tests of callers that avoid repeating them).
int BlendModeCalls();

// Called on the thread that closes a sound device let go of at shutdown, once the close is over
// (nullptr: nothing). Set it before the shutdown.
void SetSoundDeviceClosedHook(void (*hook)());

// A narrower cap on decoded pictures than kMaxDecodedPictureBytes (0: that one again).
void SetDecodedPictureCap(int64_t bytes);

}  // namespace plat::test
