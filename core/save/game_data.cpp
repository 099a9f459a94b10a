/*
 * Holds the record of the current play as a fixed-size little-endian byte block, with a header and
 * some in-memory values, and moves it to and from save-slot files. Reset and LoadItemUpdates fill
 * the block with starting values. The typed getters and setters read and write fields at the
 * gameblock offsets, and the record helpers are built on them. WriteSlotFile stamps the date,
 * makes a thumbnail, syncs the symbol table into the block and writes a checked container;
 * LoadSlotData reads it back with a backup fallback, refuses badly damaged symbol tables and
 * clamps the run counters. Replay files sit beside slot files and go through g_ReplayStreams,
 * which must be set before SaveSlot or LoadSlotReplay can succeed.
 */
#include "core/save/game_data.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/codec/container.h"
#include "core/config/global_config.h"
#include "core/save/dib_stream.h"
#include "core/save/game_date.h"
#include "core/save/global_flag.h"
#include "core/save/save_backup.h"
#include "core/util/text.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

using namespace gameblock;

// Stays null until the input layer sets it; while it is null, SaveSlot and LoadSlotReplay return
// false.
CReplay (*g_ReplayStreams)[kReplayStreams] = nullptr;
CGameData* g_GameData = nullptr;
ScenarioStamp g_ScenarioStamp;

// Reset also reads the item table from the data folder, so every construction, including the one
// inside Clone, touches the file system.
CGameData::CGameData() : header_(kHeaderSize, 0), block_(kSize) {  // Reset fills the block
    Reset();
}

void CGameData::Reset() {
    std::fill(header_.begin(), header_.end(), 0);
    // Three 32-bit words go little-endian into the first 12 header bytes, and the rest of the
    // header stays zero. The third word is the header size: 8232 is 0x2028, so header_[8] becomes
    // 0x28 and header_[9] becomes 0x20.
    const uint32_t head[3] = {0x484D4752u, 1u, uint32_t(kHeaderSize)};
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b) header_[size_t(k) * 4 + size_t(b)] = uint8_t(head[k] >> (8 * b));
    std::fill(block_.begin(), block_.end(), 0);
    // The table is cleared on its own because the block's symbol bytes are only written from it by
    // SyncSymbolsToBlock when a slot is saved.
    symbols.Zero();
    SetInt(kStage, 1);
    SetInt(kFurthestStage, 7);
    // All ten lives and bombs entries get 3, not only the first one that the run reads.
    for (size_t i = 0; i < 10; ++i) {
        SetInt(kLives + 4 * i, 3);
        SetInt(kBombs + 4 * i, 3);
    }
    SetInt(kDifficulty, 3);
    // Presentation values: int 1, float 30, ints 60 90 60 60 30, four ints 0, int 30, three floats 1
    // (character fade time; event-picture effect and wait, background effect and wait, effect
    // layer; event-picture and background layers, two spare; character move time; screen colour).
    SetInt(kPresentation, 1);
    SetFloat(kPresentation + 4, 30.0f);
    // These fill offsets +8 to +44, so kCharaMoveTime (+44, index 9) gets 30 and the layer entries
    // get 0.
    const int32_t ints[] = {60, 90, 60, 60, 30, 0, 0, 0, 0, 30};
    for (size_t i = 0; i < 10; ++i) SetInt(kPresentation + 8 + 4 * i, ints[i]);
    // Offsets +48, +52 and +56 set the screen colour to white; the last float ends at +60, the end
    // of the 60-byte presentation area.
    for (size_t i = 0; i < 3; ++i) SetFloat(kPresentation + 48 + 4 * i, 1.0f);
    SetInt(kMeterInt, 2);
    speedFactor = 1.0f;
    slotDataFlag = 0;
    frontEndFlags[0] = frontEndFlags[1] = 0;
    // This only ever raises the system record's value and is skipped when no system record exists.
    if (g_GlobalFlag && g_GlobalFlag->GetFurthestStage() < 1) g_GlobalFlag->SetFurthestStage(1);
    // This runs after the block fill, so its money values and cleared life-simulation records are
    // the ones that remain.
    LoadItemUpdates();
}

// The copy is made with new, so the caller owns it. Its in-memory values (speedFactor, items,
// slotTrailer and the flags) are those of a fresh Reset and are not taken from this record.
CGameData* CGameData::Clone() const {
    auto* copy = new CGameData();
    copy->header_ = header_;
    copy->block_ = block_;
    copy->symbols = symbols;
    return copy;
}

