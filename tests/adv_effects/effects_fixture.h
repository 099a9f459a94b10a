// The adventure's effects on a headless game: the engine started on an empty scenario (its effect
// holder loads the generated sprites), drawing straight onto the main screen and reading it back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/adv_harness.h"

namespace effectstest {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    int Width() const { return vgtest::AdvHarness::kWidth; }
    int Height() const { return vgtest::AdvHarness::kHeight; }
    // Draws onto the main screen (normal blend, full alpha, no draw offset).
    void Fill(int x1, int y1, int x2, int y2, uint32_t rgb);
    void Clear(uint32_t rgb) { Fill(0, 0, Width(), Height(), rgb); }
    void FillPixel(int x, int y, uint32_t rgb);
    // 0xRRGGBB of the main screen.
    uint32_t Pixel(int x, int y) const;
    static int Red(uint32_t p) { return int(p >> 16 & 255); }
    static int Green(uint32_t p) { return int(p >> 8 & 255); }
    static int Blue(uint32_t p) { return int(p & 255); }
    // A PNG under the data folder.
    void WritePicture(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& argb);
    // The main screen compared with a stored picture under tests/data/adv_effects/ (written there
    // when VG_UPDATE_GOLDEN=1).
    void ExpectGoldenScreen(const std::string& name);
    void SetLetterbox(int x, int y);

    vgtest::AdvHarness h;
};

}  // namespace effectstest
