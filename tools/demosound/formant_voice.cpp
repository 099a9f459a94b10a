/*
 * Turns romaji text into mono float samples by formant synthesis. Parse lowercases the text and
 * splits it into units (syllables, the moraic n, held stops and pauses), marking phrase ends and
 * whispered vowels. Score walks those units once and writes a timeline of keyed Shapes (resonance
 * frequencies and source levels) plus a list of pitch points. Speak then renders sample by sample:
 * it interpolates between keys and pitch points, drives a glottal pulse and breath noise through
 * five cascaded resonators, adds band-passed frication noise, removes the offset and normalises
 * the loudness. Score keeps a reference to the Speaker, so the speaker must outlive it.
 */
#include "tools/demosound/formant_voice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace formantvoice {
namespace {

constexpr double kPi = 3.141592653589793;

// What the resonators and sources are set to at one moment; the synthesiser glides between them.
struct Shape {
    double f1 = 500, f2 = 1500, f3 = 2700;  // the vocal tract's first resonances (Hz)
    double voice = 0;                       // the glottal pulses' amplitude
    double aspiration = 0;                  // breath noise through the vocal tract
    double frication = 0;                   // noise through its own resonator
    // Centre and bandwidth (Hz) of the band-pass the frication noise goes through.
    double fricationHz = 4000, fricationWidth = 1500;
};

// The shape reached at time t; Speak interpolates linearly from one key to the next.
struct Key {
    double t;  // seconds
    Shape shape;
};

// The vowels' resonances for an adult woman's voice (F1, F2, F3), the speaker scales them.
struct Vowel {
    char name;
    double f1, f2, f3, loudness;
};
// Speak multiplies F1 to F3 by the speaker's formantScale. Loudness scales the voice amplitude in
// VowelShape.
constexpr Vowel kVowels[] = {
    {'a', 820, 1280, 2800, 1.0},  {'i', 310, 2500, 3250, 0.8}, {'u', 340, 1450, 2600, 0.8},
    {'e', 480, 2100, 2850, 0.95}, {'o', 470, 840, 2800, 0.95},
};

// Any character not in the table falls back to the first entry, a.
const Vowel& VowelOf(char c) {
    for (const Vowel& v : kVowels)
        if (v.name == c) return v;
    return kVowels[0];
}

bool IsVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

// One unit of the utterance: a syllable (consonant and vowel), the moraic n, the held stop of a
// doubled consonant, or a pause.
struct Unit {
    // kHold is a silent gap before a doubled consonant; kPause carries its length in `pause`.
    enum Kind { kMora, kNasal, kHold, kPause } kind = kMora;
    std::string consonant;  // "" for a bare vowel
    char vowel = 0;
    double pause = 0;       // seconds, for a pause
    char phraseEnd = 0;     // on the last syllable of a phrase: '.', '!', '?' or ','
    bool devoiced = false;  // i or u whispered between voiceless sounds
};

// The empty consonant of a bare vowel is not listed, so bare vowels are never whispered.
bool Voiceless(const std::string& c) {
    static const char* const kVoiceless[] = {"k", "s", "sh", "t",  "ch", "ts",
                                             "h", "f", "p",  "ky", "hy", "py"};
    for (const char* v : kVoiceless)
        if (c == v) return true;
    return false;
}

// Only ASCII A to Z is lowercased. Non-ASCII bytes are left as they are and then skipped as
// characters outside a to z.
std::vector<Unit> Parse(const std::string& text) {
    std::string s;
    for (char c : text) s += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::vector<Unit> units;
    // Marks the last syllable or n before any pause and adds a pause, or lengthens the pause
    // already at the end. Example: in "kazamimachi! ...", '!' marks chi and adds 0.3 s. The "..."
    // then finds that pause first, so chi keeps '!' and the pause becomes max(0.3, 0.35) = 0.35 s.
    const auto endPhrase = [&](char mark, double pause) {
        for (auto it = units.rbegin(); it != units.rend(); ++it) {
            if (it->kind == Unit::kPause) break;
            if (it->kind == Unit::kMora || it->kind == Unit::kNasal) {
                if (it->phraseEnd == 0 || it->phraseEnd == ',') it->phraseEnd = mark;
                break;
            }
        }
        if (!units.empty() && units.back().kind == Unit::kPause) {
            units.back().pause = std::max(units.back().pause, pause);
        } else {
            Unit p;
            p.kind = Unit::kPause;
            p.pause = pause;
            units.push_back(p);
        }
    };
    static const char* const kClusters[] = {"sh", "ch", "ts", "ky", "gy", "ny", "hy", "by", "py", "my", "ry"};
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ',') {
            endPhrase(',', 0.16);
            ++i;
            continue;
        }
        // Checked before the single '.', so an ellipsis gives a comma-like end (no drop in phrase
        // level) with a longer pause, instead of a full stop.
        if (c == '.' && s.compare(i, 3, "...") == 0) {
            endPhrase(',', 0.35);
            i += 3;
            continue;
        }
        if (c == '.' || c == '!' || c == '?') {
            endPhrase(c, 0.3);
            ++i;
            continue;
        }
        if (c < 'a' || c > 'z') {
            ++i;
            continue;
        }
        if (IsVowel(c)) {
            Unit u;
            u.vowel = c;
            // "ou" is a long o.
            if (c == 'u' && !units.empty() && units.back().kind == Unit::kMora && units.back().vowel == 'o' &&
                i > 0 && s[i - 1] == 'o')
                u.vowel = 'o';
            units.push_back(u);
            ++i;
            continue;
        }
        const char next = i + 1 < s.size() ? s[i + 1] : 0;
        // An n followed by a consonant, an apostrophe or nothing is moraic. In "konnichiwa" the
        // first n (followed by n) is a nasal and the second becomes the syllable ni. "n'" consumes
        // the apostrophe.
        if (c == 'n' && !IsVowel(next) && next != 'y') {
            Unit u;
            u.kind = Unit::kNasal;
            units.push_back(u);
            i += next == '\'' ? 2 : 1;
            continue;
        }
        // Only the first letter is consumed, so "chotto" gives cho, a hold, then to, and "tch"
        // gives a hold before chi. Doubled n is excluded because the moraic n branch above already
        // took it.
        if ((c == next && c != 'n') || (c == 't' && next == 'c')) {
            Unit u;
            u.kind = Unit::kHold;
            units.push_back(u);
            ++i;
            continue;
        }
        std::string consonant(1, c);
        // The two-letter clusters do not share a prefix, so at most one of them matches. "shi"
        // gives sh, "tsu" gives ts.
        for (const char* cluster : kClusters)
            if (s.compare(i, 2, cluster) == 0) consonant = cluster;
        i += consonant.size();
        // A consonant with no vowel after it, such as one at the end of the text, adds no unit.
        if (i < s.size() && IsVowel(s[i])) {
            Unit u;
            u.consonant = consonant == "w" && s[i] == 'o' ? "" : consonant;  // "wo" is said o
            u.vowel = s[i++];
            units.push_back(u);
        }
    }
    // i and u fall silent between voiceless sounds, and after s at a phrase's end (desu, masu).
    for (size_t k = 0; k < units.size(); ++k) {
        Unit& u = units[k];
        if (u.kind != Unit::kMora || (u.vowel != 'i' && u.vowel != 'u') || !Voiceless(u.consonant)) continue;
        const Unit* after = k + 1 < units.size() ? &units[k + 1] : nullptr;
        const bool beforeVoiceless = after && after->kind == Unit::kMora && Voiceless(after->consonant);
        const bool finalSu = u.consonant == "s" && u.vowel == 'u' && u.phraseEnd != 0 && u.phraseEnd != '?';
        u.devoiced = (beforeVoiceless && u.phraseEnd == 0) || finalSu;
    }
    return units;
}