void CGameData::AssignFrom(const CGameData& other) {
    // On self-assignment symbolsReplaced stays unchanged, because nothing is replaced.
    if (&other == this) return;
    header_ = other.header_;
    block_ = other.block_;
    symbols = other.symbols;
    // The counter goes up so that anything tracking the symbol table can tell it was swapped out.
    ++symbolsReplaced;
}

void CGameData::LoadItemUpdates() {
    // For icon slots and life bars only the first byte of each record is cleared; the other bytes
    // of those records are left as they were.
    block_[kLifeSimFlag] = 0;
    block_[kLifeSimFlags2] = block_[kLifeSimFlags2 + 1] = 0;
    for (size_t i = 0; i < kIconSlotCount; ++i) block_[kIconSlots + i * kIconSlotSize] = 0;
    for (size_t i = 0; i < kLifeBarCount; ++i) block_[kLifeBars + i * kLifeBarSize] = 0;
    // Each pair takes 128 bytes: a 64-byte from-text followed by a 64-byte to-text.
    std::memset(&block_[kReplacePairs], 0, kReplacePairCount * 128);
    std::memset(&block_[kOwnedItems], 0, kOwnedItemCount * 4);
    // Each 9-byte state holds a number at +0, a sold-out byte at +4 and a factor float at +5,
    // which is unaligned. Number 0 marks a free entry for the two-pass searches below.
    for (size_t i = 0; i < kItemStateCount; ++i) {
        const size_t at = kItemStates + i * kItemStateSize;
        SetInt(at, 0);
        block_[at + 4] = 0;
        SetFloat(at + 5, 1.0f);
    }
    // The table is emptied first so that ReadItemTable adds its rows from index 0.
    itemCount = 0;
    for (auto& item : items) item = Item{};
    ReadItemTable(g_DataFolder + "updates\\item.csv");
    SetInt(kMoney, 3000);
    SetInt(kMoneyMax, 999999999);
    SetInt(kRepayment, 240000000);
    SetInt(kRepaymentMax, 999999999);
    SetInt(kShopInts, 0);
    SetInt(kShopInts + 4, 0);
}

// ---- raw access ----

int32_t CGameData::GetInt(size_t at) const {
    // The value is assembled byte by byte, so odd offsets such as kMoney work and the host's byte
    // order does not matter. For example, bytes 2A 00 00 00 give 42.
    return int32_t(uint32_t(block_[at]) | uint32_t(block_[at + 1]) << 8 | uint32_t(block_[at + 2]) << 16 |
                   uint32_t(block_[at + 3]) << 24);
}

void CGameData::SetInt(size_t at, int32_t v) {
    // Negative values are stored in two's complement; -1 becomes FF FF FF FF.
    const uint32_t u = uint32_t(v);
    for (size_t k = 0; k < 4; ++k) block_[at + k] = uint8_t(u >> (8 * k));
}

