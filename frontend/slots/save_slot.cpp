/*
 * Builds the save-slot ring. CSaveSlot loads the shared pictures once and creates one CSaveSlotSub
 * task per slot, each holding a preview read from the slot file's head and pointers into the
 * ring's picture arrays. Every Update, RingStep places the entries on an ellipse from ringAngle,
 * ranks them by depth and selects the frontmost, while ringAngle eases toward the input-driven
 * ringTarget. Decide opens a chain of continue, new-game, delete and difficulty dialogs tracked by
 * state, whose answers return through g_Main->dialogResult. A continue fades to black and resumes
 * the run through ContinueFromSlot, a new game fades to white into the name entry, and cancel
 * fades to black back to the title.
 */
#include "frontend/slots/save_slot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/file/file_preload.h"
#include "core/input/input.h"
#include "core/input/replay.h"
#include "core/save/game_data.h"
#include "core/save/save_backup.h"
#include "core/util/fastmath.h"
#include "frontend/common/screen_helpers.h"
#include "frontend/slots/character_select.h"
#include "frontend/slots/name_entry.h"
#include "frontend/slots/stage_select.h"
#include "frontend/title/title.h"
#include "media/sound/sound_objects.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/banners.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/scenery/handovers.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"
#include "shooting/world_seams.h"