// Builds the glide of shapes (and the melody) for the units.
class Score {
public:
    // The score opens with 60 ms of the default Shape, whose voice and noise levels are zero.
    Score(const Speaker& speaker) : speaker_(speaker) { Step(0.06, Shape{}); }

    // Each non-pause unit gets one pitch point at its midpoint. Holds get no point, and a '?' adds
    // a second point at the unit's end.
    void Say(const std::vector<Unit>& units) {
        // The melody: each phrase starts low, rises on its second syllable and falls to its end;
        // a question rises on its last syllable, and each phrase starts a little lower than the one
        // before.
        double phraseLevel = 1.0;
        size_t phraseStart = 0;
        for (size_t k = 0; k < units.size(); ++k) {
            const Unit& u = units[k];
            if (u.kind == Unit::kPause) {
                Step(u.pause, Silent());
                phraseStart = k + 1;
                continue;
            }
            size_t length = 0, index = 0;
            // The position and count inside the current phrase leave out holds. They are counted
            // again for every unit.
            for (size_t j = phraseStart; j < units.size() && units[j].kind != Unit::kPause; ++j) {
                if (units[j].kind == Unit::kHold) continue;
                if (j < k) ++index;
                ++length;
            }
            const double shape =
                index == 0 ? 0.93 : 1.08 - 0.2 * double(index) / double(std::max<size_t>(length - 1, 1));
            const Unit* next = k + 1 < units.size() ? &units[k + 1] : nullptr;
            const double start = t_;
            if (u.kind == Unit::kHold) {
                Step(speaker_.moraSeconds * 0.75, Silent());
                continue;
            }
            if (u.kind == Unit::kNasal) {
                Nasal(next);
            } else {
                Mora(u);
            }
            const double mid = (start + t_) / 2;
            double pitch = speaker_.pitch * phraseLevel * shape;
            if (u.phraseEnd == '!') pitch *= 1.06;
            pitch_.push_back({mid, pitch});
            // The question rise is taken from the phrase level alone, so it ignores the fall in
            // `shape`.
            if (u.phraseEnd == '?') pitch_.push_back({t_, speaker_.pitch * phraseLevel * 1.35});
            // Commas keep the level. Each '.', '!' or '?' lowers the following phrases by 4%.
            if (u.phraseEnd != 0 && u.phraseEnd != ',') phraseLevel *= 0.96;
        }
        Step(0.08, Silent());
    }

