// The record of the current play: the game block that a save slot stores byte for byte (its
// offsets are a file format), a few values that live only in memory, the item table read from
// "updates\item.csv", and the save-slot files with their thumbnails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/input/replay.h"
#include "core/save/save_backup.h"
#include "core/save/script_symbols.h"
#include "platform/sys/large_block.h"

// Offsets in the game block (little-endian, no padding).
namespace gameblock {
constexpr size_t kSize = 1409972;
constexpr size_t kSaveDate = 0;          // 64-byte text
constexpr size_t kPlayerName = 64;       // 128-byte text
constexpr size_t kPlayerTypeName = 192;  // 128-byte text
constexpr size_t kStage = 320;
constexpr size_t kFurthestStage = 324;
constexpr size_t kExMode = 328;
constexpr size_t kScore = 332;            // int64
constexpr size_t kLives = 340;            // 10 ints, the run uses the first
constexpr size_t kBombs = 380;            // 10 ints
constexpr size_t kPlayerCharacter = 420;  // 10 ints
constexpr size_t kOptionLevel = 460;      // 10 ints
constexpr size_t kDifficulty = 500;       // 2 easy, 3 normal, 4 hard
constexpr size_t kBonusValue = 504;
constexpr size_t kGameOvers = 508;
constexpr size_t kBombsUsed = 512;
constexpr size_t kOptionsTaken = 516;
constexpr size_t kSlotScreenCounter = 520;
constexpr size_t kMisses = 524;
constexpr size_t kGrazes = 528;
constexpr size_t kHiddenSequenceUses = 532;
constexpr size_t kSceneTitle = 536;    // 1024 bytes, at most 18 characters
constexpr size_t kMessageText = 1560;  // 1024 bytes
constexpr size_t kMessageInt = 2584;
constexpr size_t kSlotHead = kMessageInt;  // what the slot screen shows: date, title, last message
constexpr size_t kSymbols = 2588;  // 8500 entries of 144 bytes
constexpr size_t kSymbolCount = 8500;
constexpr size_t kSymbolSize = 144;
constexpr size_t kSymbolFreeIndex = 1226588;
constexpr size_t kStackDepths = 1226592;  // GOSUB, FOR, MACRO
constexpr size_t kScriptLine = 1226604;
constexpr size_t kScriptFile = 1226608;  // 1024 bytes
constexpr size_t kFileLine = 1227632;
constexpr size_t kLifeSimFlag = 1227636;    // byte: the date display is shown
constexpr size_t kGameDate = 1227637;       // day, weekday, year, month
constexpr size_t kLifeSimFlags2 = 1227653;  // two bytes: money display, small money display shown
constexpr size_t kMoney = 1227655;
constexpr size_t kMoneyMax = 1227659;
constexpr size_t kRepayment = 1227663;
constexpr size_t kRepaymentMax = 1227667;
constexpr size_t kOwnedItems = 1227671;  // 594 ints
constexpr size_t kOwnedItemCount = 594;
constexpr size_t kItemStates = 1230047;  // 128 x {int number, byte sold-out, float factor}
constexpr size_t kItemStateCount = 128;
constexpr size_t kItemStateSize = 9;
constexpr size_t kIconSlots = 1231199;  // 16 x 261
constexpr size_t kIconSlotCount = 16;
constexpr size_t kIconSlotSize = 261;
constexpr size_t kIconUsed = 0;          // within a record: used byte, 4 reserved bytes,
constexpr size_t kIconPicture = 5;       // a 128-byte picture name
constexpr size_t kIconTip = 133;         // and a 128-byte tip text
constexpr size_t kCharacters = 1235375;  // 128 x 265
constexpr size_t kCharacterCount = 128;
constexpr size_t kCharacterSize = 265;
constexpr size_t kLifeBars = 1269295;  // 16 x 165
constexpr size_t kLifeBarCount = 16;
constexpr size_t kLifeBarSize = 165;
constexpr size_t kShopInts = 1271935;          // 2 ints
constexpr size_t kScheduleCommands = 1271943;  // 5 ints
// The 12 bytes the layout leaves free hold three run values of the shooting game.
constexpr size_t kBombPicture = 1271963;
constexpr size_t kCarriedBombs = 1271967;
constexpr size_t kCarriedOptionLevel = 1271971;
constexpr size_t kPresentation = 1271975;  // 60 bytes
// The picture commands' settings inside it (ints unless said).
constexpr size_t kCharaFadeTime = kPresentation + 4;  // float, frames
constexpr size_t kCgEffectTime = kPresentation + 8;
constexpr size_t kCgWaitTime = kPresentation + 12;
constexpr size_t kBgEffectTime = kPresentation + 16;
constexpr size_t kBgWaitTime = kPresentation + 20;
constexpr size_t kEffectLayer = kPresentation + 24;
constexpr size_t kCgLayer = kPresentation + 28;
constexpr size_t kBgLayer = kPresentation + 32;
constexpr size_t kCharaMoveTime = kPresentation + 44;
constexpr size_t kScreenColour = kPresentation + 48;  // three floats: red, green, blue
constexpr size_t kLayerRecords = 1272035;  // 128 x 896
constexpr size_t kLayerCount = 128;
constexpr size_t kLayerSize = 896;
constexpr size_t kSavedBgm = 1386723;   // used, name 256, loop flag, loop position
constexpr size_t kSavedBgv = 1386985;   // used, name 256, flag
constexpr size_t kSavedBgse = 1387243;  // used, name 256, 4 spare, flag
constexpr size_t kSavedBghse = 1387505;
constexpr size_t kButtons = 1387767;  // 25 x 784
constexpr size_t kButtonCount = 25;
constexpr size_t kButtonSize = 784;
constexpr size_t kSelectOffset = 1407367;  // x, y
constexpr size_t kCalendarText = 1407375;  // 256
constexpr size_t kCalendarInts = 1407631;
constexpr size_t kCalendarTimeText = 1407639;
constexpr size_t kCalendarTimeInts = 1407895;
constexpr size_t kFaceName = 1407903;  // 256
constexpr size_t kGaugeInts = 1408159;
constexpr size_t kTextTable = 1408167;  // 2 x 256
constexpr size_t kGaugeFlag = 1408679;
constexpr size_t kMeterInt = 1408680;
constexpr size_t kMeterFloat = 1408684;
constexpr size_t kReplacePairs = 1408688;  // 10 x {from 64, to 64}
constexpr size_t kReplacePairCount = 10;
// The block's last four spare bytes hold the shooting run's continue count.
constexpr size_t kContinues = 1409968;
}  // namespace gameblock

