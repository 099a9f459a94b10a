// The dialog chain shared by the message window's button row and the two menu bars: the
// confirmation and system-menu definitions, the pending action that carries a chain across
// updates, the follow-up step that acts on the dialog's answer, the two hover sliders and the
// actions the buttons call (quick save and load, the slot and options screens, title, exit).
//
// The owners differ only in their table (follow-up codes, input lock, slider ids, what config
// does) and in the Open/Close they are reopened and hidden with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"

class CSpriteButtonCtrl;
class TiXmlElement;

// One button of a dialog definition; an empty normal picture leaves it out of the dialog.
struct DialogButtonDef {
    std::string normal, over;
    int32_t x = 0, y = 0;  // relative to the dialog
};

// A yes / no (/ close) confirmation: base picture and screen position, then its buttons in the
// order they are added (the first, when added, answers 0 and confirms).
struct ConfirmDialogDef {
    std::string base;
    int32_t x = 0, y = 0;
    std::array<DialogButtonDef, 3> buttons;
    bool Answerable() const { return !buttons[0].normal.empty(); }
};

// The system-menu popup: close, title, save, load, config, exit.
struct SystemMenuDef {
    std::string base;
    int32_t x = 0, y = 0;
    std::array<DialogButtonDef, kSystemMenuButtons> buttons;
};

enum AdvConfirm : int { kConfirmQuickSave = 0, kConfirmQuickLoad, kConfirmExit, kConfirmTitle };
constexpr int kConfirmCount = 4;

// What tells the window's chain from a bar's.
struct DialogChainTable {
    // Follow-up codes of the chains (the pending action while a dialog of that chain is up).
    int32_t quickSave, quickLoad, systemMenu, title, exit;
    int32_t config;              // a config button acting on the next update; 0 when the owner has none
    int32_t lockFrames;          // input lock after a decision
    bool hideOwnerForConfig;     // the system menu's config answer also closes the owner
    bool cancelHidesInShooting;  // the cancel press hides the window while the shooting world plays
    int volumeButton, volumeSlider, alphaButton, alphaSlider;
    bool volumeWrittenOnlyWhileHovered;  // else written on every update and never read back
};

extern const DialogChainTable kTextWindowChain;
extern const DialogChainTable kMenuBarChain;

// The owner's reopen and hide (CAdvText / CAdvMenu Open and Close).
class IAdvChainOwner {
public:
    virtual ~IAdvChainOwner() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

class CAdvDialogChain {
public:
    static constexpr int kSliderHoverFrames = 15;
    static constexpr int kCancelLockFrames = 30;

    CAdvDialogChain(const DialogChainTable& table, IAdvChainOwner& owner) : table_(table), owner_(owner) {}

    // ---- definitions
    void SetSystemMenuBase(const std::string& file, int x, int y);
    void SetSystemMenuButton(int which, const std::string& normal, const std::string& over, int x, int y);
    // The four confirmations from a `dialog` element's children quicksave, quickload, exit and
    // title (x, y, file; children yes, no, close with x, y, over, normal). Null reads nothing.
    void ReadConfirmations(const TiXmlElement* dialog);

    // ---- opening the dialogs
    // The confirmation's picture dialog (cancel answers it as no does) when its definition has a first
    // button, every button it names has its picture and the picture dialog is built; otherwise the engine's
    // plain question with はい and いいえ. Never a dialog that cannot be answered.
    void OpenConfirm(int which);
    // The system-menu popup (save and load disabled during a scene replay); a button whose
    // picture does not load is left out, as one not named, and every button keeps its own
    // meaning whatever is left out before it; cancel closes it as its close button does. False,
    // with nothing opened, when the popup would have no button that can be chosen or the picture
    // dialog is not built.
    bool OpenSystemMenu();
    // Whether the popup can be opened at all (the owner disables its button otherwise).
    bool SystemMenuAvailable() const;

    // ---- the update's steps
    // Acts on the pending action and CMain's dialog answer; true when the update ends here.
    // Otherwise the pending action is 0 afterwards.
    bool FollowUp();
    // The alpha slider, then the volume slider.
    void UpdateSliders(CSpriteButtonCtrl& buttons);
    // A cancel press hides the message window through the hide-window screen (with the input
    // locked 30 frames); true when it did.
    bool HideOnCancel();
    // The decision's input lock: the owner's frames, the pad and input words cleared.
    void LockInput() const;

    // ---- actions
    static bool SceneReplay();
    static bool SlotRoutinesBuilt();
    static bool SlotScreenBuilt();
    static bool SettingsBuilt();
    static bool CalendarPresent();
    // Deletes the screenshot so that the slot writer takes a fresh one, then saves slot 0.
    static void QuickSave();
    static bool QuickLoad();
    static void OpenSlotScreen(const char* mode);  // "save" or "load"
    void AskWindowBack() const;
    static void OpenSettings();
    static void ToggleCalendar();
    void RestartAtTitle() const;
    static void RequestQuit();

    const DialogChainTable& table() const { return table_; }

    std::array<ConfirmDialogDef, kConfirmCount> confirms;
    SystemMenuDef systemMenu;
    int32_t pendingAction = 0;
    int32_t alphaSliderTimer = 0;
    int32_t volumeSliderTimer = 0;
    std::string titleLabel = "TITLE";

private:
    enum : int8_t { kUnknown = -1, kFails = 0, kLoads = 1 };
    // Whether the system menu's button is named and its picture loads (asked once a definition).
    bool MenuButtonPresent(int which) const;

    const DialogChainTable& table_;
    IAdvChainOwner& owner_;
    mutable std::array<int8_t, kSystemMenuButtons> menuPictures_{kUnknown, kUnknown, kUnknown,
                                                                 kUnknown, kUnknown, kUnknown};
    // The menu button (kMenuClose ..) of each answer of the popup last opened, in the order added
    // (all six in their own order until one is opened).
    std::array<int, kSystemMenuButtons> menuAnswers_{kMenuClose, kMenuTitle,  kMenuSave,
                                                     kMenuLoad,  kMenuConfig, kMenuExit};
    int menuAnswerCount_ = kSystemMenuButtons;
    // The menu button an answer of the popup stands for (-1: none).
    int MenuButtonOfAnswer(int32_t answer) const;
};