float CGameData::GetFloat(size_t at) const {
    // memcpy moves the bit pattern between int and float without an aliasing cast.
    const int32_t bits = GetInt(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void CGameData::SetFloat(size_t at, float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    SetInt(at, bits);
}

int64_t CGameData::GetInt64(size_t at) const {
    // The low word comes from at and the high word from at+4. The low word is cast to uint32_t
    // first so that it is not sign-extended over the high half.
    return int64_t(uint64_t(uint32_t(GetInt(at))) | uint64_t(uint32_t(GetInt(at + 4))) << 32);
}

void CGameData::SetInt64(size_t at, int64_t v) {
    SetInt(at, int32_t(uint32_t(uint64_t(v))));
    SetInt(at + 4, int32_t(uint32_t(uint64_t(v) >> 32)));
}

std::string CGameData::GetText(size_t at, size_t fieldSize) const {
    const char* p = reinterpret_cast<const char*>(&block_[at]);
    // strnlen stops at fieldSize, so a field with no zero byte gives fieldSize bytes instead of
    // reading past its end.
    return std::string(p, strnlen(p, fieldSize));
}

void CGameData::SetText(size_t at, size_t fieldSize, const std::string& text, size_t maxBytes) {
    // Zeroing the whole field first terminates the text and clears the tail of any longer text
    // stored there before.
    std::memset(&block_[at], 0, fieldSize);
    // Capping at fieldSize - 1 always leaves a terminating zero. Because the subtraction is
    // unsigned, fieldSize must be at least 1.
    const size_t n = SjisCutLength(text, std::min(maxBytes, fieldSize - 1));
    std::memcpy(&block_[at], text.data(), n);
}

// ---- accessors ----

void CGameData::SetStage(int32_t stage) {
    SetInt(kStage, stage);
    // The system value follows when the stage is at least its value; the run's furthest stage
    // follows only when it is lower than the stage.
    if (g_GlobalFlag && stage >= g_GlobalFlag->GetFurthestStage()) g_GlobalFlag->SetFurthestStage(stage);
    if (GetInt(kFurthestStage) < stage) SetInt(kFurthestStage, stage);
}

void CGameData::SetSceneTitle(const std::string& text) {
    // The field is 1024 bytes, but at most 18 bytes are kept.
    SetText(kSceneTitle, 1024, text, 18);
}

void CGameData::SetSavedBgm(const std::string& name, uint8_t loop, int32_t loopPosition) {
    std::string lower = name;
    ToLowerSjis(lower);
    // Layout: a used byte at +0, the lowercased name at +1 (256 bytes), the loop byte at +257 and
    // the position int at +258.
    block_[kSavedBgm] = 1;
    SetText(kSavedBgm + 1, 256, lower);
    block_[kSavedBgm + 257] = loop;
    SetInt(kSavedBgm + 258, loopPosition);
}

uint8_t* CGameData::GetLayerRecord(int i) {
    if (i < 0 || size_t(i) >= kLayerCount) return nullptr;
    // The pointer points into block_ and stays valid only while block_ keeps its storage.
    return &block_[kLayerRecords + size_t(i) * kLayerSize];
}

void CGameData::SetLayerRecord(int i, const std::string& picture) {
    if (i < 0 || size_t(i) >= kLayerCount) return;
    const size_t at = kLayerRecords + size_t(i) * kLayerSize;
    block_[at] = 1;
    SetText(at + 1, 256, picture);
    // Only the ints at +257, +273 and +277 are zeroed; the other bytes of the layer record keep
    // their previous contents.
    SetInt(at + 257, 0);
    SetInt(at + 273, 0);
    SetInt(at + 277, 0);
}

void CGameData::SetGameDataString(int i, const std::string& text) {
    if (i < 0 || i > 1) return;
    // At most 254 of the 256 bytes are used.
    SetText(kTextTable + size_t(i) * 256, 256, text, 254);
}

std::string CGameData::GetGameDataString(int i) const {
    if (i < 0 || i > 1) return {};
    return GetText(kTextTable + size_t(i) * 256, 256);
}

void CGameData::ClearButtonRecords() {
    // Only kind and position are cleared; the image texts stay in the record.
    for (size_t i = 0; i < kButtonCount; ++i) {
        const size_t at = kButtons + i * kButtonSize;
        SetInt(at, 0);
        SetInt(at + 776, 0);
        SetInt(at + 780, 0);
    }
}

void CGameData::SetButtonRecord(int i, int32_t kind, int32_t value, const std::string& image,
                                const std::string& overImage, int32_t x, int32_t y) {
    if (i < 0 || size_t(i) >= kButtonCount) return;
    // Layout: kind +0, value +4, image +8 and over-image +264 (256 bytes each), x +776, y +780.
    // Bytes +520 to +775 are not written here.
    const size_t at = kButtons + size_t(i) * kButtonSize;
    SetInt(at, kind);
    SetInt(at + 4, value);
    SetText(at + 8, 256, image);
    SetText(at + 264, 256, overImage);
    SetInt(at + 776, x);
    SetInt(at + 780, y);
}

void CGameData::SetButtonPosition(int i, int32_t x, int32_t y) {
    if (i < 0 || size_t(i) >= kButtonCount) return;
    const size_t at = kButtons + size_t(i) * kButtonSize;
    SetInt(at + 776, x);
    SetInt(at + 780, y);
}

std::string CGameData::GetButtonImage(int i) const {
    if (i < 0 || size_t(i) >= kButtonCount) return {};
    return GetText(kButtons + size_t(i) * kButtonSize + 8, 256);
}

std::string CGameData::GetButtonOverImage(int i) const {
    if (i < 0 || size_t(i) >= kButtonCount) return {};
    return GetText(kButtons + size_t(i) * kButtonSize + 264, 256);
}

int32_t CGameData::GetButtonX(int i) const {
    if (i < 0 || size_t(i) >= kButtonCount) return 0;
    return GetInt(kButtons + size_t(i) * kButtonSize + 776);
}

int32_t CGameData::GetButtonY(int i) const {
    if (i < 0 || size_t(i) >= kButtonCount) return 0;
    return GetInt(kButtons + size_t(i) * kButtonSize + 780);
}

void CGameData::SetSelectOffset(int32_t x, int32_t y) {
    SetInt(kSelectOffset, x);
    SetInt(kSelectOffset + 4, y);
}

void CGameData::AddSelectOffset(int32_t dx, int32_t dy) {
    // The sum is done in unsigned arithmetic so that overflow wraps: INT32_MAX plus 1 gives
    // INT32_MIN.
    SetInt(kSelectOffset, int32_t(uint32_t(GetInt(kSelectOffset)) + uint32_t(dx)));
    SetInt(kSelectOffset + 4, int32_t(uint32_t(GetInt(kSelectOffset + 4)) + uint32_t(dy)));
}

void CGameData::AdvanceDate(int64_t days) {
    GameDate date =
        ::AdvanceDate(ReadGameDate(*this), int32_t(std::clamp<int64_t>(days, INT32_MIN, INT32_MAX)));
    // The weekday is recomputed from the new year, month and day rather than advanced separately.
    date.weekday = WeekdayOf(date.year, date.month, date.day);
    WriteGameDate(*this, date);
}

void CGameData::AddMoney(int32_t n) {
    // Widening to 64 bits keeps the sum from overflowing before the clamp to 0..kMoneyMax. For
    // example, 3000 plus -5000 gives -2000, and 0 is stored.
    int64_t v = int64_t(GetInt(kMoney)) + n;
    v = std::min<int64_t>(v, GetInt(kMoneyMax));
    SetInt(kMoney, int32_t(std::max<int64_t>(v, 0)));
}

void CGameData::AddRepayment(int32_t n) {
    int64_t v = int64_t(GetInt(kRepayment)) + n;
    v = std::min<int64_t>(v, GetInt(kRepaymentMax));
    SetInt(kRepayment, int32_t(std::max<int64_t>(v, 0)));
}

void CGameData::SetItemSoldOut(int32_t number, uint8_t value) {
    // The first pass looks for an entry already holding this number, and the second takes the
    // first free entry (number 0). When neither exists, nothing is recorded.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < kItemStateCount; ++i) {
            const size_t at = kItemStates + i * kItemStateSize;
            if (GetInt(at) == (pass == 0 ? number : 0)) {
                SetInt(at, number);
                block_[at + 4] = value;
                return;
            }
        }
    }
}

