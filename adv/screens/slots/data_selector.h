// CGameDataSelector, the save and load screen: one page of slot panels (thumbnail, save date,
// scene title, last message) slides in from the right; a click on a panel asks through a picture
// dialog (or, when the layout gives it no buttons, the engine's plain question) before it saves,
// overwrites, loads or deletes; pages turn with the page buttons, up and down and the wheel, and
// the layout may show the page's figure ("2 / 8"); cancel or the back button slide it out. By keys
// and pads a focus goes over the grid: up and down between its rows, left and right along a row
// (over a panel's delete button, after the panel) and on past the row's end to the next page's. Its
// look comes from the layout element named "save" or "load" and the confirmations from the
// layout's `dialog`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/input/input.h"
#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "media/text/text.h"

class CLayoutDocument;
class CSpriteButtonCtrl;
class TiXmlElement;

// One text of a panel: offset in the panel, area, font size (1..255, else the default) and colour.
struct SlotTextLayout {
    int32_t x = 0, y = 0, width = 0, height = 0, size = 0;
    uint32_t color = 0xFFFFFF;
};

// A picture pair of the layout: normal and over picture.
struct SlotPictures {
    std::string file, over;
};

// One confirmation: the dialog picture at (x, y) and its yes, no and close buttons (a button
// whose normal picture is not named is left out).
struct SlotDialogLayout {
    struct Button {
        std::string normal, over;
        int32_t x = 0, y = 0;
    };
    std::string file;
    int32_t x = 0, y = 0;
    Button yes, no, close;
};

// Everything the screen reads from the layout, checked: at least one page, at most 100 slots over
// all pages, a slot-number format with exactly one integer conversion.
struct SlotScreenLayout {
    static constexpr int kMaxSlots = 100;

    int32_t x = 0, y = 0;
    int32_t itemX = 0, itemY = 0, stepX = 0, stepY = 0, columns = 0, rows = 0, pages = 1;
    std::string voice, base;
    std::string openSound, closeSound, okSound, deleteSound;
    SlotPictures empty, data, autosave;
    SlotTextLayout message, date, title;
    // The page figure ("2 / 8": the page shown and the page count), relative to the screen; shown
    // only when the layout has it.
    bool hasPageFigure = false;
    SlotTextLayout pageFigure;
    int32_t thumbX = 0, thumbY = 0;
    bool hasNumber = false;
    std::string numberFormat;
    int32_t numberX = 0, numberY = 0;
    struct PageButton {
        SlotPictures pictures;
        int32_t x = 0, y = 0;
    } prev, next, back, dustbox;
    enum Confirm { kSave = 0, kLoad, kDelete, kOverwrite };
    std::array<SlotDialogLayout, 4> dialogs;

    // The element and the layout's `dialog` element (either may be null).
    void Read(const TiXmlElement* element, const TiXmlElement* dialog);
    int SlotsPerPage() const { return columns * rows; }
};

// The slot-number picture's name: `format` with its one integer conversion (%d, %Nd or %0Nd;
// "%%" is a percent sign) filled with n. False for any other format.
bool FormatSlotNumber(const std::string& format, int n, std::string& out);

class CGameDataSelector;

class CGameDataSelectorSub : public Task {
public:
    static constexpr int32_t kKind = 39;
    static constexpr float kPriority = 5600.0f;

    CGameDataSelectorSub(CGameDataSelector* owner, int x, int y, bool active, const std::string& panel,
                         const std::string& over);
    void SetDeleteButton(int x, int y, const std::string& normal, const std::string& over);
    // The panel picture's rectangle at the panel's screen place (strictly inside).
    bool IsMouseOver(int mouseX, int mouseY) const;
    // The delete button's normal picture in the panel, while it is shown and no dialog is open;
    // the pointer becomes the hand for the frame.
    bool IsMouseOverDelete(int mouseX, int mouseY) const;
    void Update() override;
    void Draw() override;

