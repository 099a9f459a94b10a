// CAdvButtonRow, what the message window's button row and the menu bars' rows have in common:
// buttons added to the owner's button control by id, the skip and auto marks (a picture over the
// button while its mode is on) and the row's own decide, cursor and close sounds. Each owner keeps
// its control, its ids and how it draws the marks.
#pragma once

#include <cstdint>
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
    // Loads the row's sounds and gives them to the control.
    void SetSounds(CSpriteButtonCtrl* ctrl, const std::string& click, const std::string& over,
                   const std::string& cancel);

    Mark skipMark, autoMark;
    CSystemSound clickSound, overSound, cancelSound;
    bool ownSounds = false;  // SetSounds replaced the engine's system sounds

private:
    bool pictureRequired_;
};