void CGameData::SetItemPriceFactor(int32_t number, float factor) {
    // Uses the same two-pass search as SetItemSoldOut, so one entry carries both the sold-out byte
    // and the factor of a number.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < kItemStateCount; ++i) {
            const size_t at = kItemStates + i * kItemStateSize;
            if (GetInt(at) == (pass == 0 ? number : 0)) {
                SetInt(at, number);
                SetFloat(at + 5, factor);
                return;
            }
        }
    }
}

// When no entry holds the number, the result is 1.0, the same factor Reset stores.
float CGameData::GetItemPriceFactor(int32_t number) const {
    for (size_t i = 0; i < kItemStateCount; ++i) {
        const size_t at = kItemStates + i * kItemStateSize;
        if (GetInt(at) == number) return GetFloat(at + 5);
    }
    return 1.0f;
}

void CGameData::AddOwnedItem(int32_t number) {
    // The number goes into the first zero entry. When all 594 entries are full, it is dropped. A
    // number of 0 cannot be told apart from an empty entry.
    for (size_t i = 0; i < kOwnedItemCount; ++i) {
        if (GetInt(kOwnedItems + 4 * i) == 0) {
            SetInt(kOwnedItems + 4 * i, number);
            return;
        }
    }
}

void CGameData::RemoveOwnedItem(int i) {
    if (i < 0 || size_t(i) >= kOwnedItemCount) return;
    // memmove handles the overlapping ranges and shifts later entries down one place, keeping the
    // list packed for AddOwnedItem's first-zero search. When i is the last index, zero bytes move.
    std::memmove(&block_[kOwnedItems + 4 * size_t(i)], &block_[kOwnedItems + 4 * size_t(i) + 4],
                 4 * (kOwnedItemCount - 1 - size_t(i)));
    SetInt(kOwnedItems + 4 * (kOwnedItemCount - 1), 0);
}

