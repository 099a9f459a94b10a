/*
 * Synthesises sample audio that depends only on a data name. SoundOf tests the name for substrings
 * in a fixed order and picks one to four Voice settings. Render mixes those voices into a 22,050
 * Hz mono 16-bit WAV. Names in the character voice folders go instead through VoiceLine's three
 * hashed chirps. MusicOf picks a Tune from the name, builds a melody from a generator seeded by
 * the name's hash, and renders bass, pad, lead, kick and hat sample by sample into Ogg Vorbis.
 * SetMusicRepeats sets a file-wide count that multiplies the length of every later MusicOf result.
 */
#include "tools/shootingdata/sample_sound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "tests/support/audio_encode.h"

namespace vgshooting {

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;
// Shared by every later MusicOf call; SetMusicRepeats keeps it at 1 or more.
int g_musicRepeats = 1;

bool Has(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// 32-bit FNV-1a over the name's bytes. It is the seed for the noise, the pitch choices and the
// melodies, so the same name always renders the same bytes.
uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// A voice of a sound: a waveform whose pitch sweeps from `f0` to `f1` over `seconds`, shaped by
// an attack and an exponential decay, with `noise` of white noise mixed in.
struct Voice {
    double seconds = 0.2;
    double f0 = 440, f1 = 440;
    double noise = 0;
    double attack = 0.005;
    double decay = 6;  // per second
    enum Wave { kSine, kSquare, kSaw, kTriangle } wave = kSquare;
    double volume = 0.5;
    double vibrato = 0;  // Hz of a light tremolo
    double start = 0;    // seconds into the sound
};

// Only the fractional part of the phase counts, so a phase that keeps growing is fine. Square is
// ±0.6 and the others span -1 to 1: saw rises from -1, and triangle starts at 1 and reaches -1 at
// half a cycle.
double Wave(Voice::Wave w, double phase) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Voice::kSine:
            return std::sin(kTau * p);
        case Voice::kSquare:
            return p < 0.5 ? 0.6 : -0.6;
        case Voice::kSaw:
            return 2 * p - 1;
        case Voice::kTriangle:
            return 4 * std::abs(p - 0.5) - 1;
    }
    return 0;
}

// Sizes one buffer to the latest voice end, adds every voice into it, then scales to 16-bit. For
// example, voices ending at 0.08 s and at 0.07 + 0.2 s give n = int(0.27 × 22050) + 1 = 5954
// samples.
std::vector<uint8_t> Render(std::initializer_list<Voice> voices, uint32_t seed) {
    double total = 0;
    for (const Voice& v : voices) total = std::max(total, v.start + v.seconds);
    const int n = static_cast<int>(total * kRate) + 1;
    std::vector<double> mix(static_cast<size_t>(n), 0.0);
    // The odd seed is stepped once per sample and carries on from voice to voice, so a later
    // voice's noise follows on from the earlier ones.
    uint32_t r = seed | 1;
    for (const Voice& v : voices) {
        double phase = 0, held = 0;
        // A voice running past the buffer's end is cut off by the loop bound.
        const int first = static_cast<int>(v.start * kRate), count = static_cast<int>(v.seconds * kRate);
        for (int i = 0; i < count && first + i < n; ++i) {
            const double t = double(i) / kRate, k = double(i) / std::max(1, count - 1);
            // Exponential sweep. At k = 0.5, a voice going from 1400 to 700 Hz sits at 1400 ×
            // 0.5^0.5 ≈ 990 Hz; equal f0 and f1 hold the pitch.
            const double f = v.f0 * std::pow(v.f1 / v.f0, k);
            // The phase is accumulated rather than computed as f × t, so a sweeping pitch stays
            // continuous with no jumps in the waveform.
            phase += f / kRate;
            // The generator steps on every sample, but the held noise value is only refreshed
            // every kRate / max(200, 4f) samples: 12 at 440 Hz, and 110 at or below 50 Hz. The top
            // 24 bits map to [-1, 1).
            r = r * 1664525u + 1013904223u;
            // Noise held for a few samples follows the pitch a little, so low noise rumbles.
            if (i % std::max(1, static_cast<int>(kRate / std::max(200.0, f * 4))) == 0)
                held = (r >> 8) / 8388608.0 - 1;
            // A linear attack rises to full over `attack` seconds, with a floor of 0.1 ms so a
            // zero attack does not divide by zero. It is then multiplied by e^(-decay·t); decay
            // 40, for example, halves the level about every 17 ms.
            double env = std::min(1.0, t / std::max(1e-4, v.attack)) * std::exp(-v.decay * t);
            // Over the voice's last 88 samples (4 ms) the level ramps linearly down towards zero.
            env *= std::min(1.0, (count - i) / (0.004 * kRate));  // no click at the end
            // Swings the level between 0.6 and 1.0 at `vibrato` Hz.
            if (v.vibrato > 0) env *= 0.8 + 0.2 * std::sin(kTau * v.vibrato * t);
            mix[static_cast<size_t>(first + i)] +=
                v.volume * env * ((1 - v.noise) * Wave(v.wave, phase) + v.noise * held);
        }
    }
    // Each mixed sample is clipped to [-1, 1] and scaled to ±30000, below the 16-bit limit.
    std::vector<int> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        samples[static_cast<size_t>(i)] =
            static_cast<int>(std::lround(std::clamp(mix[static_cast<size_t>(i)], -1.0, 1.0) * 30000));
    return audiotest::MakeWav(1, kRate, 16, samples);
}

