// The button group: a task that owns up to 300 buttons in numbered slots, finds the one the mouse
// or the keyboard/pad focus points at, plays its sounds, reports decisions, moves sliders, scrolls
// long lists and fades out and deletes itself when closed.
#pragma once

#include <cstdint>
#include <string>

#include "core/input/input.h"
#include "core/task/task.h"
#include "media/button/button.h"
#include "media/surface.h"

class CSound;

class CSpriteButtonCtrl : public Task {
public:
    static constexpr int kSlots = 300;
    static constexpr float kPriority = 7000.0f;
    static constexpr int kDecideDelay = 30;  // decisions count from the frame after this one
    static constexpr int kInputLock = 30;
    static constexpr int kCloseCountdown = 120;
    static constexpr int kFadeEnd = 50;

    // Kind 2 with secondKind set, else 1.
    explicit CSpriteButtonCtrl(bool secondKind = false);
    // Deletes the buttons still in its slots.
    ~CSpriteButtonCtrl() override;

    void Update() override;
    void Draw() override;

    // Adding operations: the button already in the slot is deleted; slots outside 0..299 add nothing
    // and return null.
    CButton* AddButton1(int slot, const std::string& name, int x, int y, bool enabled, bool shadow);
    // The same button under the name the picture screens use: one picture file, no over picture.
    CButton* AddButtonFromSurfaces(int slot, const std::string& name, int x, int y, bool enabled,
                                   bool shadow) {
        return AddButton1(slot, name, x, y, enabled, shadow);
    }
    CButton* AddButton(int slot, const std::string& normal, const std::string& over, int x, int y,
                       bool enabled);
    CButton* AddButton3(int slot, const std::string& normal, const std::string& over,
                        const std::string& third, int x, int y, bool enabled);
    CButton* AddVolumeButton(int slot, const std::string& normal, const std::string& over, int x, int y,
                             bool enabled);
    CButton* AddVolumeButton2(int slot, const std::string& normal, const std::string& over, int x, int y,
                              bool enabled);
    CButton* AddVVolumeButton(int slot, const std::string& track, const std::string& knob,
                              const std::string& fill, int x, int y, bool enabled);

    void SetButtonGlow(int slot, const std::string& name, int x, int y, bool enabled);
    void SetButtonOverlay(int slot, const std::string& name, int x, int y);
    void LoadBackground(int x, int y, const std::string& name);
    void SetButtonValue(int slot, float value);
    float GetValue(int slot);
    bool IsHover(int slot);
    bool IsMouseOverAny();
    void SetCursorSound(CSound* sound) { cursorSound = sound; }
    void SetDecideSound(CSound* sound) { decideSound = sound; }
    void SetCloseSound(CSound* sound) { closeSound = sound; }
    // Plays the close sound; the buttons fade out and the group follows.
    void CloseAll();
    // As CloseAll without a sound; the buttons are deleted at once.
    void DeleteAll();
    void SetHitMargins();
    // The group at p, its buttons at p + 1.
    void SetPriority(float p);

    // The button in a slot, or null (empty, outside 0..299, or deleted by someone else).
    CButton* Button(int slot) const;
    // The button the keys' focus starts on: startFocus when it names an enabled button, else the
    // first enabled button that is no slider in reading order, else the first button; -1 in an
    // empty group.
    int DefaultFocus() const;
    // The nearest button after (step > 0) or before (step < 0) slot `from` in reading order (rows
    // top to bottom, each left to right), -1 when there is none that way or `from` is empty.
    int ReadingNeighbour(int from, int step) const;

    // The flags under the names the grid, gallery and slot screens use; each is the member named
    // on its right, not a copy:
    //   suspended          frozen        no update and no input, still drawn
    //   one-frame report   repeatDecide  decided reads -1 again at every update; no close
    //   close after decide closeOnDecide a decision closes the group
    //   scroll mode        scrollable    drag, up/down and the wheel scroll the field
    //   keyboard focus     inputEnabled  the direction keys move a focus (and adjust sliders)
    //   decided id         decided       -1 while nothing is decided
    //   decided latch      decidedLatch  set by every decision, cleared only by the owner
    uint8_t& Suspended() { return frozen; }
    uint8_t& OneFrameReport() { return repeatDecide; }
    uint8_t& CloseAfterDecide() { return closeOnDecide; }
    uint8_t& ScrollMode() { return scrollable; }
    uint8_t& KeyboardFocus() { return inputEnabled; }
    int& DecidedId() { return decided; }
    uint8_t& DecidedLatch() { return decidedLatch; }
    float OriginX() const { return positionX + scrollX; }
    float OriginY() const { return positionY + scrollY; }

    int frameCounter = 0;
    int focus = -1;
    int startFocus = -1;  // the owner's choice of the first focus (a question's harmless answer)
    int previousFocus = -1;
    int pointed = -1;
    int previousPointed = -1;
    int decided = -1;
    int lastMouseX = 0, lastMouseY = 0;
    int closing = 0;
    int keyboardMode = 0;
    int closeCountdown = 0;
    float alpha = 1.0f;
    uint8_t fadeOut = 0, fadeIn = 1;
    uint8_t horizontalKeys = 1, verticalKeys = 1;
    uint8_t inputEnabled = 1;
    uint8_t hasSliders = 0;
    uint8_t repeatDecide = 0;
    uint8_t scrollDragging = 0;
    uint8_t done = 0;
    uint8_t decidedLatch = 0;  // set with every decision; the owner clears it when it takes one
    uint8_t scrollable = 0;
    uint8_t closeOnDecide = 1;
    uint8_t secondKind;
    uint8_t hidden = 0;
    uint8_t frozen = 0;
    CSound* cursorSound = nullptr;
    CSound* decideSound = nullptr;
    CSound* closeSound = nullptr;
    CSurface background;
    float positionX = 0, positionY = 0;
    float scrollX = 0, scrollY = 0;
    float scrollSpeedX = 0, scrollSpeedY = 0;
    float decidedX = 0, decidedY = 0, decidedWidth = 0, decidedHeight = 0;
    int lowestButtonY = 0;
    CSurface shadowImage;
    CKeyFocus keyFocus;

private:
    struct Slot {
        CButton* button = nullptr;
        TaskHandle handle;
    };

    template <typename B>
    B* Place(int slot, int x, int y, bool enabled);
    void Release(int slot);
    // Focus moved by a key press onto the next button that way in reading order (rows top to
    // bottom, each left to right); it stays past the first or the last.
    void MoveFocus(uint32_t forward, uint32_t back);
    void Point(int screenHeight, int mouseX, int mouseY, int& cursor);
    void Decide(int mouseX, int mouseY);
    void Scroll(int screenHeight);
    void Play(CSound* sound);

    Slot slots_[kSlots];
};
