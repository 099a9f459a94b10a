// The save-slot ring: the shooting game's 20 save slots as entries on a turning ring. The entry at
// the front is selected; an occupied slot offers continue or delete, an empty one a new game
// (difficulty, then the name entry). Continue loads the slot and enters the run where it was
// saved; cancel goes back to the title. The ring reads only the head of each slot file for its
// previews, so building it touches neither the current record nor the replay streams, and a slot
// whose run values lie outside their ranges shows as empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/figure/sprite_figure.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "media/text/text.h"

class CGameData;

namespace tolvimar {

constexpr int kShootingSlots = 20;

// Whether the record's run values lie in their ranges: stage 1..13, EX flag 0 or 1, difficulty
// 2..4, and lives, bombs, option level and score as a run carries them (ReplayStartValues). A
// record failing this is damaged: its card says so and it is never continued.
bool IsSoundShootingRun(const CGameData& record);
// The character picture of a used slot: 3 x type + difficulty column (+12 in EX mode); an
// unknown type name or difficulty gives column and type 0.
int SlotPictureIndex(const std::string& typeName, int32_t difficulty, int32_t exMode);

// What an entry shows of slot n, read from the head of its file into `scratch`.
struct SlotPreview {
    bool used = false;
    // A file (or its ".bak") is there but holds no sound run: the card says the slot is damaged,
    // and choosing it asks whether to delete it before it can take a new game.
    bool damaged = false;
    int picture = 0;
    int stageLabel = 1;
    bool finished = false;  // the run was played to its end
    std::string name, date;
    int64_t score = 0;
};
SlotPreview ReadSlotPreview(CGameData& scratch, int slot);

// Loads slot n into the current record, its replay file into the input streams (empty streams
// when it has none). False, with the record and streams untouched, when the slot cannot be read
// or holds a damaged run. A slot at a stage the loaded scripts lack goes on at the last stage up to
// it that they hold; with none, one box says why and the slot stays as it is (false).
bool ContinueFromSlot(int slot);

class CSaveSlotSub : public Task {
public:
    static constexpr int32_t kTaskKind = 37;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr float kSlideStart = 512.0f;

    CSaveSlotSub(int slot, const SlotPreview& preview, CSurface* highlightFrame,
                 std::array<CSurface, 24>* characters, CSurface* emptyPicture,
                 std::array<CSurface, 13>* stageLabels);
    void Update() override;
    void Draw() override;
    // The point lies strictly inside the entry's picture centred on its position (16 x 16 while
    // not ready).
    virtual bool HitTest(int32_t px, int32_t py) const;

    CSurface* Picture() const;

    int32_t frame = 0;
    float x = 0.0f, y = 0.0f;
    uint8_t closing = 0;
    float slide = kSlideStart;
    float alpha = 1.0f;
    float highlightAlpha = 0.0f;
    uint8_t highlighted = 0;
    int32_t slot;
    int32_t stageLabel = 1;
    uint8_t used = 0;
    uint8_t damaged = 0;
    uint8_t ready = 0;
    int32_t pictureIndex = 0;
    CSurface* highlightFrame;
    std::array<CSurface, 24>* characters;
    CSurface* emptyPicture;
    std::array<CSurface, 13>* stageLabels;
    CText nameText, dateText, damagedText;
    // A finished run's card says so where the stage's label stands.
    uint8_t finished = 0;
    CText finishedText;
    CSpriteFigure scoreFigure;
};

class CSaveSlot : public Task {
public:
    static constexpr int32_t kTaskKind = 36;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr float kFadeSpeed = 0.02f;
    static constexpr float kDialogX = 250.0f;
    enum State {
        kBrowsing = 0,
        kContinueDialog = 1,
        kNewGameDialog = 2,
        kDifficultyDialog = 3,
        kDeleteDialog = 4
    };

    CSaveSlot();
    ~CSaveSlot() override;
    void Update() override;
    void Draw() override;

    // Places the entries for the ring angle R and, while browsing, selects the front one.
    void RingStep();
    // The angle of entry i on the ring.
    float EntryAngle(int i) const;
    CSaveSlotSub* Entry(int i) const { return entries[static_cast<size_t>(i)].As<CSaveSlotSub>(); }
    // Creates the 20 entries (replacing any) and places them.
    void CreateEntries();

    int32_t frame = 0;
    CSprite bar;
    CSurface neko, balloon, highlightFrame;
    CSE offerVoice, deleteVoice, leaveVoice;
    std::array<CSurface, 24> characters;
    CSurface emptyPicture;
    std::array<CSurface, 13> stageLabels;
    TaskHandle dialog;
    int32_t state = kBrowsing;
    int32_t selected = 0, previous = 0;
    float ringAngle = 0.0f, ringTarget = 0.0f;
    std::array<TaskHandle, kShootingSlots> entries{};
    uint8_t leavingToTitle = 0, leavingIntoRun = 0;

private:
    void OpenEntryDialog();
    void TakeDialogAnswer(int answer);
    void Browse();
    void ContinueRun();
    void ReplaceEntry(int slot);
};

// Every picture, sprite profile and sound of the ring, the name entry, the character select and
// the stage select (for sample data sets).
std::vector<std::string> SlotScreensFiles();

// Opens the ring (the title's way in after normal or EX mode was chosen and the run reset).
void OpenSaveSlotRing();

}  // namespace tolvimar
