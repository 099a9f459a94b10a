// A headless application with generated button pictures and sounds, driven frame by frame through
// the real frame loop with scripted keys, pad and mouse.
#pragma once

#include <string>
#include <vector>

#include "media/button/button_ctrl.h"
#include "media/sound/sound.h"
#include "platform/input/input.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/audio_encode.h"

namespace buttontest {

// Solid pictures, named after their colour and size.
constexpr uint32_t kRed = 0xFFC03030u, kGreen = 0xFF30C030u, kBlue = 0xFF3030C0u, kWhite = 0xFFFFFFFFu;

class ButtonTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        if (HasFatalFailure()) return;
        Solid("b\\red.png", 100, 40, kRed);
        Solid("b\\green.png", 100, 40, kGreen);
        Solid("b\\blue.png", 100, 40, kBlue);
        Solid("b\\knob.png", 10, 40, kWhite);
        Solid("b\\vknob.png", 20, 10, kWhite);
        Solid("b\\vtrack.png", 20, 100, kBlue);
        Solid("b\\vfill.png", 20, 100, kGreen);
        for (const char* name : {"cursor", "decide", "close"}) {
            auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(44100, 1000));
            vgtest::WriteBytes(DataDiskPath(std::string("se\\") + name + ".wav"),
                               std::string(wav.begin(), wav.end()));
        }
        ASSERT_TRUE(cursor.Load("se\\cursor.wav"));
        ASSERT_TRUE(decide.Load("se\\decide.wav"));
        ASSERT_TRUE(close.Load("se\\close.wav"));
        ReleaseInput();
    }

    void TearDown() override {
        ReleaseInput();
        MediaTest::TearDown();
    }

    void Solid(const std::string& name, int w, int h, uint32_t colour) {
        WritePicture(name, w, h, [colour](int, int) { return colour; });
    }

    static void ReleaseInput() {
        for (int k :
             {plat::key::Up, plat::key::Down, plat::key::Left, plat::key::Right, plat::key::Z, plat::key::P})
            plat::test::SetKey(k, false);
        plat::test::SetPadDirections(0);
        plat::test::SetPadButton(1, false);
    }

    // A group with the three sounds.
    CSpriteButtonCtrl* NewGroup() {
        auto* g = new CSpriteButtonCtrl(false);
        g->SetCursorSound(&cursor);
        g->SetDecideSound(&decide);
        g->SetCloseSound(&close);
        return g;
    }

    // One full frame of the game loop.
    void Frame() { main_->Frame(true); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A key held for one frame, then let go for one frame.
    void Tap(int key) {
        plat::test::SetKey(key, true);
        Frame();
        plat::test::SetKey(key, false);
        Frame();
    }
    void Mouse(int x, int y, int buttons = 0) { plat::test::SetMouse(x, y, buttons); }

    // Whether the sound was started since the last call (it is stopped again).
    static bool Heard(CSound& s) {
        const bool playing = plat::SoundIsPlaying(s.handle) == 1;
        plat::SoundStop(s.handle);
        return playing;
    }
    void Silence() {
        Heard(cursor);
        Heard(decide);
        Heard(close);
    }

    CSystemSound cursor, decide, close;
};

}  // namespace buttontest
