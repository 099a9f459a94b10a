// The pointing widgets of the life simulation: CIconSelect, up to 16 icons in a row that wraps,
// reporting the one the player clicks, and CClickMap (no task), which turns a point on the screen
// into a region number through the red channel of a hidden mask picture.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/input/input.h"
#include "core/task/task.h"
#include "media/button/plain_button.h"

namespace iconrecord {
// Offsets in an icon record of the game record (261 bytes).
constexpr size_t kActive = 0;
constexpr size_t kPicture = 5;  // 128 bytes, zero-terminated
constexpr size_t kTip = 133;    // 128 bytes, zero-terminated
constexpr size_t kTextSize = 128;
constexpr int kCount = 16;
}  // namespace iconrecord

class CIconSelect : public Task, public IIconSelect {
public:
    static constexpr int32_t kKind = 56;
    static constexpr float kPriority = 3190.0f;
    static constexpr int32_t kEffectKind = 4;
    static constexpr int32_t kRowMargin = 384;  // a row ends past screen width - 384

    // Clears the 16 icon records; nothing selected.
    CIconSelect();
    // The icons vanish at once (records cleared, nothing selected).
    void ClearSlots() override;
    // Icon `slot` (0 .. 15) from the picture, with its tip text stored (both at most 127 bytes).
    // Another slot number shows the range message and changes nothing.
    void SetIcon(int slot, const std::string& picture, const std::string& tip) override;
    // The record of the icon clicked in the last update, -1 when none.
    int SelectedIndex() const override { return selected; }
    // While the scenario waits for a pick, a focus stands on one icon (at first the one it stood
    // on before, else the first): lit as if pointed at, moved through the icons in slot order by
    // the directions (left and up back, right and down on), hidden once the mouse moves or clicks
    // and shown again by the next direction. While it is shown only its icon answers, so decide
    // by key picks it. Not waiting, the icons answer the mouse alone. The end of a wait spends its
    // pick, so a wait that follows at once waits for a new one.
    void SetWaiting(bool waiting) override;
    bool IsWaiting() const override { return waiting; }

    // Places of the active icons from the top-left corner: side by side, inactive slots taking no
    // room; a row ends with the icon whose right edge passes screen width - 384, the next row
    // lower by that icon's height. Inactive slots get (-1, -1).
    void Layout(int32_t placeX[iconrecord::kCount], int32_t placeY[iconrecord::kCount]) const;

    void Update() override;
    void Draw() override;

    CPlainButton icons[iconrecord::kCount];
    int32_t selected = -1;
    bool waiting = false;
    int32_t focus = -1;  // the focused slot, -1 for none
    bool focusShown = false;

private:
    bool Active(int slot) const;
    // True when this update's presses only showed the focus.
    bool Steer();
    void SettleFocus();
    CKeyFocus keyFocus_;
};

class CClickMap : public IClickMap {
public:
    CClickMap() = default;
    ~CClickMap() override;
    CClickMap(const CClickMap&) = delete;
    CClickMap& operator=(const CClickMap&) = delete;

    // Releases the mask and loads the data folder's picture as one, its top-left corner at (x, y).
    // False (no mask) when it cannot be loaded.
    bool Load(int x, int y, const std::string& maskPicture) override;
    // The red value of the mask's pixel under (x, y); 0 without a mask or outside it.
    int GetRegion(int x, int y) const override;

    int mask = -1;
    int offsetX = 0, offsetY = 0;

private:
    void Release();
};