static_assert(gameblock::kLayerRecords + gameblock::kLayerCount * gameblock::kLayerSize ==
              gameblock::kSavedBgm);
static_assert(gameblock::kButtons + gameblock::kButtonCount * gameblock::kButtonSize ==
              gameblock::kSelectOffset);
static_assert(gameblock::kContinues + 4 == gameblock::kSize);

class CGlobalFlag;

// The scenario the story engine read (set when it joins its files): written into every slot, so
// that a load can tell a slot that points into another scenario. Zero while none was read.
extern ScenarioStamp g_ScenarioStamp;

// Seams filled by the layers that own them: the input reader's 20 streams (for the slot
// replay files).
extern CReplay (*g_ReplayStreams)[kReplayStreams];

class CGameData {
public:
    static constexpr size_t kHeaderSize = 8232;
    static constexpr int kItemCapacity = 128;
    // The most any of the run's counters (game overs, bombs used, misses, grazes, continues, ...)
    // is held to when a slot is read: far more than a run reaches, far from overflowing.
    static constexpr int32_t kMaxRunCount = 1000000000;

    struct Item {
        int32_t number = 0;
        std::string name;
        int32_t shopValue = 0;
        std::string text2;
        int32_t kind = 0;
        int32_t value = 0;
    };

    // Reset: the block's reset values, the system record's furthest stage raised to 1, and the
    // life-simulation reset (item table from the data folder).
    CGameData();
    virtual ~CGameData() = default;
    CGameData(const CGameData&) = delete;
    CGameData& operator=(const CGameData&) = delete;

    // A new record (fully reset) holding this record's header and game block.
    CGameData* Clone() const;
    // Takes the other record's header, game block and symbol table in place (what Clone copies),
    // so pointers into this record stay valid.
    void AssignFrom(const CGameData& other);
    // Life-simulation reset: clears its records, reads the item table, resets the money.
    void LoadItemUpdates();
    // Parses item-table text (the content of item.csv) into the table after the rows it holds.
    // A malformed line is skipped; the returned texts say which and why ("line 3: ...").
    std::vector<std::string> ParseItemTable(const std::string& text);
    // Reads the item-table file (at most 1 MB) into the table; a missing file leaves it empty.
    // Malformed lines are told once in an information box (once per run for the same problems).
    void ReadItemTable(const std::string& path);