namespace tolvimar {

namespace {

constexpr int32_t kMenuBackKind = 6;
constexpr int32_t kFinishedStage = 13;
constexpr int32_t kInformationKind = 34;
constexpr int32_t kEffectKind = 20;
constexpr int32_t kRankingKind = 32;
// Angle in radians between neighbouring entries, about 0.317 (roughly 18 degrees).
constexpr float kRingStep = 6.5f / 20.5f;
// Each frame ringAngle becomes (ringAngle + ringTarget) · 5/6, whose fixed point is 5 ·
// ringTarget; for example ringTarget 0.1 lets ringAngle settle at 0.5.
constexpr float kRingSettle = 5.0f / 6.0f;

constexpr const char* kBar = "System\\Slot\\bar\\bar.ssf";
constexpr const char* kNeko = "System\\Slot\\neko.png";
constexpr const char* kBalloon = "System\\Slot\\fukidasi.png";
constexpr const char* kHighlight = "System\\Slot\\slot_hi.png";
constexpr const char* kEmpty = "System\\Slot\\slot_nodata.png";
constexpr const char* kMenu = "System\\Slot\\menu.png";
constexpr const char* kOfferVoice = "Sound\\Tolvimar\\B0496.wav";
constexpr const char* kDeleteVoice = "Sound\\Tolvimar\\B0497.wav";
constexpr const char* kLeaveVoice = "Sound\\Tolvimar\\B0498.wav";
constexpr const char* kMusic = "bgm\\menu1.ogg";
constexpr int64_t kMusicLoop = 77062;

// Indexed by SlotPictureIndex: three difficulty columns for each of four characters, then the same
// twelve again for EX mode.
constexpr const char* kCharacterPictures[24] = {
    "slot_tolvimar_easy.png",    "slot_tolvimar.png",    "slot_tolvimar_hard.png",
    "slot_pelzorin_easy.png",    "slot_pelzorin.png",    "slot_pelzorin_hard.png",
    "SLOT_QUESSRA_EASY.png",     "SLOT_QUESSRA.png",     "SLOT_QUESSRA_HARD.png",
    "slot_dark_easy.png",        "slot_dark.png",        "slot_dark_hard.png",
    "slot_tolvimar_easy_ex.png", "slot_tolvimar_ex.png", "slot_tolvimar_hard_ex.png",
    "slot_pelzorin_easy_ex.png", "slot_pelzorin_ex.png", "slot_pelzorin_hard_ex.png",
    "SLOT_QUESSRA_EASY_ex.png",  "SLOT_QUESSRA_ex.png",  "SLOT_QUESSRA_HARD_ex.png",
    "slot_dark_easy_ex.png",     "slot_dark_ex.png",     "slot_dark_hard_ex.png",
};
// Stage labels by stage 0..12; 0, 10 and 12 have none.
constexpr const char* kStageLabels[13] = {
    nullptr,
    "System\\Slot\\STAGE_01.png",
    "System\\Slot\\STAGE_02.png",
    "System\\Slot\\STAGE_03.png",
    "System\\Slot\\STAGE_04.png",
    "System\\Slot\\STAGE_05.png",
    "System\\Slot\\STAGE_06.png",
    "System\\Slot\\STAGE_07.png",
    "System\\Slot\\STAGE_EX.png",
    "System\\Slot\\STAGE_HELL.png",
    nullptr,
    "System\\Slot\\STAGE_ST.png",
    nullptr,
};

constexpr const char* kYesNo = "System\\Dialog\\YesNo\\";
// What the card of a damaged slot says, where a used card shows its stage.
constexpr const char* kDamagedCard = "DAMAGED DATA";

struct DialogButton {
    const char* normal;
    const char* hover;
    int x, y;
};
constexpr DialogButton kYes{"yes_or_no_b_yes_01.png", "yes_or_no_b_yes_02.png", 70, 185};
constexpr DialogButton kNo{"yes_or_no_b_no_01.png", "yes_or_no_b_no_02.png", 195, 185};
constexpr DialogButton kDelete{"slotdelete_01.png", "slotdelete_02.png", 130, 240};

// Buttons are added as yes, no, delete, so dialog answers are 0 yes, 1 no and 2 delete; without
// withDelete the loop stops before the delete button.
CGraphicDialog* OpenYesNo(const char* picture, float y, bool withDelete) {
    auto* d = new CGraphicDialog(std::string(kYesNo) + picture, CSaveSlot::kDialogX, y);
    if (!d) return nullptr;
    for (const DialogButton* b : {&kYes, &kNo, &kDelete}) {
        if (b == &kDelete && !withDelete) break;
        d->AddButton(std::string(kYesNo) + b->normal, std::string(kYesNo) + b->hover, b->x, b->y);
    }
    d->CenterButtons();
    return d;
}

// Black text with a light grey edge, the same edge the name entry uses; the font settings are
// applied before the text is set.
void SetUpText(CText& text, int size, const std::string& value) {
    text.SetFontSize(size);
    text.SetColor(0);
    text.edge = 1;
    text.edgeColor = 0xC0C0C0u;
    text.ApplyFont();
    text.SetText(value);
}

}  // namespace

// A record counts only with stage 1..13, EX mode 0 or 1, difficulty 2..4 and carried values that
// Held accepts; stage 0 or difficulty 5, for example, fails. ReadSlotPreview marks a loaded slot
// that fails as damaged and ContinueFromSlot refuses it.
bool IsSoundShootingRun(const CGameData& record) {
    const int32_t stage = record.GetStage(), ex = record.GetExMode(), difficulty = record.GetDifficulty();
    const ReplayStartValues carried{record.GetLives(), record.GetBombs(), record.GetOptionLevel(),
                                    record.GetScore()};
    return stage >= 1 && stage <= kFinishedStage && (ex == 0 || ex == 1) && difficulty >= 2 &&
           difficulty <= 4 && carried.Held();
}

// An unknown type or a difficulty outside 2..4 resets both type and column to 0, but EX mode still
// adds 12; for example type 1, difficulty 4, EX 1 gives 3 + 2 + 12 = 17, and type -1 with EX 1
// gives 12.
int SlotPictureIndex(const std::string& typeName, int32_t difficulty, int32_t exMode) {
    int type = PlayerTypeOfName(typeName);
    int column = difficulty - 2;
    if (type < 0 || column < 0 || column > 2) type = column = 0;
    return 3 * type + column + (exMode == 1 ? 12 : 0);
}

// Three outcomes: an unreadable head gives an unused preview that is damaged only if the file
// exists, so a missing file reads as an empty slot; a head IsSoundShootingRun rejects is logged
// and damaged; anything else is used.
SlotPreview ReadSlotPreview(CGameData& scratch, int slot) {
    SlotPreview p;
    if (!scratch.LoadSlotHead(CGameData::SlotFileName(slot))) {
        p.damaged = CGameData::SlotFileExists(slot);  // the reader said why
        return p;
    }
    if (!IsSoundShootingRun(scratch)) {
        SaveLog(("damaged (a run no game reaches: stage " + std::to_string(scratch.GetStage()) + ", lives " +
                 std::to_string(scratch.GetLives()) + ", bombs " + std::to_string(scratch.GetBombs()) +
                 ", option level " + std::to_string(scratch.GetOptionLevel()) + ", score " +
                 std::to_string(scratch.GetScore()) + ")")
                    .c_str(),
                g_SaveFolder + CGameData::SlotFileName(slot));
        p.damaged = true;
        return p;
    }
    p.used = true;
    p.picture = SlotPictureIndex(scratch.GetPlayerTypeName(), scratch.GetDifficulty(), scratch.GetExMode());
    // The clamp sends the finished stage 13 to label 12, which has no picture; the entry shows its
    // ALL CLEAR text instead.
    p.stageLabel = std::clamp(scratch.GetStage(), 1, 12);
    p.finished = scratch.GetStage() == kFinishedStage;
    p.name = scratch.GetPlayerName();
    p.date = scratch.GetSaveDateText();
    p.score = scratch.GetScore();
    return p;
}

// The whole slot is loaded into a separate record and copied into g_GameData only after every
// check passes, so a refused slot leaves the current record as it was.
bool ContinueFromSlot(int slot) {
    if (!g_GameData) return false;
    auto loaded = std::make_unique<CGameData>();
    if (!loaded->LoadSlotData(CGameData::SlotFileName(slot)) || !IsSoundShootingRun(*loaded)) return false;
    // A slot written by a game whose scripts held more stages goes on at the last one they hold
    // now; the slot itself is written again only when that stage is cleared.
    const int32_t stage = loaded->GetStage();
    if (stage != kFinishedStage && StageScriptMissing(stage, loaded->GetExMode() != 0)) {
        const int held = LastScriptedStageUpTo(stage, loaded->GetExMode() != 0);
        // held 0 means no stage up to this one has a script; the error names the slot and the
        // stage and the slot is refused.
        if (held == 0) {
            ShowFatalError("スロット%dのステージ %d を始められません: スクリプトにステージの関数がありません",
                           slot, stage);
            return false;
        }
        loaded->SetStage(held);
    }
    g_GameData->AssignFrom(*loaded);
    g_GameData->speedFactor = loaded->speedFactor;
    g_GameData->slotDataFlag = 1;
    g_GameData->LoadSlotReplay(slot);
    return true;
}

// ---- an entry ----

CSaveSlotSub::CSaveSlotSub(int n, const SlotPreview& preview, CSurface* highlight,
                           std::array<CSurface, 24>* pictures, CSurface* empty,
                           std::array<CSurface, 13>* labels)
    : slot(n), highlightFrame(highlight), characters(pictures), emptyPicture(empty), stageLabels(labels) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // The entry works only from the preview it is given and never reads the slot file; its picture
    // pointers point into the ring's arrays.
    used = preview.used ? 1 : 0;
    damaged = preview.damaged ? 1 : 0;
    if (damaged) SetUpText(damagedText, 16, kDamagedCard);
    pictureIndex = preview.picture;
    stageLabel = preview.stageLabel;
    if (used) {
        SetUpText(nameText, 16, preview.name);
        SetUpText(dateText, 11, preview.date);
        finished = preview.finished ? 1 : 0;
        if (finished) SetUpText(finishedText, 16, "ALL CLEAR");
        scoreFigure.sprite = WorldSpriteOrNull(WorldSprite::kScoreDigits);
        scoreFigure.digitWidth = 16;
        scoreFigure.firstDigitScaled = true;
        scoreFigure.firstDigitScale = 1.3f;
        // Value, text and remainder are filled in alongside SetValueNow so every field of the
        // figure holds the final score at once.
        scoreFigure.SetValueNow(preview.score);
        scoreFigure.value = preview.score;
        scoreFigure.text = std::to_string(preview.score);
        scoreFigure.remainder = 0.0f;
    }
    // Until ready is set, HitTest uses a 16 by 16 box and Draw shows nothing.
    ready = 1;
}

