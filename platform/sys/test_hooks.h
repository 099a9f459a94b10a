// Test hooks of the system services (clock, message boxes, whole-file writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/sys.h"

namespace plat::test {

// Makes the next WriteWholeFile fail at one step. With Write, `afterBytes` bytes reach the
// temporary file before the write reports "no space left".
enum class WriteFault { None, Open, Write, Sync, Rename };
void InjectWriteFault(WriteFault fault, size_t afterBytes = 0);

}  // namespace plat::test