    const std::vector<Key>& keys() const { return keys_; }
    const std::vector<std::pair<double, double>>& pitch() const { return pitch_; }
    double length() const { return t_; }

private:
    // Keeps the last resonances, so the formants do not move during a silence and the next sound
    // glides on from where the voice stopped.
    Shape Silent() const {
        Shape s = last_;
        s.voice = s.aspiration = s.frication = 0;
        return s;
    }
    // Returns unscaled frequencies with no noise. The speaker's scale is applied later, in Speak.
    Shape VowelShape(char vowel, double voice) const {
        const Vowel& v = VowelOf(vowel);
        Shape s;
        s.f1 = v.f1;
        s.f2 = v.f2;
        s.f3 = v.f3;
        s.voice = voice * v.loudness;
        return s;
    }
    // Jumps to `shape` now and holds it for `seconds`.
    void Step(double seconds, const Shape& shape) {
        // Both keys have the same shape, so the shape is held. The 0.1 ms offset after the
        // previous key makes the renderer change almost at once instead of gliding over the
        // previous stretch.
        keys_.push_back({t_ + 1e-4, shape});
        t_ += seconds;
        keys_.push_back({t_, shape});
        last_ = shape;
    }
    // Glides from the last shape to `shape` over `seconds`.
    void Glide(double seconds, const Shape& shape) {
        // Only one key is written, at the end, so the renderer interpolates from the previous key
        // to this one.
        t_ += seconds;
        keys_.push_back({t_, shape});
        last_ = shape;
    }

    // The second resonance where the consonant is made, towards which the vowel's bends.
    static double Locus(const std::string& c, const Shape& vowel) {
        // The onset's F2 starts 45% of the way from this value towards the vowel's F2. Example:
        // for "pi" the value is 900, so 900 + 0.45*(2500 - 900) = 1620 Hz.
        if (c.empty()) return vowel.f2;
        if (c.size() == 2 && c[1] == 'y') return 2300;
        if (c == "sh" || c == "ch" || c == "j") return 2200;
        switch (c[0]) {
            case 'p':
            case 'b':
            case 'm':
            case 'f':
                return 900;
            case 'k':
            case 'g':
                // Before front vowels (F2 above 1800, that is i and e) a k or g is made further
                // forward.
                return vowel.f2 > 1800 ? 2300 : 1350;
            case 'w':
                return 750;
            default:
                return 1750;
        }
    }

