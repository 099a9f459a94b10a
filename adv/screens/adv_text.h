// CAdvText, the message window of the adventure: the framed box with the typewriter page, the
// name plate (text or picture), the face picture and the prompt, sliding up when opened and down
// when closed. There is one; the engine creates it through the screen factories.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adv/screens/button_row.h"
#include "adv/screens/dialog_chain.h"
#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "media/text/text.h"

class CSpriteButtonCtrl;
class TiXmlElement;

class CAdvText : public Task, public IAdvTextWindow, public IAdvChainOwner {
public:
    static constexpr int32_t kKind = 51;
    static constexpr float kPriority = 4100.0f;
    enum State : int32_t { kOpening = 0, kOpen = 1, kClosing = 2, kClosed = 4 };
    static constexpr int kSlideFrames = 30;
    static constexpr float kWholePage = 9999.0f;
    // The button row stands just above the window (under the menu bars' buttons and under every
    // dialog's veil).
    static constexpr float kRowPriority = kPriority + 0.5f;
    // The button row's ids (the sliders are built with the window from the layout).
    enum ButtonId : int {
        kSkipButton = 0,
        kAutoButton,
        kQuickSaveButton,
        kQuickLoadButton,
        kSystemMenuButton,
        kBacklogButton,
        kVolumeButton,
        kVolumeSlider,
        kAlphaButton,
        kAlphaSlider,
        kColorButton,
        kCalendarButton
    };

    // Reads the system layout named by CMain's setting file path.
    CAdvText();
    ~CAdvText() override;

    void Update() override;
    void Draw() override;

    void SetWindowImage(const std::string& file);
    void SetFontName(const std::string& face) override;
    void ApplyFont() override { messageText.ApplyFont(); }
    void SetPromptImage(const std::string& file) override;

    void SetPageText(uint32_t color, const std::string& text) override;
    bool IsPageFinished() const override;
    void SkipToPageEnd() override;
    void SetFaceSprite(const std::string& file) override;
    void SetNameText(const std::string& name, uint32_t color) override;
    void SetNameImage(const std::string& file) override;
    void SetTextHidden(bool hidden) override { textHidden = hidden ? 1 : 0; }
    bool IsTextHidden() const override { return textHidden != 0; }
    void SetNamePlateLayout(const AdvNamePlateLayout& plate) override;
    void SetTextFontLayout(const AdvTextFontLayout& font) override;
    void SetPromptPosition(int x, int y) override {
        promptX = x;
        promptY = y;
    }

    void OpenAndClear() override;
    void CloseAndClear() override;
    void Open() override;
    void Close() override;
    void ShowCompanion() override;
    bool IsShown() const override { return state == kOpen || state == kOpening; }
    bool TakeKeyFocus() override;

    // ---- the button row and the system menu (adv_text_buttons.cpp)
    void AddSkipButton(int x, int y, const std::string& normal, const std::string& over,
                       const std::string& on) override;
    void AddAutoModeButton(int x, int y, const std::string& normal, const std::string& over,
                           const std::string& on) override;
    void AddQuickSaveButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddQuickLoadButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddSystemMenuButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddBacklogButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddSoundVolumeButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddAlphaVolumeButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddColorButton(int x, int y, const std::string& normal, const std::string& over) override;
    void AddCalendarButton(int x, int y, const std::string& normal, const std::string& over) override;
    void SetButtonSounds(const std::string& click, const std::string& over,
                         const std::string& cancel) override;
    void SetSystemMenuBase(const std::string& file, int x, int y) override;
    void SetSystemMenuButton(int which, const std::string& normal, const std::string& over, int x,
                             int y) override;
    // The window's button control (a task of its own), or null once it is gone.
    CSpriteButtonCtrl* Buttons() const;

    // The slide offset for frame n of the opening (or closing) curve, for half-height h.
    static float OpeningOffset(int64_t n, int32_t h);
    static float ClosingOffset(int64_t n, int32_t h);

    // ---- state the loader writes and the tests read ----
    uint32_t frameCounter = 0;
    CText messageText;
    float slideOffset = 0;
    CText nameText;
    CSprite promptSprite;
    std::unique_ptr<CSurface> namePicture;
    std::string pageText;
    uint8_t textHidden = 0;
    float typewriterCount = 0;
    float nameAlpha = 0;
    uint8_t nameVisible = 0;
    int32_t namePlateX = 0, namePlateY = 0;
    int32_t nameTextX = 0, nameTextY = 0;
    std::string speakerName;
    CSprite namePlateSprite;
    int32_t textX = 0, textY = 0;
    int32_t promptX = 0, promptY = 0;
    CSprite windowSprite;
    float windowX = 0, windowY = 0;
    int32_t faceX = 0, faceY = 0;
    std::unique_ptr<CSprite> faceSprite;
    int32_t state = kClosed;
    bool layoutRead = false;  // the system layout was read at construction
    bool rowPlaced = false;   // the row's priority has been set (on the first update)

    // ---- the button row
    TaskHandle buttons;
    CAdvButtonRow row{/*pictureRequired=*/false};
    CAdvDialogChain chain{kTextWindowChain, *this};

private:
    static int32_t HalfHeight();
    void ReadLayout();
    void Slide();
    void MeterAppear();
    void MeterLeave();
    bool PHeld() const;
    void CreateButtons();
    void ReadSliders(const TiXmlElement* window);
    // The step after the dialog check: the pending action, then the sliders; true ends the update.
    bool ButtonStep();
    // The open state's cancel press and decided button.
    void HandleButtons();
    // The keys' way to the buttons: the menu key opens the system menu (true, with `id` the
    // system-menu button); left or right brings the focus to the row, and with the focus on it
    // the row takes the presses (true: nothing more this update).
    bool SteerByKeys(int& id);
    void RefreshButtonStates();
    void DrawMarks(float x, float y);
};