int32_t CGameData::GetOwnedItem(int i) const {
    if (i < 0 || size_t(i) >= kOwnedItemCount) return 0;
    return GetInt(kOwnedItems + 4 * size_t(i));
}

void CGameData::SetCharaText(int i, size_t at, const std::string& t) {
    if (i < 0 || size_t(i) >= kCharacterCount) return;
    // Record layout: folder +0, name +64, size +128, clothes +192 (64 bytes each), then the two
    // size params at +256 and +260.
    SetText(kCharacters + size_t(i) * kCharacterSize + at, 64, t);
}

std::string CGameData::GetCharaText(int i, size_t at) const {
    if (i < 0 || size_t(i) >= kCharacterCount) return {};
    return GetText(kCharacters + size_t(i) * kCharacterSize + at, 64);
}

void CGameData::SetCharaSizeParams(int i, int32_t a, int32_t b) {
    if (i < 0 || size_t(i) >= kCharacterCount) return;
    SetInt(kCharacters + size_t(i) * kCharacterSize + 256, a);
    SetInt(kCharacters + size_t(i) * kCharacterSize + 260, b);
}

void CGameData::AddReplaceText(const std::string& from, const std::string& to) {
    for (size_t i = 0; i < kReplacePairCount; ++i) {
        const size_t at = kReplacePairs + i * 128;
        // A pair counts as free when the first byte of its from-text is zero. When all 10 pairs
        // are used, the call does nothing; duplicate from-texts are not checked.
        if (block_[at] == 0) {
            SetText(at, 64, from);
            SetText(at + 64, 64, to);
            return;
        }
    }
}

void CGameData::RemoveReplaceText(const std::string& from) {
    for (size_t i = 0; i < kReplacePairCount; ++i) {
        const size_t at = kReplacePairs + i * 128;
        if (block_[at] != 0 && GetText(at, 64) == from) {
            // Only the from-text is cleared. The to-text bytes stay, but the pair now counts as
            // free and is fully overwritten when reused.
            std::memset(&block_[at], 0, 64);
            return;
        }
    }
}

std::string CGameData::GetReplaceFrom(int i) const {
    if (i < 0 || size_t(i) >= kReplacePairCount) return {};
    return GetText(kReplacePairs + size_t(i) * 128, 64);
}

std::string CGameData::GetReplaceTo(int i) const {
    if (i < 0 || size_t(i) >= kReplacePairCount) return {};
    return GetText(kReplacePairs + size_t(i) * 128 + 64, 64);
}

// ---- save slots ----

std::string CGameData::SlotFileName(int slot) {
    char name[32];
    // Slot 7 gives "slot007.vstrgl"; slot -1 gives "slot-01.vstrgl".
    std::snprintf(name, sizeof name, "slot%03d.vstrgl", slot);
    return name;
}

namespace {

// The thumbnail of a slot file: "slotNNN.bmp" (a BMP file, as its name says); saves of earlier
// versions named theirs "slotNNN.jpg", though they were BMP files all the same.
std::string ThumbnailOf(const std::string& slotPath, const char* extension) {
    // The extension is replaced after the last dot, or simply appended when the path has no dot.
    const size_t dot = slotPath.rfind('.');
    return (dot == std::string::npos ? slotPath : slotPath.substr(0, dot)) + extension;
}

}  // namespace

std::string CGameData::GetThumbnailPath(int slot) const {
    const std::string slotPath = g_SaveFolder + SlotFileName(slot);
    const std::string path = ThumbnailOf(slotPath, ".bmp"), old = ThumbnailOf(slotPath, ".jpg");
    // The .bmp path is preferred. The old .jpg path is returned only when the .bmp is missing and
    // the .jpg exists; otherwise the .bmp path is returned even if that file does not exist.
    return plat::FileSize(path) < 0 && plat::FileSize(old) >= 0 ? old : path;
}

std::string ScreenshotPath() {
    return g_SaveFolder + "screenshot.bmp";
}

