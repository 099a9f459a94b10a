// Writes the demo's sounds into a data folder: the music loops of its scenes (Ogg Vorbis: the
// title, the day town, the night, the museum, the hangar, the ending), a chime sound effect (WAV)
// and the spoken lines of Aoi (voice\a_*.ogg) and Minato (voice\m_*.ogg), said by the formant
// synthesiser (Ogg Vorbis).
//
//   vgdemosound <data folder>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/audio_encode.cpp"
#include "tools/democommon/demo_files.h"
#include "tools/demosound/formant_voice.h"

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// A plucked note: a few harmonics under an exponential decay, silent after `length` seconds.
double Pluck(double t, double hz, double length) {
    if (t < 0 || t >= length) return 0;
    double env = std::exp(-4.0 * t / length) * std::min(1.0, t * 200.0);
    return env * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t) +
                  0.1 * std::sin(kTwoPi * 3 * hz * t));
}

// A loop of `seconds` seconds: the notes repeat every `step` seconds over a held bass whose
// frequency makes whole cycles in the loop, so the end joins the start.
std::vector<uint8_t> MusicLoop(const std::vector<double>& notes, double step, double bass, int seconds) {
    return audiotest::EncodeVorbis(1, kRate, seconds * kRate, [&](int frame, int) {
        double t = static_cast<double>(frame) / kRate;
        int index = static_cast<int>(t / step);
        double local = t - index * step;
        double v = 0.35 * Pluck(local, notes[index % notes.size()], step * 1.9);
        if (index > 0) v += 0.2 * Pluck(local + step, notes[(index - 1) % notes.size()], step * 1.9);
        v += 0.12 * std::sin(kTwoPi * bass * t) * (0.8 + 0.2 * std::sin(kTwoPi * t / seconds));
        return static_cast<float>(v);
    });
}

std::vector<uint8_t> Chime() {
    std::vector<int> samples;
    for (int i = 0; i < kRate / 2; ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = std::exp(-7.0 * t) *
                   (0.5 * std::sin(kTwoPi * 1320 * t) + 0.25 * std::sin(kTwoPi * 3300 * t)) *
                   std::min(1.0, t * 500.0);
        samples.push_back(static_cast<int>(std::lround(v * 30000)));
    }
    return audiotest::MakeWav(1, kRate, 16, samples);
}

// A line said by one of the two girls: Aoi high and bright, Minato lower, a little breathier and
// quicker.
std::vector<uint8_t> Voice(char who, const std::string& romaji) {
    formantvoice::Speaker speaker;
    if (who == 'm') {
        speaker.pitch = 212;
        speaker.formantScale = 1.05;
        speaker.breath = 0.1;
        speaker.moraSeconds = 0.115;
    } else {
        speaker.pitch = 258;
        speaker.formantScale = 1.14;
        speaker.breath = 0.05;
        speaker.moraSeconds = 0.122;
    }
    const std::vector<float> samples = formantvoice::Speak(speaker, romaji, kRate);
    if (samples.empty()) return {};
    return audiotest::EncodeVorbis(1, kRate, static_cast<int>(samples.size()),
                                   [&](int frame, int) { return samples[static_cast<size_t>(frame)]; });
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    const bool ok = !bytes.empty() && vgdemo::Save(path, bytes);
    if (!ok) std::fprintf(stderr, "vgdemosound: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemosound <data folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    // The music loops: their notes, one every `step` seconds, over a held bass.
    struct Loop {
        const char* file;
        std::vector<double> notes;
        double step, bass;
    };
    const Loop loops[] = {
        {"demo_day.ogg", {261.625, 329.625, 392.0, 523.25}, 0.25, 65.375},
        {"demo_night.ogg", {220.0, 261.625, 329.625, 440.0}, 0.5, 55.0},
        {"demo_title.ogg", {196.0, 246.94, 293.66, 392.0, 293.66, 246.94, 220.0, 246.94}, 0.5, 49.0},
        {"demo_museum.ogg", {220.0, 261.625, 329.625, 293.66, 246.94, 261.625, 196.0, 220.0}, 0.5, 55.0},
        {"demo_hangar.ogg", {293.66, 369.99, 440.0, 587.33, 440.0, 369.99, 329.63, 369.99}, 0.2, 73.5},
        {"demo_ending.ogg", {261.625, 349.23, 440.0, 523.25, 392.0, 329.63, 349.23, 392.0}, 0.5, 43.75},
    };
    bool ok = true;
    for (const Loop& loop : loops)
        ok = Write(dir + "/bgm/" + loop.file, MusicLoop(loop.notes, loop.step, loop.bass, 8)) && ok;
    ok = Write(dir + "/se/chime.wav", Chime()) && ok;
    // The voiced lines, as the scenario writes them (tools/demo/scenario) and as they are said.
    const struct {
        const char* file;
        const char* romaji;
    } lines[] = {
        // こんにちは、風見町！……なんて、だれも聞いてないか。(day1.txt)
        {"a_hello", "konnichiwa, kazamimachi! ... nante, daremo kiitenaika."},
        // こんにちは！ここは風見町の広場です。(story.txt)
        {"a_plaza", "konnichiwa! koko wa kazamimachi no hiroba desu."},
        // The harbour's evening (backlog.txt).
        {"a_lighthouse", "minato no toudai ni, akari ga tomotta yo. kyou wa zuibun aruita ne."},
        {"a_whistle", "fune no kiteki ga kikoeru. yuugata no saigo no bin kana."},
        {"a_seagull", "shio no kaori ga suru. kamome ga hikuku tonde iru ne."},
        {"a_umbrella", "sou nanda. sore jaa, kasa wo motte dekakeyou."},
        // あれは空港跡の練習機だよ。見上げる人、久しぶりに見た。(day1.txt)
        {"m_plane", "are wa kuukouato no renshuuki da yo. miageru hito, hisashiburi ni mita."},
        // 見て、アオイ。エンジン、ちゃんと回ったよ！(week.txt, the sixth day)
        {"m_engine", "mite, aoi. enjin, chanto mawatta yo!"},
    };
    for (const auto& line : lines)
        ok = Write(dir + "/voice/" + line.file + ".ogg", Voice(line.file[0], line.romaji)) && ok;
    return ok ? 0 : 1;
}