// Any unused slot, damaged ones included, shows the empty picture; the index is clamped to the 24
// character pictures.
CSurface* CSaveSlotSub::Picture() const {
    if (!used) return emptyPicture;
    return &(*characters)[static_cast<size_t>(std::clamp(pictureIndex, 0, 23))];
}

// The box is centred on x, y and ignores slide, so a sliding entry is hit where it settles; edges
// are exclusive.
bool CSaveSlotSub::HitTest(int32_t px, int32_t py) const {
    int32_t w = 16, h = 16;
    if (ready) {
        const CSurface* p = Picture();
        w = p ? p->width : 16;
        h = p ? p->height : 16;
    }
    const float fx = static_cast<float>(px), fy = static_cast<float>(py);
    return x - w / 2.0f < fx && fx < x + w / 2.0f && y - h / 2.0f < fy && fy < y + h / 2.0f;
}

void CSaveSlotSub::Update() {
    ++frame;
    // A closing entry's slide grows by 10% a frame from the 4 TakeDialogAnswer gives it until it
    // passes kSlideStart, then the entry deletes itself.
    if (closing) {
        slide *= 1.1f;
        if (slide > kSlideStart) delete this;
        return;
    }
    // Otherwise slide shrinks by 1/11 each frame toward 0, easing the entry into its place.
    slide *= 10.0f / 11.0f;
}

