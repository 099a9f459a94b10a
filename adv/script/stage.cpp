// Routines the commands and the screens share: clearing the whole stage before a restart, a scene
// replay or a load; jumping to a label from a widget; releasing the layers; the life bars by slot
// number; and the two operations of the options screen.
#include <algorithm>
#include <cstring>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"
#include "media/functions/media_functions.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr int32_t kMouseCursorKind = 59;
constexpr int32_t kImageLayerKind = 53;
constexpr int32_t kScreenFilterKind = 58;
constexpr int kChoiceCloseSound = 7;
constexpr int kLifeBarCount = 16;

// Life-bar record fields the engine writes.
constexpr size_t kBarShown = 129, kBarClosing = 130, kBarSoundMode = 131, kBarMax = 132, kBarValue = 136,
                 kBarLevelMode = 152, kBarX = 157, kBarY = 161;

// Returns a pointer to slot n's record inside the game data block, at gameblock::kLifeBars plus n
// times gameblock::kLifeBarSize (slot 2 starts two record sizes in). It returns null when there is
// no game data or n is outside 0 to 15, and every caller gives up on null.
uint8_t* LifeBarRecord(int n) {
    if (!g_GameData || n < 0 || n >= kLifeBarCount) return nullptr;
    return g_GameData->block() + gameblock::kLifeBars + size_t(n) * gameblock::kLifeBarSize;
}

// Reads through memcpy because the record offsets, such as 157 and 161, are not 4-byte aligned;
// the bytes are taken in the host's order.
int32_t GetI32(const uint8_t* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

void PutI32(uint8_t* at, int32_t v) {
    std::memcpy(at, &v, 4);
}

// Deletes the task behind the handle and then empties the handle, so a later check or a second
// DeleteTask on the same slot finds nothing to delete.
void DeleteTask(TaskHandle& handle) {
    delete handle.Get();
    handle = TaskHandle();
}

// Only a channel that has loaded and holds a handle other than -1 is passed to the platform; any
// other channel is left alone.
void StopChannel(CSound& sound) {
    if (sound.loaded && sound.handle != -1) plat::SoundStop(sound.handle);
}

template <class Player>
void StopPlayer(Player& player) {
    for (auto& channel : player.channels) StopChannel(channel);
}

// A looping player whose sound the incoming record remembers under the name it plays goes on.
template <class Player>
bool KeepsPlaying(const Player& player, const CGameData* incoming, size_t at) {
    // With a null incoming record (a restart or a scene replay) this is false, so every player
    // stops. With a record, the flag byte at `at` must be nonzero, the name stored from at+1 (up
    // to 256 bytes) must equal the name playing, and the player must still be playing.
    return incoming && incoming->block()[at] != 0 && !player.currentName.empty() &&
           incoming->GetText(at + 1, 256) == player.currentName &&
           player.IsPlaying();
}

}  // namespace

// ---------------------------------------------------------------- the stage