    // The mora's time runs as follows: the consonant, then a 12 ms glide to the onset with
    // weakened voice and 40 ms into the vowel, then the vowel held for the rest. The vowel time is
    // at least 60 ms and 35% longer at a phrase's end. Example: Aoi's "ka" has a consonant lasting
    // 0.055 + 0.009 + 0.022 = 0.086 s. That gives a vowel time of max(0.036, 0.06) = 0.06 s and a
    // rest of 0.008 s, raised to 0.01 s, so the mora takes about 0.148 s.
    void Mora(const Unit& u) {
        const double m = speaker_.moraSeconds;
        const bool final = u.phraseEnd != 0;
        Shape vowel = VowelShape(u.vowel, 1.0);
        const std::string& c = u.consonant;
        Shape onset = vowel;
        onset.f2 = Locus(c, vowel) + 0.45 * (vowel.f2 - Locus(c, vowel));
        onset.f1 = std::min(vowel.f1, 300.0);
        onset.f3 = vowel.f3 * 0.9 + 0.1 * 2500;
        const double before = t_;
        Consonant(c, onset, vowel);
        const double consonantTime = t_ - before;
        double vowelTime = std::max(m - consonantTime, 0.06) * (final ? 1.35 : 1.0);
        // A whispered vowel skips the voiced onset: a 20 ms glide to breath noise with the vowel's
        // resonances, held for 45% of the vowel time.
        if (u.devoiced) {
            Shape whisper = vowel;
            whisper.voice = 0;
            whisper.aspiration = 0.35;
            Glide(0.02, whisper);
            Step(vowelTime * 0.45, whisper);
            return;
        }
        if (c.empty()) {
            Glide(std::min(0.05, vowelTime * 0.5), vowel);
        } else {
            Shape into = onset;
            // After h or a voiceless consonant the voice comes in at 30% of the vowel's level,
            // otherwise at 70%.
            into.voice = vowel.voice * (c == "h" || Voiceless(c) ? 0.3 : 0.7);
            into.frication = 0;
            into.aspiration = 0;
            Glide(0.012, into);
            Glide(0.04, vowel);
        }
        // 0.052 is the 12 ms plus 40 ms already spent gliding in after a consonant.
        const double rest = vowelTime - (c.empty() ? std::min(0.05, vowelTime * 0.5) : 0.052);
        if (final) {
            // The last 70 ms of a phrase-final vowel fade the voice to zero, leaving only a trace
            // of breath.
            Glide(std::max(rest - 0.07, 0.01), vowel);
            Shape fade = vowel;
            fade.voice = 0;
            fade.aspiration = 0.05;
            Glide(0.07, fade);
        } else {
            Glide(std::max(rest, 0.01), vowel);
        }
    }

