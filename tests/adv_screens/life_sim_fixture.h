// The life-simulation screens (item shop, weekly schedule) on a headless game of the size their
// layouts are made for (1280 x 720): solid-colour pictures and short sounds made here, the mouse
// and keys driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/input/input.h"
#include "platform/plat_test.h"

#include "tests/adv_screens/picture_fixture.h"
#include "tests/support/adv_harness.h"

namespace vgtest {

class LifeSimTest : public ::testing::Test {
protected:
    LifeSimTest() : h(1280, 720) {}
    void SetUp() override { ReleaseInput(); }
    void TearDown() override { ReleaseInput(); }

    void Solid(const std::string& name, int w, int ht, uint32_t argb) {
        h.WriteDataFile(name, "-");
        ASSERT_TRUE(WritePngFile(plat::ToDiskPath(g_DataFolder + name), std::vector<uint32_t>(size_t(w * ht), argb),
                                 w, ht));
    }
    void Wav(const std::string& name) {
        auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(size_t(44100 / 4), 1000));
        h.WriteDataFile(name, std::string(wav.begin(), wav.end()));
    }
    static bool Heard(CSound& s) { return HeardAndStopped(s); }
    static void ReleaseInput() { ReleaseScriptedInput(); }
    // A left click at (x, y): pressed for one frame, let go for the next.
    void Click(int x, int y, int buttons = plat::MouseLeft) {
        plat::test::SetMouse(x, y, buttons);
        h.RunFrames(1);
        plat::test::SetMouse(x, y, 0);
        h.RunFrames(1);
    }
    double Var(const char* name) { return h.engine()->GetVariable(name); }
    // A player without a mouse: the keyboard or the first pad (connected), pressing a direction
    // (a bit of the input word), decide or cancel.
    struct Device {
        const char* name;
        std::function<void(uint32_t, bool)> direction;
        std::function<void(bool)> decide, cancel;
    };
    static std::vector<Device> KeysAndPad() {
        plat::test::SetPadConnected(true);
        return {
            {"keys",
             [](uint32_t bit, bool on) {
                 plat::test::SetKey(bit == inputbit::kLeft    ? plat::key::Left
                                    : bit == inputbit::kRight ? plat::key::Right
                                    : bit == inputbit::kUp    ? plat::key::Up
                                                              : plat::key::Down,
                                    on);
             },
             [](bool on) { plat::test::SetKey(plat::key::Z, on); },
             [](bool on) { plat::test::SetKey(plat::key::X, on); }},
            {"pad", [](uint32_t bit, bool on) { plat::test::SetPadDirections(on ? bit : 0); },
             [](bool on) { plat::test::SetPadButton(1, on); },
             [](bool on) { plat::test::SetPadButton(2, on); }},
        };
    }
    // Held for one frame, let go for the next.
    void Press(const std::function<void(bool)>& input) {
        input(true);
        h.RunFrames(1);
        input(false);
        h.RunFrames(1);
    }
    // The main screen's pixel (0xRRGGBB) after the last frame.
    uint32_t Pixel(int x, int y) const {
        const auto* s = plat::gfx::LookupSurface(h.main().mainSurface);
        return s->pixels[y * s->stride + x] & 0xFFFFFF;
    }

    AdvHarness h;
};

}  // namespace vgtest