void CSaveSlotSub::Draw() {
    if (!ready) return;
    const float px = x + slide;
    // RingStep sets alpha between 0.5 at the back and 1 at the front; the clamp keeps drawing
    // within 0..1.
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    if (CSurface* p = Picture(); p && p->loaded) p->DrawCentered(px, y, a, 0);
    if (damaged) damagedText.Draw(px - 136.0f, y - 48.0f, a);
    if (used) {
        nameText.Draw(px - 136.0f, y - 4.0f, a);
        dateText.Draw(px - 136.0f, y - 24.0f, a);
        scoreFigure.alpha = static_cast<int32_t>(a * 255.0f);
        scoreFigure.Draw(static_cast<int>(px), static_cast<int>(y + 30.0f));
        // Labels whose path is null never load, so stages 0, 10 and 12 draw no label.
        CSurface& label = (*stageLabels)[static_cast<size_t>(std::clamp(stageLabel, 0, 12))];
        if (finished) {
            finishedText.Draw(px - 136.0f, y - 50.0f, a);
        } else if (label.loaded) {
            label.Draw(px - 136.0f, y - 48.0f, a, 0);
        }
    }
    // While highlighted, highlightAlpha follows sin(frame·0.1) + 1, ranging 0..2 and clamped to 1
    // when drawn, so the frame shows fully for about half of each 63-frame cycle. Once not
    // highlighted it fades by 0.05 a frame from as much as 2, taking up to 40 frames.
    if (highlighted) highlightAlpha = std::sin(static_cast<float>(frame) * 0.1f) + 1.0f;
    if (highlightAlpha > 0.0f && highlightFrame && highlightFrame->loaded)
        highlightFrame->DrawCentered(px, y, std::clamp(highlightAlpha, 0.0f, 1.0f), 0);
    highlightAlpha -= 0.05f;
}

// ---- the ring ----