    void Consonant(const std::string& c, const Shape& onset, const Shape& vowel) {
        if (c.empty()) return;
        const char first = c[0];
        const bool voiced = !Voiceless(c);
        Shape s = onset;
        // Each consonant starts from the onset resonances with the voice switched off. The
        // branches below add their own voicing.
        s.voice = 0;
        // The stops: a closure (a low hum when voiced), a burst, breath before a voiceless vowel.
        if (first == 'p' || first == 't' || first == 'k' || first == 'b' || first == 'd' || first == 'g') {
            Shape closure = s;
            closure.f1 = 200;
            closure.voice = voiced ? 0.22 : 0;
            Step(voiced ? 0.04 : 0.055, closure);
            Shape burst = s;
            burst.frication = voiced ? 0.3 : 0.55;
            burst.fricationHz = first == 'p' || first == 'b'   ? 1100
                                : first == 't' || first == 'd' ? 4200
                                                               : onset.f2 + 200;
            burst.fricationWidth = first == 't' || first == 'd' ? 2500 : 1200;
            burst.voice = voiced ? 0.3 : 0;
            Step(voiced ? 0.006 : 0.009, burst);
            if (!voiced) {
                Shape breath = s;
                breath.aspiration = 0.4;
                Step(c.size() == 2 ? 0.03 : 0.022, breath);
            }
            if (c.size() == 2) {  // ky, gy, py, by: a glide from i
                Shape y = VowelShape('i', voiced ? 0.7 : 0.5);
                Glide(0.02, y);
                Step(0.02, y);
            }
            return;
        }
        // s and z are centred at 5400 Hz and sh, ch and j at 3100 Hz. ch and j get a short closure
        // before the noise. z and j also carry voice, since they are not in the voiceless list.
        if (c == "s" || c == "z" || c == "sh" || c == "j" || c == "ts" || c == "ch") {
            const bool hiss = c == "s" || c == "z" || c == "ts";
            if (c == "ts" || c == "ch" || c == "j") {
                Shape closure = s;
                closure.voice = c == "j" ? 0.2 : 0;
                Step(c == "j" ? 0.02 : 0.035, closure);
            }
            Shape noise = s;
            noise.frication = voiced ? 0.32 : 0.5;
            noise.fricationHz = hiss ? 5400 : 3100;
            noise.fricationWidth = hiss ? 1400 : 1300;
            noise.voice = voiced ? 0.3 : 0;
            noise.f1 = 280;
            Step(c == "s" || c == "sh" ? 0.09 : c == "z" ? 0.06 : 0.055, noise);
            return;
        }
        if (first == 'h' || first == 'f') {
            // h is breath through the following vowel's own resonances. hy uses those of i. f adds
            // a broad noise band.
            Shape breath = c == "hy" ? VowelShape('i', 0) : vowel;
            breath.voice = 0;
            breath.aspiration = 0.55;
            if (first == 'f') {
                breath.aspiration = 0.3;
                breath.frication = 0.22;
                breath.fricationHz = 1600;
                breath.fricationWidth = 3000;
            }
            Step(first == 'f' ? 0.06 : 0.05, breath);
            return;
        }
        if (first == 'm' || first == 'n') {
            // A 55 ms voiced murmur. Its F2 is 1100 for m, 2200 for ny and 1650 for other n,
            // followed by a glide from i for my and ny.
            Shape nasal = s;
            nasal.f1 = 260;
            nasal.f2 = first == 'm' ? 1100 : c == "ny" ? 2200 : 1650;
            nasal.f3 = 2600;
            nasal.voice = 0.42;
            Step(0.055, nasal);
            if (c.size() == 2) Glide(0.03, VowelShape('i', 0.7));
            return;
        }
        if (first == 'r') {
            // A tap of 26 ms, voiced, with a low F3.
            Shape tap = s;
            tap.f1 = 340;
            tap.f2 = c == "ry" ? 2100 : 1500;
            tap.f3 = 2300;
            tap.voice = 0.55;
            Glide(0.012, tap);
            Step(0.014, tap);
            if (c.size() == 2) Glide(0.025, VowelShape('i', 0.75));
            return;
        }
        if (first == 'y' || first == 'w') {
            // y starts from i. w starts from u with its F2 lowered to 760.
            Shape glide = first == 'y' ? VowelShape('i', 0.75) : VowelShape('u', 0.75);
            if (first == 'w') glide.f2 = 760;
            glide.f1 = 290;
            Glide(0.02, glide);
            Step(0.03, glide);
            return;
        }
        // Any other letter: a short pause.
        Step(0.04, s);
    }

