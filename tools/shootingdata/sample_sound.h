// The shooting game's sample sounds and music, synthesised: shots, hits, explosions, graze,
// items, bombs, extends, the warning and the menus' cursor, decide and cancel as WAV files
// (envelopes, noise and pitch sweeps), and the title, stage, boss and jingle music as short
// Ogg Vorbis loops. The same name always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vgshooting {

// The WAV file `name` (lower-case data name; a voice without an extension too).
std::vector<uint8_t> SoundOf(const std::string& name);
// The Ogg Vorbis music `name` (lower-case data name); loops cleanly from its end to its start.
std::vector<uint8_t> MusicOf(const std::string& name);

// The music plays its tune this many times over (1 by default; the demo's are longer).
void SetMusicRepeats(int repeats);

}  // namespace vgshooting
