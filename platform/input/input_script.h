// Scripted input for headless runs: a text file of events keyed by the event-pump count.
//
//   # comment
//   @pump 120 key Z down              key name or code (0x2C); down | up
//   @pump 121 mouse 400 300 left      position in back-buffer pixels, then the buttons held
//                                     (left, right, middle; none listed = all released)
//   @pump 130 wheel -1.5              notches, positive away from the user
//   @pump 200 text "abc"              UTF-8 text; \" and \\ escape
//   @pump 210 pad button 3 down       button 1..28; down | up
//   @pump 211 pad axis x -32768       left stick, raw -32768..32767
//   @pump 212 pad dpad up left        d-pad directions held (none = released)
//   @pump 213 pad connect             also: pad disconnect (any other pad event connects)
//   @pump 300 quit                    the window is closed
//
// Events apply during the pump whose 1-based count is given, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace plat::detail {

struct ScriptEvent {
    enum class Kind { Key, Mouse, Wheel, Text, PadButton, PadAxis, PadDpad, PadConnect, Quit };
    int pump = 0;
    Kind kind = Kind::Quit;
    int a = 0;           // Key: code; Mouse: x; PadButton: button; PadAxis: 0 x, 1 y; PadDpad: direction bits
    int b = 0;           // Mouse: y; PadAxis: value
    int c = 0;           // Mouse: button bits
    bool down = false;   // Key, PadButton; PadConnect: connected
    float value = 0.0f;  // Wheel
    std::string text;    // Text (UTF-8)
};

constexpr size_t kMaxInputScriptBytes = size_t(4) << 20;
constexpr size_t kMaxInputScriptLine = 4096;
constexpr int kMaxInputScriptPump = 1000000000;

// Parses a whole script. Events come out sorted by pump, file order kept within one pump.
// The error names the line: "line 3: unknown key 'ZZ'".
Result<std::vector<ScriptEvent>> ParseInputScript(std::string_view text);

}  // namespace plat::detail
