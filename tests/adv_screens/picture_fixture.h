// The screens that show pictures and play sounds of their own (the choice menu, the medal popup):
// the screens fixture plus generated pictures, short WAV sounds and the scripted input to drive
// them through the frame loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "media/sound/sound.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/adv_screens/screens_fixture.h"
#include "tests/support/audio_encode.h"

namespace vgtest {

// Whether the sound was started since the last call (it is stopped again).
inline bool HeardAndStopped(CSound& s) {
    const bool playing = s.handle != -1 && plat::SoundIsPlaying(s.handle) == 1;
    if (s.handle != -1) plat::SoundStop(s.handle);
    return playing;
}

// Lets go of every key, mouse button and pad input the screen tests press.
inline void ReleaseScriptedInput() {
    for (int k : {plat::key::Up, plat::key::Down, plat::key::Left, plat::key::Right, plat::key::Z, plat::key::X})
        plat::test::SetKey(k, false);
    plat::test::SetMouse(0, 0, 0);
    plat::test::SetPadDirections(0);
    plat::test::SetPadButton(1, false);
}

class PictureScreensTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ReleaseInput();
    }
    void TearDown() override {
        ReleaseInput();
        ScreensTest::TearDown();
    }

    // A picture of the data folder whose pixel (x, y) is colour(x, y) (0xAARRGGBB).
    void Picture(const std::string& name, int w, int ht, const std::function<uint32_t(int, int)>& colour) {
        std::vector<uint32_t> px(size_t(w * ht));
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = colour(x, y);
        // A first byte written makes the folders; the picture then replaces it.
        h.WriteDataFile(name, "-");
        ASSERT_TRUE(WritePngFile(plat::ToDiskPath(g_DataFolder + name), px, w, ht));
    }
    void Solid(const std::string& name, int w, int ht, uint32_t colour) {
        Picture(name, w, ht, [colour](int, int) { return colour; });
    }
    // A quiet tone, a quarter of a second unless told.
    void Wav(const std::string& name, double seconds = 0.25) {
        auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(size_t(44100 * seconds), 1000));
        h.WriteDataFile(name, std::string(wav.begin(), wav.end()));
    }
    static bool Heard(CSound& s) { return HeardAndStopped(s); }
    static void ReleaseInput() { ReleaseScriptedInput(); }
    // The game's screen cleared to a colour, ready for one screen to draw alone.
    void ClearScreen(uint32_t rgb) {
        plat::SetRenderTarget(h.main().mainSurface);
        plat::SetClearColor(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255);
        plat::ClearTarget();
        plat::SetTint(255, 255, 255);
        g_BlendMode = -1;
    }
};

}  // namespace vgtest