bool TakeScreenshot() {
    // Without a config, the screenshot falls back to 800 by 600.
    const int w = g_GlobalConfig ? g_GlobalConfig->screenWidth : 800;
    const int h = g_GlobalConfig ? g_GlobalConfig->screenHeight : 600;
    return plat::SaveRegionBmp(0, 0, w, h, ScreenshotPath()) == 0;
}

void DeleteScreenshot() {
    plat::DeleteFile(ScreenshotPath());
}

bool HasScreenshot() {
    return plat::FileSize(ScreenshotPath()) >= 0;
}

bool CGameData::WriteSlotFile(const std::string& fileName) {
    // When saving is switched off, nothing is written and true is returned, so callers treat the
    // save as done.
    if (g_GlobalFlag && g_GlobalFlag->savingFlag() == 0) return true;
    frontEndFlags[0] = frontEndFlags[1] = 0;
    const plat::LocalTimeValue t = plat::LocalTime();
    char date[64];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    SetText(kSaveDate, 64, date);
    const std::string slotPath = g_SaveFolder + fileName;
    const std::string thumbPath = ThumbnailOf(slotPath, ".bmp");
    // An existing screenshot is reused; only when there is none is the current draw target
    // captured now.
    if (!HasScreenshot()) TakeScreenshot();
    DibStream dib;
    // A failed thumbnail is logged or skipped, but the slot is still written.
    if (dib.Load(ScreenshotPath()) && dib.MakeThumbnail()) {
        if (!dib.Save(thumbPath)) {
            SaveLog("could not write the thumbnail", thumbPath);
        } else {
            plat::DeleteFile(ThumbnailOf(slotPath, ".jpg"));  // an earlier version's, now stale
        }
    }
    // This is called before the slot file is overwritten, with the record size, ahead of the write
    // below.
    KeepSoundFileAsBackup(slotPath, kSize);
    // The block's symbol bytes are stale until synced, so this must come before BuildCheckedSave.
    SyncSymbolsToBlock();
    const std::vector<uint8_t> bytes = BuildCheckedSave(block_.data(), block_.size(), g_ScenarioStamp);
    // A nonzero result means failure. The information box is keyed on the path, so the player sees
    // it once per path.
    if (plat::WriteWholeFile(slotPath, bytes.data(), bytes.size()) != 0) {
        SaveLog("could not write the save slot", slotPath);
        ShowInformationOnce("write " + slotPath, "セーブデータを書き込めませんでした。\n%s",
                            ShownPath(slotPath).c_str());
        return false;
    }
    return true;
}

bool CGameData::SaveSlotWithoutReplay(int slot) {
    return WriteSlotFile(SlotFileName(slot));
}

bool CGameData::SaveSlot(int slot) {
    if (!WriteSlotFile(SlotFileName(slot))) return false;
    if (g_GlobalFlag && g_GlobalFlag->savingFlag() == 0) return true;
    // At this point the slot file is already on disk; false only says that no replay file was
    // written.
    if (!g_ReplayStreams) return false;
    char name[40];
    std::snprintf(name, sizeof name, "replay_slot%03d.vstrgl", slot);
    CReplayFile file;
    return file.Save(g_SaveFolder + name, *g_ReplayStreams, GetPlayerTypeName(), GetInt(kDifficulty));
}

bool CGameData::LoadSlotData(const std::string& fileName) {
    frontEndFlags[0] = frontEndFlags[1] = 0;
    const std::string path = g_SaveFolder + fileName;
    SlotTrailer trailer;
    SaveRead load = LoadSaveWithBackup(path, kSize, kWholeRecord, &trailer);
    ContainerRead& r = load.read;
    if (load.fromBackup) {
        // The player learns that an older save than the one chosen was loaded.
        int slot = -1;
        // "slot012.vstrgl" parses as slot 12; any other name gets the message without a number.
        if (std::sscanf(fileName.c_str(), "slot%d.", &slot) == 1) {
            ShowInformationOnce(
                "load " + path,
                "スロット%dのセーブデータを読み込めなかったため、ひとつ前のセーブデータを読み込みま"
                "した。\n%s",
                slot, ShownPath(path).c_str());
        } else {
            ShowInformationOnce(
                "load " + path,
                "セーブデータを読み込めなかったため、ひとつ前のセーブデータを読み込みました。\n%s",
                ShownPath(path).c_str());
        }
    }
    // On a failed read the block, the symbol table and the in-memory values are left untouched.
    if (!r.ok()) return false;
    // A table that needs more than a few repairs is no save this engine wrote (random bytes need
    // thousands): the slot is refused and this record stays as it was.
    CScriptSymbolTable table;
    // The table is parsed into a local copy, so a refusal leaves this record's symbols and block
    // as they were.
    const int repairs = table.LoadFromBlock(r.record.data());
    if (repairs > CScriptSymbolTable::kMaxRepairs) {
        SaveLog(("damaged (symbol table: " + std::to_string(repairs) + " faults)").c_str(), path);
        return false;
    }
    if (repairs != 0)
        SaveLog(("symbol table repaired (" + std::to_string(repairs) + " faults)").c_str(), path);
    // The block is replaced only after the symbol table has passed its check.
    block_.assign(r.record.begin(), r.record.end());
    HoldRunCounters(path);
    symbols = std::move(table);
    ++symbolsReplaced;
    slotTrailer = trailer;
    slotDataFlag = 1;
    const int32_t difficulty = GetInt(kDifficulty);
    // Difficulty 2 gives 0.8, 4 gives 1.1 and any other value gives 1.0.
    speedFactor = difficulty == 2 ? 0.8f : difficulty == 4 ? 1.1f : 1.0f;
    return true;
}

