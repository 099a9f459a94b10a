/*
 * Keeps each icon's on flag, picture name and tip in a slot of the game record, so the picker
 * follows what a load restores. Layout works out the places again from the active slots on every
 * Update and Draw. Update first clears the last pick; while a wait runs it settles and steers the
 * key focus and disables the other buttons, then asks each active button for a click. CClickMap
 * holds one soft-image handle, which is released before each load and in the destructor.
 */
#include "adv/screens/widgets/icon_select.h"

#include <algorithm>
#include <cstring>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "platform/gfx/image.h"

using namespace iconrecord;

namespace {

// Null for a slot outside 0 .. kCount - 1 or when there is no game record, so every caller must
// test the result.
uint8_t* IconRecord(int slot) {
    if (!g_GameData || slot < 0 || slot >= kCount) return nullptr;
    return g_GameData->block() + gameblock::kIconSlots + size_t(slot) * gameblock::kIconSlotSize;
}

// All 128 bytes are zeroed first and at most 127 are copied, so the last byte always stays 0; a
// 200-byte text keeps only its first 127 bytes.
void CopyText(uint8_t* to, const std::string& text) {
    std::memset(to, 0, kTextSize);
    std::memcpy(to, text.data(), std::min(text.size(), kTextSize - 1));
}

}  // namespace

// ---------------------------------------------------------------- the icon picker

CIconSelect::CIconSelect() {
    kind = kKind;
    SetPriority(kPriority);
    ClearSlots();
}

bool CIconSelect::Active(int slot) const {
    const uint8_t* r = IconRecord(slot);
    return r && r[kActive];
}

void CIconSelect::ClearSlots() {
    for (int n = 0; n < kCount; ++n)
        if (uint8_t* r = IconRecord(n)) r[kActive] = 0;
    selected = -1;
    focus = -1;
}

void CIconSelect::SetIcon(int slot, const std::string& picture, const std::string& tip) {
    if (slot < 0 || slot >= kCount) {
        ShowFatalError("アイコン格納番号が範囲外です 0～%dの間で設定してください", kCount - 1);
        return;
    }
    uint8_t* r = IconRecord(slot);
    if (r) r[kActive] = 0;
    selected = -1;
    icons[slot].Load(0, 0, kEffectKind, "Parts\\IconSelect\\over.wav", "Parts\\IconSelect\\click.wav",
                     picture, tip);
    // Without a game record the button is still loaded, but the slot never becomes active, so it
    // is neither laid out nor drawn.
    if (!r) return;
    r[kActive] = 1;
    CopyText(r + kPicture, picture);
    CopyText(r + kTip, tip);
}

void CIconSelect::Layout(int32_t placeX[kCount], int32_t placeY[kCount]) const {
    // Without the main object the limit is -384, so each icon ends its own row and the icons stack
    // down the screen.
    const int32_t limit = (g_Main ? g_Main->screenWidth : 0) - kRowMargin;
    int32_t x = 0, y = 0;
    for (int n = 0; n < kCount; ++n) {
        placeX[n] = placeY[n] = -1;
        if (!Active(n)) continue;
        placeX[n] = x;
        placeY[n] = y;
        x += icons[n].normalImage.width;
        // The row ends after the icon that crosses the limit, so that icon stays on the current
        // row. Screen 1280, limit 896, icons 128 wide: the icon at 768 brings x to 896, which is
        // not past the limit; the icon at 896 brings x to 1024 and ends the row, leaving eight
        // icons on it.
        if (limit < x) {
            x = 0;
            y += icons[n].normalImage.height;
        }
    }
}

void CIconSelect::SetWaiting(bool on) {
    // The pick that ended a wait is spent: the next wait waits for a new one.
    if (waiting && !on) selected = -1;
    waiting = on;
    focusShown = false;
    keyFocus_.Hide();
    keyFocus_.WaitForPress();  // the story asks: a press paging the text picks nothing
    SettleFocus();
    for (CPlainButton& icon : icons) icon.forcedHover = icon.disabled = 0;
}

