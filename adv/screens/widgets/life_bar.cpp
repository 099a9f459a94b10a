/*
 * Every value the bar shows lives in its record in the game record, read and written byte by byte
 * through GetField, PutField, GetFlag and PutFlag, so it is kept in saves. The figures only
 * display these values and count toward them. Each operation writes the record first and then
 * moves a figure. Update compares the figure's shown number with the last frame's to drive the
 * tick, the sparkle and the slide. Draw takes the gauge fill from the shown number, not from the
 * record. Without a game record, reads give 0 and writes do nothing.
 */
#include "adv/screens/widgets/life_bar.h"

#include <algorithm>
#include <cstring>

#include "adv/screens/widgets/value_popup.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "media/media_objects.h"

using namespace lifebar;

namespace {

constexpr int kRecords = int(gameblock::kLifeBarCount);

CMaterials* Materials() {
    return g_Main && g_Main->media ? &g_Main->media->materials : nullptr;
}

// Shows v at once (no counting).
void Jump(CFigure& figure, int32_t v) {
    figure.SetValue(v);
    figure.remainder = 0.0f;
}

}  // namespace

// The index is clamped, so a bad number binds to the first or last record instead of reading past
// the block.
CLifeBar::CLifeBar(int record, bool keepRecord) : recordIndex(std::clamp(record, 0, kRecords - 1)) {
    kind = kKind;
    SetPriority(kPriority);
    // Only a new bar writes the defaults. A restored bar keeps the loaded record, but its figures
    // still show 64, 0 and 1 until Refresh counts them to the stored values.
    if (!keepRecord && Record()) {
        PutField(kX, 0);
        PutField(kY, 0);
        PutField(kMax, 64);
        PutField(kValue, 0);
        PutField(kLevel, 1);
        PutFlag(kLevelShown, 1);
        PutFlag(kSound, 1);
        PutFlag(kClosing, 0);
        PutFlag(kShown, 0);
    }
    maxFigure.Load("Parts\\figure\\gb\\");
    valueFigure.Load("Parts\\figure\\gb\\");
    levelFigure.Load("Parts\\figure\\q\\");
    Jump(maxFigure, 64);
    Jump(valueFigure, 0);
    Jump(levelFigure, 1);
    gauge.Load(false, false, true, "Parts\\lifebar\\status_bar.png");
    tick.Load("Parts\\lifebar\\po.wav");
}

// ---------------------------------------------------------------- the record

uint8_t* CLifeBar::Record() const {
    if (!g_GameData) return nullptr;
    return g_GameData->block() + gameblock::kLifeBars + size_t(recordIndex) * gameblock::kLifeBarSize;
}

int32_t CLifeBar::GetField(size_t offset) const {
    const uint8_t* r = Record();
    if (!r) return 0;
    // The field is built little-endian one byte at a time, so unaligned offsets such as 157 work
    // on any host: bytes 01 00 00 00 read as 1, and FF FF FF FF as -1.
    uint32_t v = uint32_t(r[offset]) | uint32_t(r[offset + 1]) << 8 | uint32_t(r[offset + 2]) << 16 |
                 uint32_t(r[offset + 3]) << 24;
    return int32_t(v);
}

void CLifeBar::PutField(size_t offset, int32_t v) {
    uint8_t* r = Record();
    if (!r) return;
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) r[offset + size_t(i)] = uint8_t(u >> (8 * i));
}

uint8_t CLifeBar::GetFlag(size_t offset) const {
    const uint8_t* r = Record();
    return r ? r[offset] : 0;
}

void CLifeBar::PutFlag(size_t offset, uint8_t v) {
    if (uint8_t* r = Record()) r[offset] = v;
}

// ---------------------------------------------------------------- operations

void CLifeBar::SetName(const std::string& picture) {
    framePicture.Load(false, false, true, picture);
    uint8_t* r = Record();
    if (!r) return;
    const size_t n = std::min(picture.size(), kNameSize - 1);
    std::memset(r + kName, 0, kNameSize);
    std::memcpy(r + kName, picture.data(), n);
    // Only this sets the active flag, and Refresh does nothing for a record that was never named.
    r[kActive] = 1;
}

void CLifeBar::SetValue(int v) {
    // The value is clamped to the stored maximum: with a maximum of 64, SetValue(100) stores 64
    // and SetValue(-5) stores 0.
    v = std::max(0, std::min(v, GetField(kMax)));
    PutField(kValue, v);
    CountFigureTo(valueFigure, v);
}

void CLifeBar::SetValueDirect(int v) {
    SetValue(v);
    valueFigure.remainder = 0.0f;
}

void CLifeBar::SetMax(int v) {
    v = std::clamp(v, 0, kMaxLimit);
    PutField(kMax, v);
    Jump(maxFigure, v);
    // A lower maximum pulls the value down at once, with no count and no popup; a higher maximum
    // leaves the value alone.
    if (GetField(kValue) > v) {
        PutField(kValue, v);
        Jump(valueFigure, v);
    }
}

void CLifeBar::SetLevel(int v) {
    v = std::clamp(v, 0, kLevelLimit);
    PutField(kLevel, v);
    Jump(levelFigure, v);
}

