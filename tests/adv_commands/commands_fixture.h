// The scenario run in the headless game loop for the picture, layer, screen and stage commands:
// small generated pictures in the data folder, the main surface's pixels, the engine's layers and
// variables, and recording stand-ins for the screens these tests do not draw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "adv/screens/layers/adv_layer.h"
#include "adv/script/screen_seams.h"
#include "tests/support/adv_harness.h"

namespace advcmd {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// A picture of one colour in the harness's data folder (name with "\\" or "/").
void WritePictureTo(vgtest::AdvHarness& harness, const std::string& name, int w, int h, uint32_t argb);
// The texts of the boxes shown so far, as the engine wrote them (Shift-JIS).
std::vector<std::string> EngineBoxes();
// Live tasks of a kind.
int TasksOfKind(int32_t kind);

class CommandsTest : public testing::Test {
protected:
    CommandsTest();
    ~CommandsTest() override;

    // A picture of one colour in the data folder.
    void WritePicture(const std::string& name, int w, int height, uint32_t argb) {
        WritePictureTo(h, name, w, height, argb);
    }
    // Starts the scenario (LF line ends written as CR LF); the test fails when it does not start.
    void Start(std::string_view text);
    int Run(int frames) { return h.RunFrames(frames); }
    // Frames run until the variable becomes the value (at most `limit`; limit + 1 when it never did).
    int FramesUntil(const char* variable, double value, int limit);
    double Var(const char* name) const;
    // The main surface's pixel as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const;
    IAdvLayer* Layer(int n) const;
    CAdvLayer* Real(int n) const;  // the layer as the screens build it
    float Fade() const { return h.main().fadeValue; }

    vgtest::AdvHarness h;
};

// A channel of a 0xRRGGBB pixel (shift 16 red, 8 green, 0 blue).
inline int Channel(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

}  // namespace advcmd
