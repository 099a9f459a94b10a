// CAdvVibeButton, the gauge of two heroines (widget slot 22): a picture at the edge of the
// adventure screen with numbered motions (open, idle, on, off, hover, three levels), a bar box per
// heroine that slides in when one of her values changes, and, once the scenario has stored jump
// labels and made it active, a button: a click closes the message window and jumps to the chosen
// label. Two small label buttons pick between two stored labels.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adv/screens/widgets/heroine_values.h"
#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"

class CSpriteButtonCtrl;

class CAdvVibeButton : public Task, public IAdvGauge {
public:
    static constexpr int32_t kKind = 57;
    static constexpr float kPriority = 4120.0f;
    static constexpr int32_t kWidth = 144, kHeight = 224;  // the click rectangle (from y + 32)
    enum State : int32_t {
        kNone = -1,  // before the first Open
        kIdle = 0,
        kOpening = 2,
        kClosing = 3,
        kActive = 4,
        kHovered = 5,
        kDisabled = 6,
        kHigh = 9,
        kMid = 10,
        kLow = 11,
    };
    enum Sound { kSoundOn, kSoundOff, kSoundEnable, kSoundDisable, kSoundOver, kSoundClick, kSoundCount };
    enum Picture {
        kIconHeroine2,
        kLeftEmpty,
        kLeftFull,
        kRightEmpty,
        kRightFull,
        kIconHeroine1,
        kIconFrame,
        kPictureCount
    };
    static const char* const kPictureFiles[kPictureCount];

    CAdvVibeButton(int x, int y, const std::string& picture, const std::string& effect);
    ~CAdvVibeButton() override;
    void Update() override;
    void Draw() override;

    void Open() override;
    void Close() override;
    void SwitchOn() override;
    void SwitchOff() override;
    void Enable() override;
    void Disable() override;
    void SetHigh() override;
    void SetMid() override;
    void SetLow() override;
    void SetMotion(int motion) override;
    bool SetGotoLabel(int i, const std::string& label) override;
    bool SetGosubLabel(int i, const std::string& label) override;
    void StoreState() override;
    void RestoreState() override;

    // The code StoreState writes for a state (0 while closing).
    static uint8_t LevelCode(int32_t state);
    // A bar of the value v with its empty and full pictures at (bx, by): the full picture's
    // right-hand part (left bar) or left-hand part (right bar) of trunc(width x v) pixels, held
    // to 0 .. width.
    static void DrawBar(CSurface& empty, CSurface& full, int bx, int by, float v, bool leftBar);
    // The mouse over the gauge's own place (without slide, bob or hover offsets) while the
    // selected label is set.
    bool IsHovered() const;
    CSpriteButtonCtrl* LabelButtons() const;

    CSprite sprite;
    std::array<CSystemSound, kSoundCount> sounds;
    struct LabelButton {
        std::string on, off;
        int32_t x = 0, y = 0;
    };
    std::array<LabelButton, 2> labelButtons;
    std::array<CSurface, kPictureCount> pictures;
    int32_t frameCounter = 0, stateCounter = 0, slideCounter = 0;
    float x = 0, y = 0;
    int32_t state = kNone;
    float slideX = 0, slideY = 0;
    uint8_t clickable = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float hoverOffsetX = 0, hoverOffsetY = 0;
    float drawnX = 0, drawnY = 0;
    TaskHandle labelControl;
    CHeroineValues heroines;

private:
    void ComputeDrawnPosition();
    // One-shot effects of the shared effect sprite on the gauge's centre: scale s, motion 0 or,
    // for the second variant, motion 1.
    void StartEffect(float scale, bool secondVariant);
    void PlaySound(Sound which);
    void SetLevelState(int32_t level, int entryMotion);
    bool SetLabel(int i, const std::string& label, int32_t jumpKind);
    // Closes the old label button control and builds one for the two stored labels.
    void BuildLabelButtons();
    void CloseLabelButtons();
    void ClearLabels();
    void Click();
};