void CAdvScript::ClearStage(const CGameData* incoming) {
    // Layers.
    for (int n = 0; n < kLayerSlots; ++n) DeleteLayer(n);
    // Widgets the script put up (the shop window of slot 16 stays).
    DeleteTask(widgets[21]);
    DeleteMonthCalendars();
    DeleteTask(transition);
    for (int slot : {22, 23}) DeleteTask(widgets[size_t(slot)]);
    DeleteTask(moneyDisplay);
    DeleteTask(miniMoneyDisplay);
    DeleteTask(dateDisplay);
    for (int slot : {17, 19, 20}) DeleteTask(widgets[size_t(slot)]);
    KillTasksOfKind(kMouseCursorKind);
    // LifeBarAt reads widgets[0..15], so this removes every life bar; slot 16, the shop window, is
    // never touched here.
    for (int slot = 0; slot < kLifeBarCount; ++slot) DeleteTask(widgets[size_t(slot)]);
    // The choice menu closes with its sound; the open button group goes at once.
    if (choiceMenu) systemSounds[kChoiceCloseSound].Play(false, 0);
    // The menu's task is deleted before the reference is reset; in the reverse order the reference
    // could no longer reach the task.
    delete choiceMenu.GetTask();
    choiceMenu.Reset();
    // The group is emptied and unfrozen before its task is deleted, and this happens only when the
    // task really is a CSpriteButtonCtrl.
    if (CSpriteButtonCtrl* buttons = buttonControl.As<CSpriteButtonCtrl>()) {
        buttons->DeleteAll();
        buttons->frozen = 0;
    }
    delete buttonControl.Get();
    buttonControl = TaskHandle();
    if (g_GameData) g_GameData->LoadItemUpdates();
    DeleteTask(staffRoll);
    KillTasksOfKind(kImageLayerKind);
    KillTasksOfKind(kScreenFilterKind);

    ResetRunState();
    lastVoice.clear();

    // Sounds: the music is forgotten and every player stops at once. The looping sounds are
    // forgotten with it, so that the same name plays again afterwards; a load keeps those that
    // the loaded record remembers under the name they play.
    if (g_GameData) {
        // Only the flag byte at each offset is cleared, which marks no sound as remembered; the
        // name stored after it stays.
        for (size_t at : {gameblock::kSavedBgm, gameblock::kSavedBgse, gameblock::kSavedBghse, gameblock::kSavedBgv})
            g_GameData->block()[at] = 0;
    }
    if (CSoundObjects* s = MainSounds()) {
        if (!KeepsPlaying(s->bgm, incoming, gameblock::kSavedBgm)) StopPlayer(s->bgm);
        if (!KeepsPlaying(s->backgroundSe, incoming, gameblock::kSavedBgse)) StopPlayer(s->backgroundSe);
        if (!KeepsPlaying(s->backgroundHse, incoming, gameblock::kSavedBghse)) StopPlayer(s->backgroundHse);
        // The voice itself always stops. Its background keeps playing only under the same rule the
        // players follow, compared against backgroundName and IsSounding.
        s->voice.Stop();
        const bool keepVoice = incoming && incoming->block()[gameblock::kSavedBgv] != 0 &&
                               incoming->GetText(gameblock::kSavedBgv + 1, 256) == s->voice.backgroundName &&
                               s->voice.background.IsSounding();
        if (!keepVoice) s->voice.StopBackground();
    }

    // The name and page are emptied in white before the window closes, so its next opening starts
    // blank.
    if (textWindow) {
        textWindow->SetNameText("", kWhite);
        textWindow->SetPageText(kWhite, "");
        textWindow->CloseAndClear();
    }
    if (g_GameData) {
        g_GameData->SetSceneTitle("");
        g_GameData->SetText(gameblock::kMessageText, 1024, "");
        // Sets three consecutive 4-byte floats (offset, +4 and +8) to 1.0 each.
        for (size_t at : {gameblock::kScreenColour, gameblock::kScreenColour + 4, gameblock::kScreenColour + 8})
            g_GameData->SetFloat(at, 1.0f);
        g_GameData->ClearButtonRecords();
    }
    // Both menu bars come back enabled together with save and load, whatever the cleared script
    // had switched off. A missing bar is skipped.
    for (IAdvMenuBar* bar : {topMenu.Get(), bottomMenu.Get()}) {
        if (!bar) continue;
        bar->SetEnabled(true);
        bar->SetSaveLoadEnabled(true);
    }
    resumePos_ = nullptr;
}

void CAdvScript::ReleaseAllLayers() {
    // Slot 0 is skipped. Each slot from 1 up starts a 60.0 fade-out if it holds a layer, and its
    // reference is forgotten whenever one is set.
    for (int n = 1; n < kLayerSlots; ++n) {
        if (IAdvLayer* layer = LayerAt(n)) layer->StartFadeOut(60.0f);
        if (layers[size_t(n)]) ForgetLayer(n);
    }
}

// ---------------------------------------------------------------- jumps from widgets

