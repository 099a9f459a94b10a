// CThumbnailSelect, the paged picture grid of the galleries, the medal screen and the scene
// menus: a list of entries (picture, label, enabled) shown one page of columns x rows at a time
// as the buttons of a button group it owns; two page buttons, the held up and down directions and
// the wheel turn the pages (wrapping at both ends). It draws nothing itself, and it leaves a chosen
// entry to the screen that owns it:
//   1. construct the grid, write the layout (before the first AddEntry), add the entries and the
//      page buttons;
//   2. LoadShadow(); 3. UseSystemSounds() where the screen plays sounds; 4. BuildPage() once;
//   5. each frame TakeChoice(): -1 or the chosen entry (the page buttons are the grid's own);
//   6. Suspend() while showing the entry, Resume() afterwards;
//   DeleteWithChild() closes it.
// Button ids: the entry index for entries 0..99, 100 the next-page and 101 the previous-page
// button. Entries from 100 on are kept but never shown (their ids would be the page buttons').
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/task/task.h"

class CSpriteButtonCtrl;

class CThumbnailSelect : public Task {
public:
    static constexpr int32_t kKind = 3;
    static constexpr float kPriority = 500.0f;
    static constexpr float kControlPriority = 3160.0f;
    static constexpr int kMaxEntries = 512;
    static constexpr int kShownEntries = 100;  // entries 0..99 can have a button
    static constexpr int kNextPageId = 100;
    static constexpr int kPrevPageId = 101;
    static constexpr int kInputLock = 30;
    static constexpr int kLabelX = -16, kLabelY = 70;

    struct Entry {
        std::string picture;  // from the data folder; empty: no button in the cell
        std::string label;    // shown under the picture; empty: none
        uint8_t enabled = 0;  // 0: drawn at half alpha, never chosen
    };

    // Creates the button group (scroll mode on, a decision closes nothing, the left and right
    // keys move a focus over the buttons in reading order, the first press showing it).
    CThumbnailSelect();
    // Deletes the button group when it is still there.
    ~CThumbnailSelect() override;
    void Update() override;
    void Draw() override {}

    // Appends an entry (nothing once 512 are held) and sets the last page from the layout in
    // force: (entries before this one) / (columns x rows); entries from 100 on change nothing.
    void AddEntry(const std::string& label, const std::string& picture, bool enabled);
    // Button 100 (next) / 101 (previous) from the picture at (x, y), enabled, without shadow.
    void SetNextPageButton(const std::string& picture, int x, int y);
    void SetPrevPageButton(const std::string& picture, int x, int y);
    // Replaces the entry buttons by those of the current page (held to 0..last page). A layout of
    // no columns or rows shows nothing. The keys' focus on a cell moves to the same place of the
    // new page, or the last cell before it.
    void BuildPage();
    // Deletes the button group, then the grid.
    void DeleteWithChild();

    // ---- the owner's side
    // The shadow picture, when named, becomes the group's shadow picture.
    void LoadShadow();
    // The group's cursor, decide and cancel sounds are the engine's "over", "click" and "cancel".
    void UseSystemSounds();
    // The entry chosen in this frame (0..99), else -1.
    int TakeChoice() const;
    // The group stops taking input while the owner shows the chosen entry.
    void Suspend();
    // The choice is forgotten (decided id -1, latch clear) and the group takes input again.
    void Resume();
    // The group, or null once it is gone.
    CSpriteButtonCtrl* Control() const;

    int32_t frameCounter = 0;
    std::array<Entry, kMaxEntries> entries{};
    int32_t entryCount = 0;
    std::string shadowPicture;
    int32_t columnStep = 212, rowStep = 128;
    int32_t originX = 180, originY = 130;
    int32_t labelSize = 16;
    int32_t columns = 3, rows = 3;
    int32_t currentPage = 0, lastPage = 0;
    std::string prevPicture, nextPicture;
    int32_t prevX = 0, prevY = 0, nextX = 0, nextY = 0;
    // The held up and down keys turn the pages (the owner clears it while the keys are elsewhere).
    uint8_t keyPages = 1;

private:
    int PerPage() const;
    void NextPage();
    void PrevPage();
    // Locks the input for 30 frames and clears the current and raw input words.
    static void LockInput();

    TaskHandle control_;
};
