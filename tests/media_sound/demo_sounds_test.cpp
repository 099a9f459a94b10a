// The demo's own sounds play through the sound objects: music loops cross-fading, the chime and
// the voice of character "a", which lowers the music while it speaks. The voices are speech: the
// length of their lines, a girl's pitch, syllables parted by stops and pauses, and vowels that
// change.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/audio/pcm.h"
#include "tests/support/test_support.h"

#include "media/functions/media_functions.h"
#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

class DemoSounds : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        g_DataFolder = std::string(VG_SOURCE_DIR) + "/demo/data\\";
    }
    // The loudest left sample of the next `frames` frames.
    static int Peak(int frames) {
        auto mix = Pull(frames);
        int peak = 0;
        for (size_t i = 0; i < mix.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(mix[i])));
        return peak;
    }
};

TEST_F(DemoSounds, MusicEffectAndVoicePlay) {
    CBGM& bgm = S().bgm;
    bgm.Play("bgm\\demo_day.ogg", true, 0);
    ASSERT_TRUE(bgm.IsPlaying());
    EXPECT_GT(Peak(44100), 3000);
    // Past its end it loops.
    Pull(8 * 44100);
    EXPECT_TRUE(bgm.IsPlaying());

    for (int i = 0; i < 130; ++i) UpdateAllSounds();
    bgm.Play("bgm\\demo_night.ogg", true, 0);
    for (int i = 0; i < 120; ++i) UpdateAllSounds();
    EXPECT_TRUE(bgm.IsPlaying());
    int music = Peak(44100);
    EXPECT_GT(music, 3000);

    PlaySeFile(false, "se\\chime.wav");
    ASSERT_EQ(S().se.loaded, 1);
    EXPECT_GT(Peak(2205), music);

    PlayVoiceFile("voice\\a_hello.ogg", 1.0f);
    EXPECT_TRUE(S().voice.IsPlaying());
    EXPECT_EQ(S().voice.voiceLetter, "A");
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(bgm.Current().handle), 169);  // two thirds under the voice
    Pull(6 * 44100);
    EXPECT_FALSE(S().voice.IsPlaying());
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(bgm.Current().handle), 255);
}

// What a stretch of a voice file shows: loudness every 10 ms, and for the loud stretches the pitch
// (by autocorrelation) and the share of energy above 1 kHz (which follows the vowel: low for o and
// u, high for i and e, higher still for s and sh).
struct VoiceMeasure {
    double seconds = 0;
    double pitch = 0;             // the median over the loud stretches, Hz
    double quietShare = 0;        // of the 10 ms frames between the first and last loud one
    double brightnessSpread = 0;  // the standard deviation of the share above 1 kHz
};

VoiceMeasure MeasureVoice(const std::string& file) {
    VoiceMeasure m;
    const std::string bytes = vgtest::ReadBytes(file);
    auto pcm = plat::audio::DecodeVorbis(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!pcm.ok() || pcm.value.channels != 1) {
        ADD_FAILURE() << file << ": not a mono Ogg Vorbis file";
        return m;
    }
    const std::vector<int16_t>& x = pcm.value.samples;
    const int rate = pcm.value.rate;
    m.seconds = double(x.size()) / rate;
    const size_t frame = size_t(rate / 100);
    std::vector<double> rms;
    for (size_t at = 0; at + frame <= x.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i) e += double(x[i]) * x[i];
        rms.push_back(std::sqrt(e / double(frame)));
    }
    const double loudest = rms.empty() ? 0 : *std::max_element(rms.begin(), rms.end());
    std::vector<double> pitches, brightness;
    size_t first = rms.size(), last = 0, quiet = 0;
    for (size_t k = 0; k < rms.size(); ++k) {
        if (rms[k] < 0.3 * loudest) continue;
        first = std::min(first, k);
        last = k;
        // 40 ms from this frame: the lag of the best autocorrelation from 2.5 to 8 ms.
        const size_t at = k * frame, n = size_t(rate / 25);
        if (at + n + size_t(rate / 125) > x.size()) continue;
        double best = 0;
        int bestLag = 0;
        for (int lag = rate / 400; lag <= rate / 125; ++lag) {
            double c = 0;
            for (size_t i = at; i < at + n; ++i) c += double(x[i]) * x[i + size_t(lag)];
            if (c > best) best = c, bestLag = lag;
        }
        if (bestLag > 0) pitches.push_back(double(rate) / bestLag);
        // The first difference's energy against the signal's: about (2 sin(pi f / rate))^2,
        // growing with frequency.
        double e = 0, d = 0;
        for (size_t i = at + 1; i < at + frame; ++i) {
            e += double(x[i]) * x[i];
            d += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        if (e > 0) brightness.push_back(d / e);
    }
    for (size_t k = first; k <= last && k < rms.size(); ++k) quiet += rms[k] < 0.1 * loudest;
    if (last > first) m.quietShare = double(quiet) / double(last - first + 1);
    if (!pitches.empty()) {
        std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
        m.pitch = pitches[pitches.size() / 2];
    }
    double mean = 0, var = 0;
    for (double b : brightness) mean += b / double(brightness.size());
    for (double b : brightness) var += (b - mean) * (b - mean) / double(brightness.size());
    m.brightnessSpread = mean > 0 ? std::sqrt(var) / mean : 0;
    return m;
}

// Every voice of the demo says its whole line (about a tenth of a second or more a syllable), in
// its speaker's pitch (Aoi higher than Minato, both a girl's), with the gaps of stops and pauses
// between its syllables and a brightness that moves with the vowels: no steady tone.
TEST(DemoVoices, SayTheirLinesInTheirSpeakersVoices) {
    const struct {
        const char* file;
        int syllables;
    } voices[] = {
        {"a_hello", 22},   {"a_plaza", 18},    {"a_lighthouse", 29}, {"a_whistle", 24},
        {"a_seagull", 23}, {"a_umbrella", 19}, {"m_plane", 31},      {"m_engine", 15},
    };
    double aoi = 1e9, minato = 0;
    for (const auto& v : voices) {
        SCOPED_TRACE(v.file);
        const VoiceMeasure m =
            MeasureVoice(std::string(VG_SOURCE_DIR) + "/demo/data/voice/" + v.file + ".ogg");
        EXPECT_GT(m.seconds, 0.09 * v.syllables);
        EXPECT_LT(m.seconds, 0.25 * v.syllables);
        EXPECT_GT(m.pitch, 170);
        EXPECT_LT(m.pitch, 330);
        EXPECT_GT(m.quietShare, 0.1);
        EXPECT_GT(m.brightnessSpread, 0.3);
        if (v.file[0] == 'a') aoi = std::min(aoi, m.pitch);
        if (v.file[0] == 'm') minato = std::max(minato, m.pitch);
    }
    EXPECT_GT(aoi, minato + 20);
}

}  // namespace
}  // namespace soundtest