// A short chirp standing for a recorded line: a few syllables of rising and falling tone.
std::vector<uint8_t> VoiceLine(const std::string& name) {
    const uint32_t h = Hash(name);
    // Base pitch from the name: 300, 360, 420, 480 or 540 Hz.
    const double base = 300 + (h % 5) * 60;
    Voice a{0.09, base, base * 1.3, 0.1, 0.01, 10, Voice::kTriangle, 0.35, 30, 0};
    Voice b{0.09, base * 1.2, base * 0.9, 0.1, 0.01, 10, Voice::kTriangle, 0.35, 30, 0.1};
    // The syllables start 0.1 s apart and the sound ends at 0.32 s. The last syllable rises to 1.5
    // × base for an odd hash and falls to 0.8 × base for an even one.
    Voice c{0.12, base * 1.1, base * (h & 1 ? 1.5 : 0.8), 0.1, 0.01, 8, Voice::kTriangle, 0.35, 30, 0.2};
    return Render({a, b, c}, h);
}

}  // namespace

std::vector<uint8_t> SoundOf(const std::string& name) {
    // Also seeds Render's noise, so two names landing in the same branch still differ wherever a
    // voice has some noise.
    const uint32_t seed = Hash(name);
    // Character voices and their companions: chirps, not words.
    for (const char* folder : {"\\tolvimar\\", "\\pelzorin\\", "\\quessra\\", "\\darktolv\\", "\\kuroneko\\",
                               "\\sironeko\\", "\\mikeneko\\", "\\toraneko\\", "combo\\r0"})
        if (Has(name, folder)) return VoiceLine(name);
    // The first matching test wins, so specific names come before the substrings they contain:
    // shot1crash before shot1, hugecrash and bigcrash before crash, scoreup2 before scoreup, time2
    // before time. Voice braces fill seconds, f0, f1, noise, attack, decay, wave, volume, then the
    // optional vibrato and start.
    if (Has(name, "shot1crash") || Has(name, "beam1crash"))
        return Render({{0.06, 900, 300, 0.6, 0.001, 40, Voice::kSquare, 0.35}}, seed);
    if (Has(name, "shot1")) return Render({{0.07, 1400, 700, 0.15, 0.001, 30, Voice::kSquare, 0.3}}, seed);
    if (Has(name, "beam1") || Has(name, "laser"))
        return Render({{0.25, 1800, 600, 0.05, 0.002, 8, Voice::kSaw, 0.35}}, seed);
    // Two rising steps, the second starting at 0.12 s just as the first ends.
    if (Has(name, "beam2") || Has(name, "lockon"))
        return Render({{0.12, 800, 1600, 0, 0.002, 6, Voice::kSquare, 0.3},
                       {0.12, 1600, 2400, 0, 0.002, 6, Voice::kSquare, 0.3, 0, 0.12}},
                      seed);
    if (Has(name, "hugecrash"))
        return Render({{1.2, 160, 30, 0.9, 0.002, 2.5, Voice::kSaw, 0.8},
                       {0.5, 60, 30, 0.2, 0.002, 4, Voice::kSine, 0.6}},
                      seed);
    if (Has(name, "bigcrash") || Has(name, "player_crash"))
        return Render({{0.7, 220, 40, 0.85, 0.002, 4, Voice::kSaw, 0.7}}, seed);
    if (Has(name, "crash")) return Render({{0.35, 400, 80, 0.8, 0.002, 8, Voice::kSaw, 0.6}}, seed);
    if (Has(name, "rub")) return Render({{0.05, 3000, 5000, 0.7, 0.001, 40, Voice::kSine, 0.25}}, seed);
    if (Has(name, "scoreup2") || Has(name, "coin"))
        return Render({{0.08, 1319, 1319, 0, 0.002, 12, Voice::kSquare, 0.3},
                       {0.2, 1976, 1976, 0, 0.002, 10, Voice::kSquare, 0.3, 0, 0.07}},
                      seed);
    if (Has(name, "scoreup")) return Render({{0.08, 1568, 2093, 0, 0.002, 20, Voice::kSquare, 0.25}}, seed);
    if (Has(name, "player_bomb"))
        return Render({{1.0, 80, 400, 0.5, 0.05, 2, Voice::kSaw, 0.6},
                       {0.8, 600, 60, 0.8, 0.01, 3, Voice::kSaw, 0.5, 0, 0.2}},
                      seed);
    if (Has(name, "player_option") || Has(name, "medal") || Has(name, "combo01"))
        // The extend and award jingle: an arpeggio up.
        return Render({{0.1, 523, 523, 0, 0.003, 6, Voice::kSquare, 0.3},
                       {0.1, 659, 659, 0, 0.003, 6, Voice::kSquare, 0.3, 0, 0.08},
                       {0.1, 784, 784, 0, 0.003, 6, Voice::kSquare, 0.3, 0, 0.16},
                       {0.35, 1047, 1047, 0, 0.003, 5, Voice::kSquare, 0.3, 0, 0.24}},
                      seed);
    if (Has(name, "player_start") || Has(name, "jet"))
        return Render({{0.6, 200, 900, 0.4, 0.1, 2, Voice::kSaw, 0.4}}, seed);
    if (Has(name, "fever"))
        return Render({{0.5, 440, 880, 0, 0.01, 2, Voice::kSaw, 0.35, 12},
                       {0.5, 660, 1320, 0, 0.01, 2, Voice::kSaw, 0.25, 12}},
                      seed);
    if (Has(name, "missile")) return Render({{0.3, 300, 150, 0.7, 0.02, 5, Voice::kSaw, 0.4}}, seed);
    // seed % 7 picks one of seven pitches from 500 to 1160 Hz in 110 Hz steps, and each name keeps
    // its own pitch.
    if (Has(name, "bullet")) {
        // The enemies' fire: a short blip whose pitch depends on the slot.
        const double f = 500 + (seed % 7) * 110;
        return Render({{0.06, f, f * 0.6, 0.2, 0.001, 35, Voice::kSquare, 0.22}}, seed);
    }
    if (Has(name, "warning") || Has(name, "time2"))
        return Render({{0.3, 880, 880, 0, 0.01, 1, Voice::kSquare, 0.35},
                       {0.3, 660, 660, 0, 0.01, 1, Voice::kSquare, 0.35, 0, 0.35}},
                      seed);
    if (Has(name, "over") || Has(name, "time"))
        return Render({{0.04, 1200, 1200, 0, 0.001, 40, Voice::kSquare, 0.22}}, seed);
    if (Has(name, "click") || Has(name, "select") || Has(name, "next") || Has(name, "voice_go"))
        return Render({{0.06, 880, 880, 0, 0.001, 25, Voice::kSquare, 0.28},
                       {0.1, 1320, 1320, 0, 0.001, 20, Voice::kSquare, 0.28, 0, 0.05}},
                      seed);
    if (Has(name, "cancel")) return Render({{0.12, 660, 330, 0, 0.002, 15, Voice::kSquare, 0.28}}, seed);
    // Anything else: a soft tone.
    return Render({{0.15, 660, 660, 0, 0.005, 12, Voice::kTriangle, 0.3}}, seed);
}