CSaveSlot::CSaveSlot() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    if (g_ShootingWorld) g_ShootingWorld->PreloadResources();
    SetLoading(true);
    bar.Load(true, false, false, false, kBar);
    neko.Load(false, false, true, kNeko);
    balloon.Load(false, false, true, kBalloon);
    highlightFrame.Load(false, false, true, kHighlight);
    offerVoice.Load(kOfferVoice);
    deleteVoice.Load(kDeleteVoice);
    leaveVoice.Load(kLeaveVoice);
    for (size_t i = 0; i < characters.size(); ++i)
        characters[i].Load(false, false, true, std::string("System\\Slot\\") + kCharacterPictures[i]);
    emptyPicture.Load(false, false, true, kEmpty);
    for (size_t i = 0; i < stageLabels.size(); ++i)
        if (kStageLabels[i]) stageLabels[i].Load(false, false, true, kStageLabels[i]);
    new CInformation(kMenu, 535.0f);
    KillTasksOfKind(kMenuBackKind);
    new CMenuBack();
    SetLoading(false);
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(kMusic, true, kMusicLoop);
    // Entries are created after the shared pictures load, since each keeps pointers to them.
    CreateEntries();
    if (g_Main) {
        // fadeValue -1 is full black, fading toward clear; dialogResult -1 means no answer is
        // pending.
        g_Main->fadeValue = -1.0f;
        g_Main->fadeSpeed = kFadeSpeed;
        g_Main->fadeTarget = 0.0f;
        g_Main->dialogResult = -1;
        g_Main->dialogOpen = 0;
    }
}

CSaveSlot::~CSaveSlot() {
    ReleasePreloadedFiles(0);
    KillTasksOfKind(kEffectKind);
    KillTasksOfKind(kRankingKind);
}

// Entry i sits at i · kRingStep past ringAngle; with ringAngle 0, entry 3 is at about 0.95.
float CSaveSlot::EntryAngle(int i) const {
    return static_cast<float>(i) * kRingStep + ringAngle;
}

// Each index's old entry is deleted before its replacement is made, and RingStep then gives the
// new entries their positions at once.
void CSaveSlot::CreateEntries() {
    CGameData scratch;
    for (int i = 0; i < kShootingSlots; ++i) {
        delete entries[static_cast<size_t>(i)].Get();
        auto* e = new CSaveSlotSub(i, ReadSlotPreview(scratch, i), &highlightFrame, &characters,
                                   &emptyPicture, &stageLabels);
        entries[static_cast<size_t>(i)] = e ? e->Handle() : TaskHandle();
    }
    RingStep();
}

// Unlike CreateEntries this does not delete the old entry: the caller marks it closing so it
// slides out and deletes itself, and the next RingStep places the new one.
void CSaveSlot::ReplaceEntry(int slot) {
    CGameData scratch;
    auto* e = new CSaveSlotSub(slot, ReadSlotPreview(scratch, slot), &highlightFrame, &characters,
                               &emptyPicture, &stageLabels);
    entries[static_cast<size_t>(slot)] = e ? e->Handle() : TaskHandle();
}

// Entries lie on an ellipse centred at (1000, 320) with horizontal radius 320 and vertical 400;
// cos 1 puts an entry at x 680, the leftmost point, and makes it the front. Priority 2190 + cos
// gives front entries the higher priority, and alpha falls from 1 at the front to 0.5 at the back.
void CSaveSlot::RingStep() {
    float best = 0.0f;
    int front = -1;
    for (int i = 0; i < kShootingSlots; ++i) {
        CSaveSlotSub* e = Entry(i);
        if (!e) continue;
        const float angle = EntryAngle(i);
        const float exactCos = std::cos(angle);
        const float fastCos = FastCos(angle);
        e->x = 1000.0f - 320.0f * exactCos;
        e->y = 320.0f + 400.0f * FastSin(angle);
        e->SetPriority(2190.0f + fastCos);
        e->alpha = 0.75f + 0.25f * fastCos;
        // best starts at 0, so if no entry has a positive cosine front stays -1 and selected is
        // kept.
        if (exactCos > best) {
            best = exactCos;
            front = i;
        }
    }
    // Selection and highlight change only while browsing, so the selected slot stays fixed while a
    // dialog is open.
    if (state != kBrowsing) return;
    if (front >= 0) selected = front;
    for (int i = 0; i < kShootingSlots; ++i)
        if (CSaveSlotSub* e = Entry(i)) e->highlighted = i == selected ? 1 : 0;
}

