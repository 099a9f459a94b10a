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

// Every message box shown (at most the last 1000), oldest first.
struct MessageBoxRecord {
    SjisString text;  // as shown (cut to 1023 bytes)
    SjisString caption;
    MsgButtons buttons;
    MsgResult answer;
};
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();

// The web addresses a headless run was asked to open and accepted (at most the last 1000), oldest
// first.
std::vector<SjisString> OpenedWebAddresses();
void ClearOpenedWebAddresses();

// Sets the headless virtual clock (the advance hook is not called for the jump).
void SetVirtualClock(uint32_t ms);
// KitRandom seeds itself again at its next call (fixed seed when headless).
void ResetKitRandom();

// Back to a fresh start: virtual clock 1000, no message boxes, empty screen log, KitRandom
// reseeded, no pending write fault, no web address opened.
void ResetSystemServices();

}  // namespace plat::test
