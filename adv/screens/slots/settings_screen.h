// CSetting2, the settings screen: one task per page of the layout ("mainconfig", "soundconfig",
// ...). The page lists its buttons and sliders; each edits the user settings in place (written
// to the settings file when the program ends). Tabs replace the page by another under a
// cross-fade; cancel or the back button slide it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/text/text.h"

class CSpriteButtonCtrl;

class CSetting2 : public Task {
public:
    static constexpr int32_t kKind = 47;
    static constexpr float kPriority = 5600.0f;
    static constexpr float kFadePriority = 11000.0f;
    static constexpr int kSlideFrames = 30;
    static constexpr int kCharacters = 20;
    static constexpr int kFirstCharacterId = 66;
    enum State { kOpening = 0, kClosing = 1, kShown = 2 };
    // The labels, in this order.
    enum Label {
        kFontName = 0,
        kMessageSpeedValue,
        kAutoSpeedValue,
        kBgmValue,
        kSeValue,
        kVoiceValue,
        kHseValue,
        kSystemSeValue,
        kMasterValue,
        kBgvValue,
        kSampleText,
        kInstallationId,
        kLabelCount
    };

    // pageSwitch: made by a tab of another page (no slide, keepWindow passed on); otherwise the
    // message window comes back at the end when it was open (or opening) now.
    CSetting2(bool pageSwitch, bool keepWindow, const std::string& pageName);
    ~CSetting2() override;
    void Update() override;
    void Draw() override;

    CSpriteButtonCtrl* Buttons() const;
    // The layout path of a control id (0..62, 66..125): "element/child" or "" for an unused id.
    static std::string ControlPath(int id);
    static bool IsSlider(int id);

    int32_t frameCounter = 0;
    CSprite background;
    float pageX = 0, pageY = 0;
    uint8_t closing = 0;
    TaskHandle buttons;
    CSound openSound, closeSound;
    std::array<std::string, kCharacters> characterTests;
    std::string voiceTest;
    int32_t slideOffset = 0;
    int32_t state = kOpening;
    uint8_t keepWindow = 0;
    float drawX = 0, drawY = 0;
    struct TextLabel {
        CText text;
        int32_t x = 0, y = 0;
        uint8_t shown = 0;
    };
    std::array<TextLabel, kLabelCount> labels;
    float sampleCounter = 0;
    std::string nextPage;
    uint8_t pageSwitch = 0;
    int32_t masterSlider = -1;  // the master slider's last value: the key follows it only when it moves

private:
    void StartClosing();
    void Decided(int id);
    void UpdateLit();
    void UpdateSliders();
    TaskHandle frozenChoice_;
};