void CSaveSlot::Update() {
    ++frame;
    RingStep();
    if (selected != previous) PlayWorldSound(WorldSound::kOver);
    previous = selected;
    ringAngle = (ringAngle + ringTarget) * kRingSettle;
    if (!g_Main) return;
    CMain& m = *g_Main;

    // The ring waits for the black fade to finish before removing its companion tasks and opening
    // the title.
    if (leavingToTitle) {
        if (m.fadeValue != -1.0f) return;
        KillTasksOfKind(kMenuBackKind);
        KillTasksOfKind(kInformationKind);
        KillTasksOfKind(CSaveSlotSub::kTaskKind);
        if (g_StageSeams.createTitle) g_StageSeams.createTitle(true);
        delete this;
        return;
    }
    // leavingIntoRun covers both exits: a continue fades to black (-1) and resumes the run, a new
    // game fades to white (1) and opens the name entry.
    if (leavingIntoRun) {
        if (m.fadeValue == -1.0f) {
            ContinueRun();
        } else if (m.fadeValue == 1.0f) {
            KillTasksOfKind(kInformationKind);
            KillTasksOfKind(CSaveSlotSub::kTaskKind);
            new CNameEntry();
            delete this;
        }
        return;
    }
    // While a dialog is open only cancel is handled; it closes the dialog and returns to browsing
    // with no answer taken.
    if (m.dialogOpen) {
        if (m.input.IsPushedCancel()) {
            if (auto* d = dialog.As<CGraphicDialog>()) d->Close();
            dialog = TaskHandle();
            state = kBrowsing;
        }
        return;
    }
    if (state == kBrowsing) {
        Browse();
        return;
    }
    // Outside browsing, with no dialog open and no answer yet, the ring just waits.
    if (m.dialogResult < 0) return;
    const int answer = m.dialogResult;
    m.dialogResult = -1;
    dialog = TaskHandle();
    TakeDialogAnswer(answer);
}

// The dialog follows the selected entry: a damaged one offers deletion only, a used one continue
// with a delete button, an empty one a new game; state records which for TakeDialogAnswer.
void CSaveSlot::OpenEntryDialog() {
    CSaveSlotSub* e = Entry(selected);
    if (!e) return;
    offerVoice.Play(false, 0);
    if (const CSurface* p = e->Picture())
        ClickBurst(e->x - p->width / 2.0f, e->y - p->height / 2.0f, static_cast<float>(p->width),
                   static_cast<float>(p->height));
    PlayWorldSound(WorldSound::kClick);
    if (e->damaged) {
        // A damaged slot is never overwritten unasked: deleting it is offered first; once deleted,
        // it takes a new game as an empty one does.
        deleteVoice.Play(false, 0);
        CGraphicDialog* d = OpenYesNo("slot3_main.png", 120.0f, false);
        dialog = d ? d->Handle() : TaskHandle();
        state = kDeleteDialog;
        return;
    }
    CGraphicDialog* d =
        e->used ? OpenYesNo("slot2_main.png", 100.0f, true) : OpenYesNo("slot2_main_mini.png", 120.0f, false);
    dialog = d ? d->Handle() : TaskHandle();
    state = e->used ? kContinueDialog : kNewGameDialog;
}