void CIconSelect::SettleFocus() {
    if (Active(focus)) return;
    for (focus = 0; focus < kCount && !Active(focus);) ++focus;
    if (focus >= kCount) focus = -1;
}

bool CIconSelect::Steer() {
    const CInput& in = g_Main->input;
    // Only kKeys goes on to move the focus. kWaiting and kShown return true, so Update disables
    // every icon for that frame and the press that showed the focus cannot also click.
    switch (keyFocus_.Track(in)) {
        case CKeyFocus::kMouse:
            focusShown = false;
            return false;
        case CKeyFocus::kWaiting:
            focusShown = false;
            return true;
        case CKeyFocus::kShown:
            focusShown = true;
            if (Active(focus)) icons[focus].hoverSound.Play(false, 0);
            return true;
        case CKeyFocus::kKeys:
            focusShown = true;
            break;
    }
    const bool back = in.IsPushedLeft() || in.IsPushedUp(), on = in.IsPushedRight() || in.IsPushedDown();
    if (back == on) return false;
    const int step = on ? 1 : -1;
    // Moves to the next active slot in one direction and stops at either end without wrapping;
    // from focus -1, going back runs no step.
    for (int n = focus + step; n >= 0 && n < kCount; n += step) {
        if (Active(n)) {
            focus = n;
            icons[n].hoverSound.Play(false, 0);
            break;
        }
    }
    return false;
}

void CIconSelect::Update() {
    selected = -1;
    int32_t px[kCount], py[kCount];
    Layout(px, py);
    CPlainButton* focused = nullptr;
    if (waiting && g_Main) {
        SettleFocus();
        const bool spent = Steer();
        if (focusShown && !spent && Active(focus)) focused = &icons[focus];
        for (int n = 0; n < kCount; ++n) {
            icons[n].forcedHover = &icons[n] == focused;
            // While a focus is shown, every other icon is disabled so the mouse cannot pick it; a
            // spent frame disables all of them.
            icons[n].disabled = spent || (focused && &icons[n] != focused);
        }
        if (focused && g_Main->input.IsPushedDecideByKey()) focused->decideSound.Play(false, 0);
    }
    for (int n = 0; n < kCount; ++n)
        if (Active(n) && icons[n].Update(px[n], py[n])) selected = n;
}

void CIconSelect::Draw() {
    int32_t px[kCount], py[kCount];
    Layout(px, py);
    for (int n = 0; n < kCount; ++n)
        if (Active(n)) icons[n].Draw(px[n], py[n]);
}

// ---------------------------------------------------------------- the click map

CClickMap::~CClickMap() {
    Release();
}

void CClickMap::Release() {
    if (mask != -1) plat::DeleteSoftImage(mask);
    mask = -1;
}

bool CClickMap::Load(int x, int y, const std::string& maskPicture) {
    // The old mask goes first, so a failed load leaves no mask and GetRegion then answers 0.
    Release();
    std::string path = g_DataFolder + maskPicture;
    ToLowerSjis(path);
    const int image = plat::LoadSoftImage(NormalizePath(path));
    if (image < 0) return false;
    mask = image;
    offsetX = x;
    offsetY = y;
    return true;
}

int CClickMap::GetRegion(int x, int y) const {
    if (mask == -1) return 0;
    int w = 0, h = 0;
    if (plat::GetSoftImageSize(mask, &w, &h) != 0) return 0;
    // The offsets are subtracted in 64 bits so they cannot overflow. A mask at (100, 50) and a
    // point at (130, 70) read pixel (30, 20).
    const int64_t px = int64_t(x) - offsetX, py = int64_t(y) - offsetY;
    if (px < 0 || py < 0 || px >= w || py >= h) return 0;
    int r = 0, g = 0, b = 0, a = 0;
    if (!plat::GetSoftPixel(mask, int(px), int(py), &r, &g, &b, &a)) return 0;
    return r;
}
