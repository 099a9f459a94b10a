// The shooting game's sample data: every file the shooting world loads (both preload lists, the
// character files and voices of the four player types, the dark type's charge glow), the stage
// script and the four BulletML documents. Pictures are small placeholders, sounds short silent
// WAV files, sprites profiles with one picture and part-animation motions that carry a hit-box part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vgshooting {

// Hands every file (its data name, Windows-style and lower-cased, and its bytes) to `put`; false
// as soon as put answers false.
using PutFile = std::function<bool(const std::string& name, const std::vector<uint8_t>& bytes)>;
bool WriteSampleData(const PutFile& put);

// The colour (0xRRGGBB) inside the rim of the placeholder picture written for `name`, the data
// name as the game spells it.
uint32_t PlaceholderColour(const std::string& name);

// The stage script written as "scripts\script.x".
std::string SampleScript();

}  // namespace vgshooting