    // ---- save slots (files in the save folder) ----
    bool SaveSlotWithoutReplay(int slot);
    bool SaveSlot(int slot);
    bool LoadSlotWithoutReplay(int slot);
    bool LoadSlot(int slot);
    // The slot's replay file into the input streams, every stream emptied first: a slot without
    // a readable replay file leaves no other slot's recordings behind. False when none was read.
    bool LoadSlotReplay(int slot);
    // A missing, damaged or other-size slot file falls back to its ".bak" copy (the previous
    // save of the slot); the player is told in an information box. A slot whose symbol table
    // needs more than a few repairs is refused (false) and this record is left as it was. The
    // run's counters are held to 0..kMaxRunCount.
    bool LoadSlotData(const std::string& fileName);
    // Only the head of a slot's record (save date, scene title, last message: the first
    // gameblock::kSlotHead bytes), its file or ".bak" copy checked as far as that head, into the
    // head of this record: for showing the slot, not for playing it. False when neither has it.
    bool LoadSlotHead(const std::string& fileName);
    // Deletes the slot file and its ".bak" copy; false when there was neither or one stayed.
    bool DeleteSlot(int slot);
    // The slot's file, or its ".bak" copy, is on disk (whether it reads soundly or not).
    static bool SlotFileExists(int slot);
    std::string GetThumbnailPath(int slot) const;
    bool WriteSlotFile(const std::string& fileName);
    static std::string SlotFileName(int slot);

    // ---- raw block access ----
    uint8_t* block() { return block_.data(); }
    const uint8_t* block() const { return block_.data(); }
    const uint8_t* header() const { return header_.data(); }
    int32_t GetInt(size_t offset) const;
    void SetInt(size_t offset, int32_t v);
    float GetFloat(size_t offset) const;
    void SetFloat(size_t offset, float v);
    int64_t GetInt64(size_t offset) const;
    void SetInt64(size_t offset, int64_t v);
    std::string GetText(size_t offset, size_t fieldSize) const;
    // Zeroes the field and copies at most maxBytes (never more than fieldSize - 1), without
    // cutting a double-byte character in two.
    void SetText(size_t offset, size_t fieldSize, const std::string& text, size_t maxBytes = SIZE_MAX);

    // ---- accessors ----
    void SetSceneTitle(const std::string& text);
    // The slot screen's texts: save date ("%04d/%02d/%02d %02d:%02d"), scene title, last message;
    // each ends inside its field.
    std::string GetSaveDateText() const { return GetText(gameblock::kSaveDate, 64); }
    std::string GetSceneTitle() const { return GetText(gameblock::kSceneTitle, 1024); }
    std::string GetMessageText() const { return GetText(gameblock::kMessageText, 1024); }
    std::string GetCurrentScriptFile() const { return GetText(gameblock::kScriptFile, 1024); }
    std::string GetCalendarText() const { return GetText(gameblock::kCalendarText, 256); }
    void SetCalendarText(const std::string& t) { SetText(gameblock::kCalendarText, 256, t); }
    std::string GetCalendarTimeText() const { return GetText(gameblock::kCalendarTimeText, 256); }
    void SetCalendarTimeText(const std::string& t) { SetText(gameblock::kCalendarTimeText, 256, t); }
    void SetFaceName(const std::string& t) { SetText(gameblock::kFaceName, 256, t); }
    void SetSavedBgm(const std::string& name, uint8_t loop, int32_t loopPosition);
    uint8_t* GetLayerRecord(int i);  // nullptr outside 0..127
    void SetLayerRecord(int i, const std::string& picture);
    void SetGameDataString(int i, const std::string& text);
    std::string GetGameDataString(int i) const;
    void ClearButtonRecords();
    void SetButtonRecord(int i, int32_t kind, int32_t value, const std::string& image,
                         const std::string& overImage, int32_t x, int32_t y);
    void SetButtonPosition(int i, int32_t x, int32_t y);
    std::string GetButtonImage(int i) const;
    std::string GetButtonOverImage(int i) const;
    int32_t GetButtonX(int i) const;
    int32_t GetButtonY(int i) const;
    void SetSelectOffset(int32_t x, int32_t y);
    void AddSelectOffset(int32_t dx, int32_t dy);
    void AddMoney(int32_t n);
    void AddRepayment(int32_t n);
    // Moves the game date (day, weekday, year, month at kGameDate) by `days` whole days, as the
    // date card does (AdvanceDate of core/save/game_date.h: the Gregorian calendar, 31 December + 1
    // is 1 January) and sets the weekday to match (0 Sunday .. 6 Saturday).
    void AdvanceDate(int64_t days);
    void SetItemSoldOut(int32_t number, uint8_t value);
    void SetItemPriceFactor(int32_t number, float factor);
    float GetItemPriceFactor(int32_t number) const;
    void AddOwnedItem(int32_t number);
    void RemoveOwnedItem(int i);
    int32_t GetOwnedItem(int i) const;
    void SetCharaFolder(int i, const std::string& t) { SetCharaText(i, 0, t); }
    void SetCharaName(int i, const std::string& t) { SetCharaText(i, 64, t); }
    void SetCharaSize(int i, const std::string& t) { SetCharaText(i, 128, t); }
    void SetCharaClothes(int i, const std::string& t) { SetCharaText(i, 192, t); }
    std::string GetCharaFolder(int i) const { return GetCharaText(i, 0); }
    std::string GetCharaName(int i) const { return GetCharaText(i, 64); }
    std::string GetCharaSize(int i) const { return GetCharaText(i, 128); }
    std::string GetCharaClothes(int i) const { return GetCharaText(i, 192); }
    void SetCharaSizeParams(int i, int32_t a, int32_t b);
    void AddReplaceText(const std::string& from, const std::string& to);
    void RemoveReplaceText(const std::string& from);
    std::string GetReplaceFrom(int i) const;
    std::string GetReplaceTo(int i) const;
    std::string GetPlayerName() const { return GetText(gameblock::kPlayerName, 128); }
    std::string GetPlayerTypeName() const { return GetText(gameblock::kPlayerTypeName, 128); }