void CSaveSlot::Browse() {
    CInput& in = g_Main->input;
    // A held left button on the front entry opens its dialog; held on another entry it moves
    // ringTarget by 0.01 a frame, down for an entry lower than the front one and up for a higher
    // one.
    if (in.mouseButtons & 1) {
        CSaveSlotSub* front = Entry(selected);
        if (front && front->HitTest(in.mouseX, in.mouseY)) {
            OpenEntryDialog();
            return;
        }
        for (int i = 0; i < kShootingSlots; ++i) {
            CSaveSlotSub* e = Entry(i);
            if (!e || !e->HitTest(in.mouseX, in.mouseY) || !front) continue;
            if (e->y > front->y) ringTarget -= 0.01f;
            if (e->y < front->y) ringTarget += 0.01f;
        }
    } else if (DevicePushedDecide()) {
        OpenEntryDialog();
        return;
    }
    // Directions come from the held input word, so holding one turns the ring continuously: up or
    // down 0.01 and left or right 0.03 a frame, only the first in that order counting; the wheel
    // moves it 0.1 per unit the other way.
    const uint32_t held = in.inputWord;
    if (held & inputbit::kUp) {
        ringTarget += 0.01f;
    } else if (held & inputbit::kDown) {
        ringTarget -= 0.01f;
    } else if (held & inputbit::kLeft) {
        ringTarget += 0.03f;
    } else if (held & inputbit::kRight) {
        ringTarget -= 0.03f;
    }
    ringTarget -= in.wheel * 0.1f;
    if (in.IsPushedCancel()) {
        leaveVoice.Play(false, 0);
        leavingToTitle = 1;
        g_Main->FadeToBlack(kFadeSpeed);
        PlayWorldSound(WorldSound::kCancel);
    }
}

// The chosen slot is stored in the config as soon as a continue or new-game dialog is answered,
// whatever the answer.
void CSaveSlot::TakeDialogAnswer(int answer) {
    if ((state == kContinueDialog || state == kNewGameDialog) && g_GlobalConfig)
        g_GlobalConfig->saveSlot = selected;
    switch (state) {
        case kContinueDialog:
            if (answer == 0) {
                leavingIntoRun = 1;
                g_Main->FadeToBlack(kFadeSpeed);
            } else if (answer == 2) {
                deleteVoice.Play(false, 0);
                PlayWorldSound(WorldSound::kClick);
                CGraphicDialog* d = OpenYesNo("slot3_main.png", 120.0f, false);
                dialog = d ? d->Handle() : TaskHandle();
                state = kDeleteDialog;
                return;
            }
            state = kBrowsing;
            return;
        case kNewGameDialog:
            if (answer == 0) {
                CGraphicDialog* d = OpenDifficultyDialog(kDialogX, 80.0f);
                dialog = d ? d->Handle() : TaskHandle();
                state = kDifficultyDialog;
                return;
            }
            state = kBrowsing;
            return;
        case kDifficultyDialog:
            // Only an answer ApplyDifficultyAnswer accepts starts the white fade into the name
            // entry.
            if (ApplyDifficultyAnswer(answer)) {
                leavingIntoRun = 1;
                g_Main->FadeToWhite(kFadeSpeed);
            }
            state = kBrowsing;
            return;
        case kDeleteDialog:
            if (answer == 0) {
                if (CSaveSlotSub* e = Entry(selected)) {
                    if (const CSurface* p = e->Picture())
                        ClickBurst(e->x - p->width / 2.0f, e->y - p->height / 2.0f,
                                   static_cast<float>(p->width), static_cast<float>(p->height));
                }
                // After a successful delete the old entry slides out and a fresh preview is read
                // for that slot; if the delete fails, every entry is rebuilt from the files.
                if (g_GameData && g_GameData->DeleteSlot(selected)) {
                    if (CSaveSlotSub* old = Entry(selected)) {
                        old->closing = 1;
                        old->slide = 4.0f;
                    }
                    ReplaceEntry(selected);
                } else {
                    CreateEntries();
                }
            }
            state = kBrowsing;
            return;
        default:
            state = kBrowsing;
    }
}