void CGameData::HoldRunCounters(const std::string& path) {
    // The run's counters only ever count up by one from 0: a slot holding one outside 0..kMaxRunCount
    // (a forged file) would make the next count overflow.
    for (const size_t at : {kGameOvers, kBombsUsed, kOptionsTaken, kSlotScreenCounter, kMisses, kGrazes,
                            kHiddenSequenceUses, kContinues}) {
        const int32_t v = GetInt(at);
        // For example, -5 is held to 0 and 2,000,000,000 is held to 1,000,000,000, each with a log
        // line.
        if (v >= 0 && v <= kMaxRunCount) continue;
        const int32_t held = v < 0 ? 0 : kMaxRunCount;
        SaveLog(("run counter at " + std::to_string(at) + " of " + std::to_string(v) + " held to " +
                 std::to_string(held))
                    .c_str(),
                path);
        SetInt(at, held);
    }
}

bool CGameData::LoadSlotHead(const std::string& fileName) {
    SlotTrailer trailer;
    const SaveRead load = LoadSaveWithBackup(g_SaveFolder + fileName, kSize, kSlotHead, &trailer);
    // The record must be exactly kSlotHead bytes long; a shorter read is refused.
    if (!load.read.ok() || load.read.record.size() != kSlotHead) return false;
    // Only the head bytes are overwritten. The rest of the block, the symbol table and the
    // in-memory values stay as they were.
    std::memcpy(block_.data(), load.read.record.data(), kSlotHead);
    return true;
}

bool CGameData::LoadSlotWithoutReplay(int slot) {
    return LoadSlotData(SlotFileName(slot));
}

bool CGameData::LoadSlot(int slot) {
    if (!LoadSlotData(SlotFileName(slot))) return false;
    // The replay result is ignored: the load succeeds even without a replay file.
    LoadSlotReplay(slot);
    return true;
}

bool CGameData::LoadSlotReplay(int slot) {
    if (!g_ReplayStreams) return false;
    // The streams are emptied before the read, so a missing or unreadable file leaves them empty.
    for (CReplay& stream : *g_ReplayStreams) stream.Reset();
    char name[40];
    std::snprintf(name, sizeof name, "replay_slot%03d.vstrgl", slot);
    return LoadReplayFile(g_SaveFolder + name, *g_ReplayStreams);
}

bool CGameData::SlotFileExists(int slot) {
    const std::string path = g_SaveFolder + SlotFileName(slot);
    // A lone ".bak" copy also counts, because a load falls back to it.
    return plat::FileSize(path) >= 0 || plat::FileSize(path + ".bak") >= 0;
}

bool CGameData::DeleteSlot(int slot) {
    // The ".bak" copy goes too: a deleted save never comes back through it.
    const std::string path = g_SaveFolder + SlotFileName(slot);
    bool found = false, deleted = true;
    for (const std::string& file : {path, path + ".bak"}) {
        if (plat::FileSize(file) < 0) continue;
        found = true;
        // DeleteFile is called before && is evaluated, so the second file is still tried after the
        // first one fails to delete.
        deleted = plat::DeleteFile(file) && deleted;
    }
    // When neither file exists the result is false, even though nothing is left.
    return found && deleted;
}