    // ---- the shooting run ----
    int32_t GetStage() const { return GetInt(gameblock::kStage); }
    // The current stage; the run's furthest stage and the system-wide one (when a system record
    // exists) follow it upward.
    void SetStage(int32_t stage);
    int32_t GetFurthestStage() const { return GetInt(gameblock::kFurthestStage); }
    // Names cut to the 128-byte fields (127 bytes, never inside a double-byte character).
    void SetPlayerName(const std::string& name) { SetText(gameblock::kPlayerName, 128, name); }
    void SetPlayerTypeName(const std::string& name) { SetText(gameblock::kPlayerTypeName, 128, name); }
    int32_t GetExMode() const { return GetInt(gameblock::kExMode); }
    void SetExMode(int32_t v) { SetInt(gameblock::kExMode, v); }
    int64_t GetScore() const { return GetInt64(gameblock::kScore); }
    void SetScore(int64_t v) { SetInt64(gameblock::kScore, v); }
    int32_t GetLives() const { return GetInt(gameblock::kLives); }
    void SetLives(int32_t v) { SetInt(gameblock::kLives, v); }
    int32_t GetBombs() const { return GetInt(gameblock::kBombs); }
    void SetBombs(int32_t v) { SetInt(gameblock::kBombs, v); }
    int32_t GetOptionLevel() const { return GetInt(gameblock::kOptionLevel); }
    void SetOptionLevel(int32_t v) { SetInt(gameblock::kOptionLevel, v); }
    int32_t GetDifficulty() const { return GetInt(gameblock::kDifficulty); }
    void SetDifficulty(int32_t v) { SetInt(gameblock::kDifficulty, v); }

    // ---- in-memory values ----
    float speedFactor = 1.0f;
    uint8_t slotDataFlag = 0;
    uint8_t frontEndFlags[2] = {0, 0};
    int32_t itemCount = 0;
    std::array<Item, kItemCapacity> items;

    // The scenario symbol table. It belongs to the record (a load brings the slot's table, a
    // copy takes it along) but lives in this aligned array; the game block's symbol bytes are
    // written from it when a slot is saved (SyncSymbolsToBlock) and read into it when one is
    // loaded.
    CScriptSymbolTable symbols;
    void SyncSymbolsToBlock() { symbols.StoreToBlock(block_.data()); }
    // Counts the symbol tables brought in whole (a slot load, a copy taken in place): whoever
    // keeps track of what the table held can tell that it was replaced behind its back.
    uint32_t symbolsReplaced = 0;
    // The trailer of the slot file last read by LoadSlotData (not present: a slot of the first
    // format).
    SlotTrailer slotTrailer;

private:
    void Reset();
    // Holds each run counter of a loaded record to 0..kMaxRunCount (logged with the slot's path).
    void HoldRunCounters(const std::string& path);
    void SetCharaText(int i, size_t at, const std::string& t);
    std::string GetCharaText(int i, size_t at) const;

    std::vector<uint8_t> header_;
    // Large: whole 2 MB pages where the system offers them (a fresh record touches all of it).
    std::vector<uint8_t, plat::BlockAllocator<uint8_t>> block_;
};

// The current record.
extern CGameData* g_GameData;

// Screenshot file of the save folder that the next slot thumbnail is made from.
std::string ScreenshotPath();
// Saves (0, 0)-(screen width, screen height) of the current draw target as the screenshot.
bool TakeScreenshot();
void DeleteScreenshot();
bool HasScreenshot();