void CLifeBar::Add(int amount) {
    // The sum is taken in 64 bits so it cannot wrap. Value 60, maximum 64, Add(10): 64 is stored,
    // but the popup shows +10, the amount asked for, not the 4 gained. A negative amount is held
    // at 0 on the next line.
    const int64_t v = std::min<int64_t>(int64_t(GetField(kValue)) + amount, GetField(kMax));
    PutField(kValue, int32_t(std::max<int64_t>(v, 0)));
    CountFigureTo(valueFigure, GetField(kValue));
    Popup(amount);
}

void CLifeBar::Sub(int amount) {
    const int64_t v = std::max<int64_t>(int64_t(GetField(kValue)) - amount, 0);
    PutField(kValue, int32_t(std::min<int64_t>(v, GetField(kMax))));
    CountFigureTo(valueFigure, GetField(kValue));
    Popup(-int64_t(amount));
}

void CLifeBar::Popup(int64_t amount) {
    CMaterials* m = Materials();
    CSprite* sprite = m ? (amount >= 0 ? &m->RedDigits() : &m->BlueDigits()) : nullptr;
    new CAdvAddScore(float(GetField(kX) + 190), float(GetField(kY)), sprite, amount);
}

void CLifeBar::Reset() {
    PutFlag(kShown, 1);
    PutFlag(kClosing, 0);
    slideOffset = kSlideStart;
    SetMax(GetField(kMax));
    SetValue(GetField(kValue));
}

void CLifeBar::Refresh() {
    if (!GetFlag(kActive)) return;
    const uint8_t* r = Record();
    SetName(std::string(reinterpret_cast<const char*>(r + kName),
                        strnlen(reinterpret_cast<const char*>(r + kName), kNameSize)));
    CountFigureTo(maxFigure, GetField(kMax));
    CountFigureTo(valueFigure, GetField(kValue));
    CountFigureTo(levelFigure, GetField(kLevel));
    if (GetFlag(kShown) && !GetFlag(kClosing)) Reset();
}

void CLifeBar::StartClosing(int offset) {
    PutFlag(kClosing, 1);
    slideOffset = offset;
}

// ---------------------------------------------------------------- update and draw

int64_t CLifeBar::ShownValue() const {
    return int64_t(valueFigure.value) + int64_t(valueFigure.remainder);
}

int32_t CLifeBar::FillWidth(int64_t shown, int32_t maximum, int32_t gaugeWidth) {
    // A maximum of 0 or below would divide by zero or invert the bar, so it gives no fill. Shown
    // 32 of 64 on a gauge 200 wide gives 100; a shown value above the maximum is capped at 200.
    if (maximum <= 0 || shown <= 0) return 0;
    const float fill = float(shown) / float(maximum) * float(gaugeWidth);
    return int32_t(std::min(fill, float(gaugeWidth)));
}

void CLifeBar::Update() {
    if (g_Main && g_Main->modal) return;
    ++frameCounter;
    if (!GetFlag(kShown)) return;
    const int64_t shown = ShownValue();
    // A frame whose shown value moved plays the tick (when sound is on) and raises sparkle by 64,
    // up to 128. A still frame lowers it by 8, so stars go on for up to 16 frames after the count
    // stops.
    if (shown == lastShown) {
        sparkle = std::max(sparkle - 8, 0);
    } else {
        if (GetFlag(kSound)) tick.Play(false, 0);
        sparkle = std::min(sparkle + 64, kSparkleLimit);
    }
    lastShown = int32_t(shown);
    if (GetFlag(kClosing)) {
        // Closing grows the offset by 10 % a frame with truncation: 800, 880, 968, 1064, 1170,
        // 1287. On a screen 1280 wide the bar hides on the fifth frame.
        slideOffset = int32_t(float(slideOffset) * 1.1f);
        if (slideOffset > (g_Main ? g_Main->screenWidth : 0)) PutFlag(kShown, 0);
    } else {
        // Opening shrinks the offset by a factor of 10/11 with truncation: 800, 727, 660 and so
        // on, until it reaches 0.
        slideOffset = int32_t(float(slideOffset) * 10.0f / 11.0f);
    }
}

void CLifeBar::Draw() {
    if (!GetFlag(kShown)) return;
    const int x = GetField(kX) + slideOffset, y = GetField(kY);
    const int32_t fill = FillWidth(ShownValue(), GetField(kMax), gauge.width);
    framePicture.Draw(float(x), float(y), 1.0f, 0);
    maxFigure.Draw(x + 280, y + 10);
    valueFigure.Draw(x + 200, y + 10);
    if (GetFlag(kLevelShown)) levelFigure.Draw(x + 140, y + 3);
    if (fill > 0) {
        const plat::Rect dst{x + 22, y + 30, x + 22 + fill, y + 30 + gauge.height};
        const plat::Rect src{0, 0, gauge.width, gauge.height};
        gauge.DrawRect(1.0f, dst, src, 0);
    }
    // The stars come with the drawn frames while the bar sparkles.
    if (sparkle > 0)
        if (CMaterials* m = Materials())
            new CStarEffect(float(x + 22 + fill - 48), float(y + 30 - 48), &m->SmallFlash());
}