bool CAdvScript::GotoLabel(const std::string& name) {
    // Labels are stored with a trailing colon, so "END" looks up "END:". The name is not
    // upper-cased here. An unknown label is reported by FindSymbol in kFind mode and no jump
    // happens, yet the result is still true.
    if (const ScriptSymbol* target = FindSymbol(name + ":", kFind)) JumpToLine(TruncateToInt32(target->value));
    return true;
}

// The return point is the line after the one the interpreter stands on: a message or choice that
// waits is left, and RETURN comes back behind it.
bool CAdvScript::GosubLabel(const std::string& name) {
    // Only ASCII letters are upper-cased, so GosubLabel("end") reaches "END:" while
    // GotoLabel("end") would look up "end:".
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // The call depth is raised first, and the return value is then stored in the "GS:" entry for
    // that new depth.
    const int32_t depth = StackDepth(0) + 1;
    SetStackDepth(0, depth);
    StackEntry("GS:", depth)->value = CurrentLineValue() + 2;
    return GotoLabel(upper);
}

CAdvScript::ReadingMark CAdvScript::MarkReading() const {
    ReadingMark mark;
    // The read position is kept as an offset into text_, and ReturnToMark rebuilds the pointer
    // from that offset.
    mark.offset = readPtr_ ? size_t(readPtr_ - text_.data()) : 0;
    mark.current = current_;
    mark.next = next_;
    mark.token = token_;
    mark.tokenText = tokenText_.data();
    mark.tokenValue = tokenValue_;
    mark.depth = StackDepth(0);
    mark.resultVariable = resultVariable;
    return mark;
}

void CAdvScript::ReturnToMark(const ReadingMark& mark) {
    // A mark whose offset is at or past the end of the text restores nothing at all, including the
    // stack depth and the result variable.
    if (mark.offset >= text_.size()) return;
    readPtr_ = text_.data() + mark.offset;
    current_ = mark.current;
    next_ = mark.next;
    token_ = mark.token;
    // The token text is cut to kTokenTextSize-1 bytes and terminated, so a long saved token cannot
    // overrun the buffer.
    const size_t n = std::min(mark.tokenText.size(), kTokenTextSize - 1);
    std::memcpy(tokenText_.data(), mark.tokenText.data(), n);
    tokenText_[n] = '\0';
    tokenValue_ = mark.tokenValue;
    SetStackDepth(0, mark.depth);
    resultVariable = mark.resultVariable;
}

// ---------------------------------------------------------------- life bars

ILifeBar* CAdvScript::LifeBarAt(int32_t n) const {
    if (n < 0 || n >= kLifeBarCount) return nullptr;
    return widgets[size_t(n)].As<ILifeBar>();
}

void CAdvScript::CreateLifeBar(int32_t n, const std::string& caption) {
    if (n < 0 || n >= kLifeBarCount) return;
    // Any bar already in the slot is deleted first. If the factory is missing or returns null, the
    // slot is left empty.
    DeleteTask(widgets[size_t(n)]);
    if (!g_AdvScreenFactories.createLifeBar) {
        ReportMissingAdvScreen("CLifeBar");
        return;
    }
    Task* task = g_AdvScreenFactories.createLifeBar(int(n));
    if (!task) return;
    widgets[size_t(n)] = task->Handle();
    // The caption is set only if the new task is an ILifeBar.
    if (ILifeBar* bar = LifeBarAt(n)) bar->SetName(caption);
}

void CAdvScript::LoadLifeBar(int32_t n, const std::string& caption) {
    CreateLifeBar(n, caption);
}

void CAdvScript::OpenLifeBar(int32_t n) {
    ILifeBar* bar = LifeBarAt(n);
    const uint8_t* rec = LifeBarRecord(n);
    // Reset is called only when the record shows the bar hidden or already closing; a bar that is
    // shown and open stays untouched.
    if (bar && rec && (!rec[kBarShown] || rec[kBarClosing])) bar->Reset();
}

