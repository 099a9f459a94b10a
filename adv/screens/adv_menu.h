// CAdvMenu, a menu bar of the adventure: a strip of buttons that slides into the screen while the
// pointer rests in its trigger area and slides out again shortly after the pointer has left it and
// the buttons. The engine builds two, from the layout elements "advtopmenu" and "advbottommenu".
//
// The bar's buttons live in a button control of their own one priority step above it. Its dialog
// chains (quick save and load, title, quit, the system menu) are the shared CAdvDialogChain's with
// the bar's table; the buttons and what they do are in adv_menu_actions.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "adv/screens/button_row.h"
#include "adv/screens/dialog_chain.h"
#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"

class CSpriteButtonCtrl;
class TiXmlElement;

class CAdvMenu : public Task, public IAdvMenuBar, public IAdvChainOwner {
public:
    static constexpr int32_t kKind = 52;
    static constexpr float kPriority = 4101.0f;
    enum State : int32_t { kOpening = 0, kOpen = 1, kClosing = 2, kClosed = 4 };
    static constexpr int32_t kDefaultHeight = 32;
    static constexpr int32_t kDefaultSlideTime = 30;
    static constexpr int32_t kHideFrames = 30;
    // The buttons of a bar by id (the sliders 9 and 11 belong to the buttons 8 and 10).
    enum ButtonId : int {
        kSaveButton = 1,
        kLoadButton = 2,
        kQuickSaveButton = 3,
        kQuickLoadButton = 4,
        kConfigButton = 5,
        kTitleButton = 6,
        kQuitButton = 7,
        kVolumeButton = 8,
        kVolumeSlider = 9,
        kAlphaButton = 10,
        kAlphaSlider = 11,
        kAutoButton = 12,
        kSkipButton = 13,
        kBacklogButton = 14,
        kDramaticButton = 15,
        kWindowModeButton = 16,
        kEmergencyButton = 17,
        kSystemMenuButton = 18,
        kColorButton = 19,
        kCalendarButton = 20,
        kVoiceRepeatButton = 22,
        kVoiceKeepButton = 23
    };

    // Reads the bar from the first layout element of that name.
    explicit CAdvMenu(const std::string& elementName);
    // The button control is a task of its own and stays.
    ~CAdvMenu() override;

    void Update() override;
    void Draw() override;

    // From closed: opening from frame 0; from closing: opening with the frame count kept. Plays the
    // open sound and ends the information hint for good.
    void Open() override;
    // From open: closing from frame 0; from opening: closing with the frame count kept.
    void Close() override;
    void SetEnabled(bool on) override { enabled = on ? 1 : 0; }
    bool TakeKeyFocus() override;
    bool HasKeyFocus() const override;
    bool IsEnabled() const override { return enabled != 0; }
    void SetSaveLoadEnabled(bool on) override { saveLoadEnabled = on ? 1 : 0; }
    void SetSystemMenuBase(const std::string& file, int x, int y) override;
    void SetSystemMenuButton(int which, const std::string& normal, const std::string& over, int x,
                             int y) override;

    // ---- the buttons (adv_menu_actions.cpp); positions relative to the bar
    void AddSkipButton(int x, int y, const std::string& normal, const std::string& over,
                       const std::string& on);
    void AddAutoModeButton(int x, int y, const std::string& normal, const std::string& over,
                           const std::string& on);
    void AddSystemMenuButton(int x, int y, const std::string& normal, const std::string& over);
    void AddSoundVolumeButton(int x, int y, const std::string& normal, const std::string& over);
    void AddAlphaVolumeButton(int x, int y, const std::string& normal, const std::string& over);
    void AddColorButton(int x, int y, const std::string& normal, const std::string& over);
    // The control's decide, cursor and close sounds.
    void SetButtonSounds(const std::string& click, const std::string& over, const std::string& cancel);

    // The bar's button control, or null once it is gone.
    CSpriteButtonCtrl* Buttons() const;

    // The slide offset after n frames of opening (or closing) for slide distance h and half time t.
    static float OpeningOffset(int32_t n, int32_t h, int32_t t);
    static float ClosingOffset(int32_t n, int32_t h, int32_t t);

    // ---- state the tests read
    uint8_t enabled = 1;
    uint8_t suppressed = 0;
    int32_t frameCounter = 0;
    int32_t infoCounter = 0;
    float slideOffset = 0;
    uint8_t openedOnce = 0;
    CSprite baseSprite;
    float menuX = 0, menuY = 0;
    TaskHandle buttons;
    int32_t infoX = 0, infoY = 0, infoTime = 0;
    std::string infoFile;
    CAdvButtonRow row{/*pictureRequired=*/true};
    CSystemSound openSound, closeSound;
    int32_t state = kClosed;
    int32_t areaLeft = 0, areaRight = 0, areaTop = 0, areaBottom = 0;
    int32_t barHeight = kDefaultHeight;
    int32_t slideTime = kDefaultSlideTime;
    int32_t hideTimer = 0;
    std::string emergencyPicture, emergencySound;
    uint8_t autoInfoLoaded = 0;
    int32_t autoInfoX = 0, autoInfoY = 0;
    CSprite autoInfoSprite;
    uint8_t dramaticInfoLoaded = 0;
    int32_t dramaticInfoX = 0, dramaticInfoY = 0;
    CSprite dramaticInfoSprite;
    uint8_t saveLoadEnabled = 1;  // cleared during a scene replay
    CAdvDialogChain chain{kMenuBarChain, *this};

private:
    void CreateButtons();
    void ReadLayout(const std::string& elementName);
    void ReadPosition(const TiXmlElement* position);
    // The buttons, sliders, sounds, indicators (children of `button`) and the confirmations.
    void ReadButtons(const TiXmlElement* row);
    void Slide(int32_t n);
    void InformationHint();
    void TriggerArea();
    void SteerByKeys();
    void DropKeyFocus();
    bool PHeld() const;
    // The enable states of the buttons (calendar, window mode, scene replay, parts not built).
    void RefreshButtonStates();
    // The open state's cancel press and decided button.
    void HandleButtons();
    void Act(int id);
    // Closes the bar and opens the confirmation of the definition.
    void Confirm(int which);
};
