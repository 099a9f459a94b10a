// The real frame loop with the headless mix written to a WAV dump: music cross-fading into another
// track and back, and a voice over it, heard at chosen sample offsets.
#include <cstring>

#include "media/functions/media_functions.h"
#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

// Runs a timeline of sound calls from the interpreter step and notes the clock at each step.
class TimelineEngine : public IScenarioEngine {
public:
    bool Initialize(const std::string&) override { return true; }
    bool IsRunning() const override { return true; }
    bool IsCurrentTokenEmpty() const override { return false; }
    void ScanToken() override {}
    void Step() override {
        stepTicks.push_back(plat::Ticks());
        int frame = frames++;
        CSoundObjects* sounds = MainSounds();
        if (frame == 0) sounds->bgm.Play("bgm\\a.wav", true, 0);
        if (frame == 150) sounds->bgm.Play("bgm\\b.wav", true, 0);
        if (frame == 320) sounds->bgm.Play("bgm\\a.wav", true, 0);
        if (frame == 380) PlayVoiceFile("voice\\a01.wav", 1.0f);
    }
    void ToggleAutoMode() override {}
    bool IsSkipping() override { return false; }

    int frames = 0;
    std::vector<uint32_t> stepTicks;
};

class AudioDump : public SoundTest {
protected:
    void SetUp() override {
        options_.audioDump = dir_ / "mix.wav";
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        WriteLevel("bgm/a.wav", 4000);
        WriteLevel("bgm/b.wav", 6000);
        WriteLevel("voice/a01.wav", 3000, 88200);
    }
};

TEST_F(AudioDump, CrossFadesAndVoiceDuckingAtChosenOffsets) {
    TimelineEngine engine;
    main_->advScript = &engine;
    while (engine.frames < 420) main_->Frame(true);
    main_->advScript = nullptr;
    plat::detail::AudioShutdown();  // completes the dump

    std::string bytes = vgtest::ReadBytes(dir_ / "mix.wav");
    ASSERT_GT(bytes.size(), 44u);
    ASSERT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    uint32_t dataBytes;
    std::memcpy(&dataBytes, bytes.data() + 40, 4);
    ASSERT_EQ(dataBytes, bytes.size() - 44);
    size_t frames = dataBytes / 4;
    auto left = [&](size_t i) {
        int16_t s;
        std::memcpy(&s, bytes.data() + 44 + 4 * i, 2);
        return static_cast<int>(s);
    };
    // The mix is silent up to the first step, where the music starts.
    size_t start = 0;
    while (start < frames && left(start) == 0) ++start;
    ASSERT_LT(start, frames);
    EXPECT_EQ(left(start), 4000);
    // The sample in the middle of game frame k, whose volumes its sound update set.
    auto middleOf = [&](int k) {
        double ms = (engine.stepTicks[k] + engine.stepTicks[k + 1]) / 2.0 - engine.stepTicks[0];
        return start + static_cast<size_t>(ms * 44.1);
    };

    struct Check {
        int frame;
        int a, b, voice;  // platform volumes of music A, music B and the voice
        const char* what;
    } checks[] = {
        {10, 255, 0, 0, "A alone at full level"},
        {160, 231, 23, 0, "11 steps into the cross-fade: A 109/120, B 11/120"},
        {209, 127, 127, 0, "half way"},
        {300, 0, 255, 0, "A silent, B alone"},
        {379, 127, 127, 0, "A back in half way, B half way out"},
        {410, 128, 41, 255, "voice over the music: the music at 2/3 (A 91/120, B 29/120)"},
    };
    for (const Check& c : checks) {
        size_t at = middleOf(c.frame);
        ASSERT_LT(at, frames) << c.what;
        int want = (c.a ? Mixed(4000, c.a) : 0) + (c.b ? Mixed(6000, c.b) : 0) +
                   (c.voice ? Mixed(3000, c.voice) : 0);
        EXPECT_EQ(left(at), want) << c.what << " (frame " << c.frame << ", sample " << at << ")";
    }
}

}  // namespace
}  // namespace soundtest
