// A life bar of the life simulation (CLifeBar): a framed gauge with its value, maximum and level,
// bound to one of the 16 life-bar records of the game record, which keep its values and flags
// in save slots. It slides in from the right, counts to new values with a tick and sparkling
// stars, and shows a popup of every gain and loss.
//
// The record (165 bytes, little-endian, unaligned) is read and written by offset.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/figure/figure.h"
#include "media/sound/sound.h"
#include "media/surface.h"

namespace lifebar {
// Offsets in a life-bar record.
constexpr size_t kActive = 0;
constexpr size_t kName = 1;  // 128 bytes, zero-terminated
constexpr size_t kNameSize = 128;
constexpr size_t kShown = 129;
constexpr size_t kClosing = 130;
constexpr size_t kSound = 131;
constexpr size_t kMax = 132;
constexpr size_t kValue = 136;
constexpr size_t kLevel = 148;
constexpr size_t kLevelShown = 152;  // one byte; the four after it are not touched
constexpr size_t kX = 157;
constexpr size_t kY = 161;
constexpr int32_t kMaxLimit = 9999;
constexpr int32_t kLevelLimit = 99;
constexpr int32_t kSlideStart = 800;
constexpr int32_t kSparkleLimit = 128;
}  // namespace lifebar

class CLifeBar : public Task, public ILifeBar {
public:
    static constexpr int32_t kKind = 56;
    static constexpr float kPriority = 3190.0f;

    // Binds the bar to life-bar record `record` (0 .. 15). A new bar resets the record (position
    // 0, 0, maximum 64, value 0, level 1, level and sound on, hidden); a bar a load brings back
    // (`keepRecord`) leaves it as loaded, for Refresh to show. The figures start at 64, 0 and 1.
    CLifeBar(int record, bool keepRecord);

    // Loads the frame picture, keeps its name (at most 127 bytes) in the record, marks it active.
    void SetName(const std::string& picture) override;
    // The value held to 0 .. maximum; the value figure counts to it (SetValueDirect: jumps).
    void SetValue(int v) override;
    void SetValueDirect(int v) override;
    // The maximum held to 0 .. 9999, shown at once; a value above it is lowered at once.
    void SetMax(int v) override;
    // The level held to 0 .. 99, shown at once.
    void SetLevel(int v) override;
    // Counts up by `amount` (up to the maximum) with a red popup of +amount, or down (to 0) with
    // a blue popup of -amount, at the bar's place + (190, 0).
    void Add(int amount) override;
    void Sub(int amount) override;
    // Shown again, sliding in from 800 to the right, with the record's maximum and value.
    void Reset() override;
    // After a load: the frame picture and figures from the record, sliding in when it was shown.
    void Refresh() override;
    // Slides out from `offset` pixels, growing by 10 % a frame, and hides (the bar stays).
    void StartClosing(int offset) override;

    void Update() override;
    void Draw() override;

    // The number the value figure shows now (its value plus the part still to count).
    int64_t ShownValue() const;
    // The gauge's drawn width for a shown value: shown / maximum of the gauge picture's width,
    // 0 for a maximum of 0 or below, never below 0 or past the picture.
    static int32_t FillWidth(int64_t shown, int32_t maximum, int32_t gaugeWidth);

    uint8_t* Record() const;  // null without a game record
    int32_t GetField(size_t offset) const;
    void PutField(size_t offset, int32_t v);
    uint8_t GetFlag(size_t offset) const;
    void PutFlag(size_t offset, uint8_t v);

    int32_t frameCounter = 0;
    CSurface framePicture, gauge;
    int recordIndex = 0;
    int32_t slideOffset = lifebar::kSlideStart;
    int32_t lastShown = 0;
    int32_t sparkle = 0;
    CFigure maxFigure, valueFigure, levelFigure;
    CSystemSound tick;

private:
    void Popup(int64_t amount);
};