// Values below 1 become 1. Only MusicOf calls made afterwards are affected.
void SetMusicRepeats(int repeats) {
    g_musicRepeats = std::max(1, repeats);
}

std::vector<uint8_t> MusicOf(const std::string& name) {
    // Four bars at a tempo, a bass line and a melody over a chord loop; each tune its own key,
    // tempo and mode. The tail is exactly a whole number of bars, so the loop is seamless.
    struct Tune {
        double bpm;
        int root;  // semitones from A 220
        bool minor;
        int bars;
        double lead;
    };
    // The default tune, for names matching none of the tests. The tests run in order, so
    // stageclear is claimed before the broader stage test.
    Tune t{120, 3, false, 2, 0.16};
    if (Has(name, "gameover"))
        t = {80, 0, true, 1, 0.12};
    else if (Has(name, "stageclear"))
        t = {140, 5, false, 1, 0.18};
    else if (Has(name, "fever"))
        t = {170, 7, false, 2, 0.18};
    else if (Has(name, "boss"))
        t = {160, 1, true, 2, 0.16};
    else if (Has(name, "stage"))
        t = {144, 2, false, 2, 0.16};
    else if (Has(name, "menu") || Has(name, "title") || Has(name, "logo"))
        t = {100, 8, false, 2, 0.14};
    else if (Has(name, "map"))
        t = {110, 10, false, 2, 0.14};
    const uint32_t h = Hash(name);
    // Length in whole beats. For example, 120 bpm with 2 bars and 1 repeat gives 8 beats of 0.5 s:
    // 4 s, or 88,200 frames.
    const int beats = t.bars * 4 * g_musicRepeats;
    const double beat = 60.0 / t.bpm;
    const int frames = static_cast<int>(beats * beat * kRate);
    // Eight-entry scales that include the octave; chord degrees index them modulo 7.
    const int major[] = {0, 2, 4, 5, 7, 9, 11, 12}, minor[] = {0, 2, 3, 5, 7, 8, 10, 12};
    const int* scale = t.minor ? minor : major;
    const int chords[4] = {0, 5, 3, 4};  // I vi IV V (degrees)
    std::vector<int> melody(static_cast<size_t>(t.bars * 8));
    uint32_t r = h | 1;
    int degree = 4;
    for (int& m : melody) {
        r = r * 1664525u + 1013904223u;
        // (r >> 24) % 5 - 2 gives a step of -2 to +2 from the previous note, and the clamp keeps
        // the degree inside the eight-entry scale.
        degree = std::clamp(degree + static_cast<int>((r >> 24) % 5) - 2, 0, 7);
        m = degree;
    }
    // Semitones above A 220, so hz(12) = 440 and hz(-24) = 55.
    auto hz = [&](int semis) { return 220.0 * std::pow(2.0, semis / 12.0); };
    return audiotest::EncodeVorbis(1, kRate, frames, [&](int i, int) {
        const double time = double(i) / kRate;
        const int b = static_cast<int>(time / beat);
        const double inBeat = time - b * beat;
        // Each four-beat bar takes the next of the four chords, cycling through them.
        const int bar = (b / 4) % 4;
        const int chordRoot = scale[chords[bar] % 7] + t.root;
        // Bass: the chord's root in eighths.
        const double eighth = std::fmod(time, beat / 2);
        // The bass plays two octaves under the chord root and jumps up an octave on every second
        // eighth. It is a square wave decaying from the start of each eighth.
        const double bassF = hz(chordRoot - 24 + (static_cast<int>(time / (beat / 2)) % 2 ? 12 : 0));
        const double bass = 0.22 * std::exp(-eighth * 6) * (std::fmod(time * bassF, 1.0) < 0.5 ? 1 : -1);
        // Pad: the chord's third and fifth, soft.
        const double third = hz(scale[(chords[bar] + 2) % 7] + t.root),
                     fifth = hz(scale[(chords[bar] + 4) % 7] + t.root);
        const double pad = 0.06 * (std::sin(kTau * third * time) + std::sin(kTau * fifth * time));
        // Lead: the melody in eighths with a plucked envelope.
        const int step = static_cast<int>(time / (beat / 2)) % static_cast<int>(melody.size());
        const double leadF = hz(scale[melody[static_cast<size_t>(step)]] + t.root + 12);
        const double phase = std::fmod(time * leadF, 1.0);
        const double lead = t.lead * std::exp(-eighth * 5) * (4 * std::abs(phase - 0.5) - 1);
        // Drums: a kick on each beat, a hat between.
        const double kick =
            0.35 * std::exp(-inBeat * 30) * std::sin(kTau * 60 * inBeat * (1 + 2 * std::exp(-inBeat * 40)));
        // Noise for the hat, taken from a hash of the sample index mixed with the name's hash, so
        // it is the same on every render.
        uint32_t n = static_cast<uint32_t>(i) * 2654435761u ^ h;
        n ^= n >> 13;
        // The hat sounds only within 30 ms of each half-beat.
        const double hat = std::abs(inBeat - beat / 2) < 0.03 ? 0.06 * ((n & 0xFFFF) / 32768.0 - 1) : 0.0;
        // The summed parts are clipped to [-1, 1] before encoding.
        return static_cast<float>(std::clamp(bass + pad + lead + kick + hat, -1.0, 1.0));
    });
}

}  // namespace vgshooting