void CAdvScript::CloseLifeBar(int32_t n) {
    ILifeBar* bar = LifeBarAt(n);
    uint8_t* rec = LifeBarRecord(n);
    // The closing byte guards against a repeated call, so StartClosing(10) runs once per close.
    if (!bar || !rec || !rec[kBarShown] || rec[kBarClosing]) return;
    rec[kBarClosing] = 1;
    bar->StartClosing(10);
}

void CAdvScript::SetLifeBarMax(int32_t n, int32_t v) {
    if (ILifeBar* bar = LifeBarAt(n)) bar->SetMax(v);
}

void CAdvScript::SetLifeBarLevel(int32_t n, int32_t v) {
    if (ILifeBar* bar = LifeBarAt(n)) bar->SetLevel(v);
}

void CAdvScript::SetLifeBarValue(int32_t n, int32_t v) {
    if (ILifeBar* bar = LifeBarAt(n)) bar->SetValue(v);
}

void CAdvScript::SetLifeBarValueDirect(int32_t n, int32_t v) {
    if (ILifeBar* bar = LifeBarAt(n)) bar->SetValueDirect(v);
}

void CAdvScript::SetLifeBarAuto(int32_t n, int32_t v) {
    ILifeBar* bar = LifeBarAt(n);
    const uint8_t* rec = LifeBarRecord(n);
    if (!bar || !rec) return;
    const int32_t max = GetI32(rec + kBarMax);
    const int32_t value = GetI32(rec + kBarValue);
    // The request is clamped to 0..max and the bar moves by the difference from the stored value.
    // With max 100 and value 40, v=150 gives Add(60), and v=-5 gives Sub(40).
    const int32_t target = v < 0 ? 0 : (v > max ? max : v);
    if (target > value)
        bar->Add(target - value);
    else if (target < value)
        bar->Sub(value - target);
}

void CAdvScript::AddLifeBar(int32_t n, int32_t v) {
    ILifeBar* bar = LifeBarAt(n);
    if (!bar) return;
    if (v > 0) bar->Add(v);
    // -INT32_MIN cannot be represented as an int32_t, so that value does nothing.
    if (v < 0 && v != INT32_MIN) bar->Sub(-v);
}

void CAdvScript::SetLifeBarLevelMode(int32_t n, int32_t v) {
    // The record byte is written only when the slot holds a bar, and any nonzero v is stored as 1.
    if (uint8_t* rec = LifeBarAt(n) ? LifeBarRecord(n) : nullptr) rec[kBarLevelMode] = uint8_t(v != 0);
}

void CAdvScript::SetLifeBarSoundMode(int32_t n, int32_t v) {
    if (uint8_t* rec = LifeBarAt(n) ? LifeBarRecord(n) : nullptr) rec[kBarSoundMode] = uint8_t(v != 0);
}

void CAdvScript::SetLifeBarPosition(int32_t n, int32_t x, int32_t y) {
    uint8_t* rec = LifeBarAt(n) ? LifeBarRecord(n) : nullptr;
    if (!rec) return;
    // x and y go into the record as 4-byte integers at offsets 157 and 161.
    PutI32(rec + kBarX, x);
    PutI32(rec + kBarY, y);
}

// ---------------------------------------------------------------- the options screen

std::string CAdvScript::MessageFontFace(int fontType) const {
    // The game's font stands for the Gothic face; without its file, the system's Gothic.
    if (fontType != 0) return kMinchoFace;
    // Without a font file the system's Gothic face is used; with one, the game's face is used.
    return fontFile.empty() ? kGothicFace : kGameFontFace;
}

void CAdvScript::SetMessageFont(const std::string& face) {
    if (!textWindow) return;
    // The Gothic name is replaced by MessageFontFace(0), so the game's font is used whenever it
    // has a file. ApplyFont then puts the new name into effect.
    textWindow->SetFontName(face == kGothicFace ? MessageFontFace(0) : face);
    textWindow->ApplyFont();
}

void CAdvScript::PlayVoiceSample(const std::string& voice) {
    // The sample plays at the volume GetVoiceVolume gives for that voice name.
    if (CSoundObjects* s = MainSounds()) s->voice.Play(voice, false, 0, GetVoiceVolume(voice));
}
