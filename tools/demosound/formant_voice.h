// A small formant synthesiser that speaks Japanese written in romaji, for the demo's voices: a
// glottal pulse train and noise shaped by resonators whose frequencies glide from sound to sound,
// mora by mora, over a falling phrase melody. No randomness but a fixed noise generator: the same
// text and speaker give the same samples on every run.
#pragma once

#include <string>
#include <vector>

namespace formantvoice {

struct Speaker {
    double pitch = 240;          // the voice's middle pitch in Hz
    double formantScale = 1.1;   // the vocal tract's resonances against an adult woman's
    double breath = 0.06;        // the share of breath noise in the voiced sound
    double moraSeconds = 0.125;  // one syllable's length at speaking pace
};

// The samples (at `rate` Hz, within -1..1) of `romaji` said by `speaker`. Letters a-z make the
// syllables (ka, shi, tsu, kya, n, a doubled consonant for a held stop, "ou" and doubled vowels
// long); a comma or "..." is a short pause, '.' and '!' end a phrase, '?' ends one rising. Other
// characters part words only. Empty when the text holds no syllable.
std::vector<float> Speak(const Speaker& speaker, const std::string& romaji, int rate);

}  // namespace formantvoice