    TaskHandle owner;
    int32_t frameCounter = 0;
    float x = 0, y = 0, ownerX = 0, ownerY = 0;
    uint8_t hasData = 0;
    float alpha = 0, glow = 0;
    // The panel's and the delete button's pictures, shared by the screen's panels (never null).
    CSurface* panel = nullptr;
    CSurface* panelOver = nullptr;
    CSurface thumbnail, number;
    int32_t thumbX = 0, thumbY = 0, numberX = 0, numberY = 0;
    uint8_t hasThumbnail = 0, hasNumber = 0;
    uint8_t deleteShown = 0;
    uint8_t keyLit = 0;     // the keys' focus stands on this panel
    uint8_t deleteLit = 0;  // ... on its delete button
    // Updates before the panel shows (a page built stepwise shows its panels one by one); its fade
    // in starts after them.
    int32_t hiddenFor = 0;
    CSurface* deleteNormal = nullptr;
    CSurface* deleteOver = nullptr;
    int32_t deleteX = 0, deleteY = 0;
    CText message, title, date;
    int32_t messageX = 0, messageY = 0, titleX = 0, titleY = 0, dateX = 0, dateY = 0;

private:
    // The owner's picture, or one of the panel's own without an owner.
    CSurface* Picture(const std::string& name);
    std::map<std::string, std::unique_ptr<CSurface>> own_;
};

class CGameDataSelector : public Task {
public:
    static constexpr int32_t kKind = 39;
    static constexpr float kPriority = 5600.0f;
    static constexpr float kControlPriority = 2199.0f;
    static constexpr float kDialogPriority = 8000.0f;
    enum Action { kNone = 0, kLoadSlot = 1, kSaveSlot = 2, kDeleteSlot = 3 };
    enum ButtonId { kPrevButton = 0, kNextButton = 1, kBackButton = 2 };

    explicit CGameDataSelector(const std::string& elementName);
    ~CGameDataSelector() override;
    void Update() override;
    void Draw() override;

    // Replaces the panels by those of the page; with stepwise, each panel shows two updates after
    // the one before it, so that they appear one by one (the screen keeps reading input meanwhile).
    void BuildPage(int page, bool stepwise);
    // The panel of slot n (1..100) or null.
    CGameDataSelectorSub* Panel(int slot) const;
    CSpriteButtonCtrl* Buttons() const;
    // A picture of the data folder loaded once for every panel ("" or a failed load: empty).
    CSurface* SharedPicture(const std::string& name);
    // The page figure's text ("" without one in the layout).
    const std::string& PageFigureText() const { return pageFigureText_; }
    // The screen's place: base position plus the slide.
    float OriginX() const { return float(layout.x) + slideOffset; }
    float OriginY() const { return float(layout.y); }

    int32_t frameCounter = 0;
    std::string mode;
    SlotScreenLayout layout;
    float slideOffset = 0;
    int32_t phase = 0;
    uint8_t closing = 0;
    uint8_t layoutLoaded = 0;
    CSprite baseSprite;
    TaskHandle buttons;
    int32_t page = 0;
    CSound openSound, closeSound, okSound, deleteSound;
    uint8_t windowWasOpen = 0;
    std::array<TaskHandle, SlotScreenLayout::kMaxSlots> panels;
    int32_t pendingAction = kNone;
    int32_t pendingSlot = 0;
    int32_t pendingYes = -1;  // the yes button's number in the open confirmation, -1 without one

private:
    void StartClosing();
    // The slide in: the screen's place (and its buttons') for the frame count.
    void Slide();
    void TurnPage(int delta, bool stepwise);
    bool OpenDialog(int which);
    void Confirmed();
    // The answering press is taken: input waits 30 frames.
    void LockInputAfterAnswer();
    void CloseAfterLoad();
    bool ChoosePanel();
    // Asks the question of slot n's panel (save, overwrite or load); true when one is up.
    bool ChooseSlot(int n);
    // Asks whether to delete slot n.
    void AskDelete(int n);
    // The keys' focus over the panels: shown at the first press on the page's first panel; up and
    // down move it between the grid's rows, left and right along a row, stopping on a panel's
    // delete button after the panel, and past the row's end turn the page (the focus in the same
    // row of the new page, at its near end); decide chooses its panel or asks to delete. True when
    // the update's presses are taken.
    bool SteerPanels();
    // Moves the keys' focus one stop left (-1) or right (1).
    void StepAcross(int dx);
    void LightKeyFocus();
    int FirstPanel() const;
    bool HasDelete(int slot) const;
    CKeyFocus keyFocus_;
    int32_t keyPanel_ = 0;      // the slot the keys' focus stands on, 0 none
    bool keyOnDelete_ = false;  // on that panel's delete button
    TaskHandle frozenChoice_;
    uint8_t plainQuestion_ = 0;  // the engine's own question is up (or was, until the next update)
    std::map<std::string, std::unique_ptr<CSurface>> pictures_;
    CText pageFigure_;
    std::string pageFigureText_;
};
