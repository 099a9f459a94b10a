// CAdvButtonRow, what the message window's button row and the menu bars' rows have in common:
// buttons added to the owner's button control by id, the skip and auto marks (a picture over the
// button while its mode is on) and the row's own decide, cursor and close sounds. Each owner keeps
// its control, its ids and how it draws the marks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"

class CSpriteButtonCtrl;
class TiXmlElement;

class CAdvButtonRow {
public:
    // pictureRequired: a button without its normal picture is not added (the menu bars' rule);
    // otherwise it is added as given (the message window's).
    explicit CAdvButtonRow(bool pictureRequired) : pictureRequired_(pictureRequired) {}

    struct Mark {
        int32_t x = 0, y = 0;  // relative to the row, as its button
        CSprite sprite;
    };

    // A new button control for a row: input off until its owner opens it, kept open after a
    // decision, the buttons' hit margins set.
    static TaskHandle NewControl();
    // Adds (or replaces) button id of the control; nothing without a control.
    void Add(CSpriteButtonCtrl* ctrl, int id, int x, int y, const std::string& normal,
             const std::string& over) const;
    // Adds the button and puts the mark `on` (none when empty) at its place.
    void AddMarked(CSpriteButtonCtrl* ctrl, int id, int x, int y, const std::string& normal,
                   const std::string& over, const std::string& on, Mark& mark) const;
    // While a modal dialog is up (CMain's modal) the row takes no part: frozen (drawn, not lit, no
    // press taken), its lit buttons back to normal and a decision it took dropped, so nothing is
    // carried out once the dialog has gone. Owners call it on every update.
    static void HoldWhileModal(CSpriteButtonCtrl* ctrl);
    // Shows or hides the row with its owner (a hidden row neither updates nor draws); a row that
    // goes leaves no button lit.
    static void ShowWithOwner(CSpriteButtonCtrl* ctrl, bool shown);
    // Adds hover slider `id` from the layout's `slider` element: hidden, at the setting it edits
    // (the message window's alpha when `editsAlpha`, else the auxiliary volume). Nothing without
    // a control or an element.
    static void AddSlider(CSpriteButtonCtrl* ctrl, int id, const TiXmlElement* slider, bool editsAlpha);
    // ---- the keys' way into a row. The focus is the control's own (-1: none), lit by the control
    // while the player is on the keys and taken away by the mouse. Left and right move it along
    // the row in screen order over the buttons that do something when chosen; decide chooses it
    // (the control's decision, as a click's).
    enum class RowKey { kNone, kUp, kDown, kLeave };
    // Whether the keys' focus stands on a button of the row.
    static bool HasKeyFocus(const CSpriteButtonCtrl* ctrl);
    // The focus onto button `preferred` when the keys can choose it, else onto the row's first;
    // false (no focus) when none can be chosen. The press that did it is spent.
    bool TakeKeyFocus(CSpriteButtonCtrl* ctrl, int preferred) const;
    // The row's choosable button at its end that way (step < 0 the first in screen order, > 0
    // the last); -1 when none can be chosen.
    int End(const CSpriteButtonCtrl* ctrl, int step) const;
    // With the focus on the row: left and right move it, cancel takes it away (kLeave); up and
    // down are the owner's to act on (kUp, kDown). Every press it answers is spent, so neither the
    // story nor another group takes it.
    RowKey SteerKeys(CSpriteButtonCtrl* ctrl) const;
    // The buttons the keys pass over (sliders and the buttons that open them, which the pointer
    // works); ids outside 0..31 are ignored.
    void SkipForKeys(std::initializer_list<int> ids);

    // Loads the row's sounds and gives them to the control.
    void SetSounds(CSpriteButtonCtrl* ctrl, const std::string& click, const std::string& over,
                   const std::string& cancel);

    Mark skipMark, autoMark;
    CSystemSound clickSound, overSound, cancelSound;
    bool ownSounds = false;  // SetSounds replaced the engine's system sounds

private:
    bool Choosable(const CSpriteButtonCtrl* ctrl, int id) const;
    // The choosable button next to `from` in screen order (step +1 right, -1 left); `from` itself
    // when there is none that way.
    int Neighbour(const CSpriteButtonCtrl* ctrl, int from, int step) const;

    bool pictureRequired_;
    uint32_t keySkip_ = 0;
};