void CSaveSlot::ContinueRun() {
    const int slot = selected;
    // A refused slot leaves the ring alive: leaving is cancelled, the fade clears and browsing
    // resumes.
    if (!ContinueFromSlot(slot)) {
        leavingIntoRun = 0;
        state = kBrowsing;
        g_Main->FadeToClear(kFadeSpeed);
        return;
    }
    KillTasksOfKind(kMenuBackKind);
    KillTasksOfKind(kInformationKind);
    KillTasksOfKind(CSaveSlotSub::kTaskKind);
    CGameData& d = *g_GameData;
    // Each continue adds one to the continues counter before the run resumes.
    d.SetInt(gameblock::kContinues, d.GetInt(gameblock::kContinues) + 1);
    const int type = PlayerTypeOfName(d.GetPlayerTypeName());
    // An unknown type name falls back to player type 3.
    SetWorldPlayerType(type < 0 ? 3 : type);
    AwardMedal(2);
    const int32_t stage = d.GetStage();
    // Stage 13 shows the thank-you screen, stages below 10 the world map, and any other stage goes
    // straight into play through the shooting seam.
    if (stage == kFinishedStage) {
        new CThankYou();
    } else if (stage < 10) {
        new CFullmap(stage);
    } else if (g_ShootingSeams.createStage) {
        g_ShootingSeams.createStage(stage, false);
    }
    delete this;
}

void CSaveSlot::Draw() {
    bar.Draw(frame, 0, 8, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    if (neko.loaded) neko.Draw(64.0f, 80.0f + 20.0f * std::sin(static_cast<float>(frame) / 30.0f), 1.0f, 0);
    if (balloon.loaded) balloon.Draw(32.0f, 320.0f, 1.0f, 0);
}

// Collects every path the ring and its dialogs load, then appends the name entry, character select
// and stage select lists.
std::vector<std::string> SlotScreensFiles() {
    std::vector<std::string> files = {kBar,  kNeko,       kBalloon,     kHighlight,  kEmpty,
                                      kMenu, kOfferVoice, kDeleteVoice, kLeaveVoice, kMusic};
    for (const char* p : kCharacterPictures) files.push_back(std::string("System\\Slot\\") + p);
    for (const char* p : kStageLabels)
        if (p) files.push_back(p);
    for (const char* p : {"slot2_main.png", "slot2_main_mini.png", "slot3_main.png"})
        files.push_back(std::string(kYesNo) + p);
    for (const DialogButton* b : {&kYes, &kNo, &kDelete}) {
        files.push_back(std::string(kYesNo) + b->normal);
        files.push_back(std::string(kYesNo) + b->hover);
    }
    for (const char* p : {"difficulty_main", "difficulty_easy", "difficulty_easy_over", "difficulty_normal",
                          "difficulty_normal_over", "difficulty_hard", "difficulty_hard_over"})
        files.push_back(std::string("System\\Dialog\\Difficulty\\") + p + ".png");
    for (auto* list : {CNameEntry::Files, CCharacterSelect::Files, CStageSelect::Files}) {
        const std::vector<std::string> more = list();
        files.insert(files.end(), more.begin(), more.end());
    }
    return files;
}

void OpenSaveSlotRing() {
    new CSaveSlot();
}

namespace {

// The title's normal and EX mode entries open the ring, its extra menu the stage select.
struct Installer {
    // A namespace-scope object, so this constructor runs during static initialisation and sets the
    // title's destinations without any call from elsewhere.
    Installer() {
        g_TitleDestinations.saveSlots = OpenSaveSlotRing;
        g_TitleDestinations.stageSelect = OpenStageSelect;
    }
};
const Installer g_installer;

}  // namespace

}  // namespace tolvimar

// Named by the layer's link options, so every program that links the front-end keeps the ring.
extern "C" const int vg_frontend_slots_installed = 1;
