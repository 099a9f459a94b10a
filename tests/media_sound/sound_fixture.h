// A headless application object with the media layer joined in, a data folder in a temporary
// folder, and generated test sounds: mono 16-bit WAV files holding one constant sample value, so
// that the mix of a sound at full volume and centre pan is that value exactly.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/folders.h"
#include "media/media_objects.h"
#include "tests/core_app/app_fixture.h"
#include "tests/support/audio_encode.h"

namespace soundtest {

class SoundTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        if (HasFatalFailure()) return;
        g_DataFolder = dir_.path() + "/data\\";
        sounds_ = MainSounds();
        ASSERT_NE(sounds_, nullptr);
    }
    void TearDown() override {
        apptest::AppTest::TearDown();
        g_DataFolder.clear();
    }

    // data/<name> ('/' separators) holding `frames` frames of the constant `level`.
    void WriteLevel(const std::string& name, int level, int frames = 44100) {
        auto bytes = audiotest::MakeWav(1, 44100, 16, std::vector<int>(static_cast<size_t>(frames), level));
        vgtest::WriteBytes(dir_ / ("data/" + name), std::string(bytes.begin(), bytes.end()));
    }
    // The next `frames` stereo frames of the mix.
    static std::vector<int16_t> Pull(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        plat::AudioPull(out.data(), frames);
        return out;
    }
    // The left sample of one pulled frame.
    static int PullLeft() { return Pull(1)[0]; }

    CSoundObjects& S() { return *sounds_; }
    CGlobalConfig& Config() { return *config_; }

    CSoundObjects* sounds_ = nullptr;
};

// The mixed value of a constant sample at a platform volume and pan on one channel, from the
// mixer's stated law (amplitude sqrt(v / 255), the far side of a pan sqrt(1 - |p| / 255), Q15).
inline int Mixed(int level, int volume, int pan = 0, int channel = 0) {
    double amp = volume / 255.0;
    if ((channel == 0 && pan > 0) || (channel == 1 && pan < 0)) amp *= 1.0 - std::abs(pan) / 255.0;
    int32_t gain = static_cast<int32_t>(std::lround(std::sqrt(amp) * 32768.0));
    return (level * gain) >> 15;
}

}  // namespace soundtest