    // The n starts from the previous sound's shape and lasts one mora in all. Its F2 follows the
    // next consonant: 1100 before m, p or b, 1650 before t, d, n, r, s, z, ch, ts or j, and 1300
    // otherwise (before k or g, a vowel or the end).
    void Nasal(const Unit* next) {
        Shape nasal = last_;
        nasal.f1 = 260;
        // The moraic n takes the place of what follows it.
        nasal.f2 = 1300;
        if (next && !next->consonant.empty()) {
            const char c = next->consonant[0];
            if (c == 'm' || c == 'p' || c == 'b') nasal.f2 = 1100;
            if (c == 't' || c == 'd' || c == 'n' || c == 'r' || c == 's' || c == 'z' || c == 'c' || c == 'j')
                nasal.f2 = 1650;
        }
        nasal.f3 = 2600;
        nasal.voice = 0.45;
        nasal.frication = nasal.aspiration = 0;
        Glide(0.03, nasal);
        Step(speaker_.moraSeconds - 0.03, nasal);
    }

    const Speaker& speaker_;
    std::vector<Key> keys_;
    std::vector<std::pair<double, double>> pitch_;
    Shape last_;
    double t_ = 0;
};

// A band-pass of the same poles, unity gain at its middle and none at 0 Hz: the noise of s and sh
// keeps to its band.
class BandPass {
public:
    // r is the pole radius from the bandwidth. The input term (1 - r^2)/2 times (x[n] - x[n-2])
    // puts a zero at 0 Hz and at half the rate.
    double Run(double x, double hz, double width, double rate) {
        const double r = std::exp(-kPi * width / rate);
        const double y =
            (1 - r * r) * 0.5 * (x - x2_) + 2 * r * std::cos(2 * kPi * hz / rate) * y1_ - r * r * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A second-order resonator (unity gain at 0 Hz).
class Resonator {
public:
    // With a = 1 - b - c the gain at 0 Hz is a / (1 - b - c) = 1, so stacking resonators keeps the
    // source's low-frequency level.
    double Run(double x, double hz, double width, double rate) {
        const double r = std::exp(-kPi * width / rate);
        const double b = 2 * r * std::cos(2 * kPi * hz / rate);
        const double c = -r * r;
        const double a = 1 - b - c;
        const double y = a * x + b * y1_ + c * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double y1_ = 0, y2_ = 0;
};

// Linear blend of every field: w = 0 gives a and w = 1 gives b.
Shape Between(const Shape& a, const Shape& b, double w) {
    const auto mix = [w](double x, double y) { return x + (y - x) * w; };
    Shape s;
    s.f1 = mix(a.f1, b.f1);
    s.f2 = mix(a.f2, b.f2);
    s.f3 = mix(a.f3, b.f3);
    s.voice = mix(a.voice, b.voice);
    s.aspiration = mix(a.aspiration, b.aspiration);
    s.frication = mix(a.frication, b.frication);
    s.fricationHz = mix(a.fricationHz, b.fricationHz);
    s.fricationWidth = mix(a.fricationWidth, b.fricationWidth);
    return s;
}

}  // namespace

// Returns an empty vector when the text has no syllable or n, or when the rate is below 8000. The
// length is the score's length times the rate, truncated.
std::vector<float> Speak(const Speaker& speaker, const std::string& romaji, int rate) {
    const std::vector<Unit> units = Parse(romaji);
    bool any = false;
    for (const Unit& u : units) any |= u.kind == Unit::kMora || u.kind == Unit::kNasal;
    if (!any || rate < 8000) return {};
    Score score(speaker);
    score.Say(units);
    const std::vector<Key>& keys = score.keys();
    const auto& pitch = score.pitch();
    const int count = int(score.length() * rate);
    std::vector<double> out(size_t(count), 0.0);
    Resonator formants[5];
    BandPass fricative;
    const double scale = speaker.formantScale;
    // F4 and F5 are fixed, scaled with the speaker and kept below half the rate.
    const double f4 = std::min(3700 * scale, rate * 0.42), f5 = std::min(4700 * scale, rate * 0.46);
    // A fixed seed makes the same text and speaker always give the same samples. The top 24 bits
    // of the generator map to the range -1 to just under 1.
    uint32_t seed = 0x2545F491u;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 23) - 1.0;
    };
    double phase = 0, dc = 0, dcOut = 0, tilt = 0;
    size_t key = 0, tone = 0;
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        while (key + 1 < keys.size() && keys[key + 1].t <= t) ++key;
        Shape s = keys[key].shape;
        if (key + 1 < keys.size() && keys[key + 1].t > keys[key].t)
            s = Between(keys[key].shape, keys[key + 1].shape,
                        std::clamp((t - keys[key].t) / (keys[key + 1].t - keys[key].t), 0.0, 1.0));
        // The melody, with a slow waver and a little unevenness from period to period.
        while (tone + 1 < pitch.size() && pitch[tone + 1].first <= t) ++tone;
        double f0 = speaker.pitch;
        if (!pitch.empty()) {
            f0 = pitch[tone].second;
            // Before the first pitch point the first value holds, and after the last point the
            // last value holds.
            if (t < pitch.front().first)
                f0 = pitch.front().second;
            else if (tone + 1 < pitch.size())
                f0 += (pitch[tone + 1].second - f0) *
                      std::clamp((t - pitch[tone].first) / (pitch[tone + 1].first - pitch[tone].first), 0.0,
                                 1.0);
        }
        // A slow waver: ±1.2% at 4.7 Hz and ±0.6% at 11.3 Hz.
        f0 *= 1 + 0.012 * std::sin(2 * kPi * 4.7 * t) + 0.006 * std::sin(2 * kPi * 11.3 * t);
        phase += f0 / rate;
        if (phase >= 1) phase -= 1;
        // The glottal flow's slope: open for 60% of the period (flow x^2 - x^3), then shut.
        constexpr double kOpen = 0.6;
        double pulse = 0;
        if (phase < kOpen) {
            const double x = phase / kOpen;
            // This is the slope of x^2 - x^3: positive while the glottis opens, negative while it
            // closes, and zero while it is shut.
            pulse = 2 * x - 3 * x * x;
        }
        // A one-pole low-pass that softens the upper harmonics of the pulse.
        tilt = 0.55 * tilt + 0.45 * pulse;
        const double open = phase < kOpen ? 1.0 : 0.4;
        // Breath noise from aspiration, plus the speaker's breathiness in proportion to voicing,
        // weakened to 40% while the glottis is shut.
        const double breath = noise() * (s.aspiration + speaker.breath * s.voice * open);
        double v = s.voice * tilt + breath * 0.6;
        const double widths[5] = {70, 95, 150, 220, 300};
        const double hz[5] = {s.f1 * scale, s.f2 * scale, s.f3 * scale, f4, f5};
        // The resonators run in series, each feeding the next, with frequencies capped at 0.45 of
        // the rate.
        for (int k = 0; k < 5; ++k) v = formants[k].Run(v, std::min(hz[k], rate * 0.45), widths[k], rate);
        // Frication runs in parallel with the resonators, so it keeps its own band.
        const double hiss = fricative.Run(noise() * s.frication, std::min(s.fricationHz * scale, rate * 0.45),
                                          s.fricationWidth, rate);
        double y = v * 0.6 + hiss * 1.2;
        // No steady offset: a gentle high-pass.
        dcOut = y - dc + 0.995 * dcOut;
        dc = y;
        out[size_t(n)] = dcOut;
    }
    // As loud as a voice line should be: the loudest 20 ms at a quarter of full scale, the
    // glottal pulses' peaks above that rounded off.
    double loudest = 0;
    // At 22050 Hz the window is 441 samples, stepped by 220. If the output is shorter than one
    // window, loudest stays 0 and the gain of 0 gives silence.
    const size_t window = size_t(rate / 50);
    for (size_t start = 0; start + window <= out.size(); start += window / 2) {
        double energy = 0;
        for (size_t n = start; n < start + window; ++n) energy += out[n] * out[n];
        loudest = std::max(loudest, std::sqrt(energy / double(window)));
    }
    const double gain = loudest > 0 ? 0.25 / loudest : 0;
    std::vector<float> samples(out.size());
    // tanh(x / 0.9) * 0.9 is close to x for small values and never reaches ±0.9.
    for (size_t n = 0; n < out.size(); ++n) samples[n] = float(0.9 * std::tanh(out[n] * gain / 0.9));
    return samples;
}

}  // namespace formantvoice
