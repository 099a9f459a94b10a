/*
 * Keeps the system save as one fixed-size byte block, reading and writing its fields little-endian
 * at the globalflag offsets, beside in-memory scene and gallery tables that are never stored.
 * Construction zeroes the block, copies the settings, forces the saving flag on, loads the file
 * (or its backup) and then publishes the object through g_GlobalFlag. Destruction saves and clears
 * that pointer only if it still points here. After a load, the file's saving flag and numbers are
 * held to what the game writes before anything reads them. Scene and picture registration fill
 * name slots in the block and do nothing while a replay plays.
 */
#include "core/save/global_flag.h"

#include <cstdio>
#include <cstring>

#include "core/base/messages.h"
#include "core/codec/container.h"
#include "core/config/global_config.h"
#include "core/file/kept_file.h"
#include "core/save/save_backup.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

using namespace globalflag;

// While this stays null the replay check reads as false, so registration always records.
bool (*g_IsReplayPlaying)() = nullptr;
CGlobalFlag* g_GlobalFlag = nullptr;

namespace {

bool ReplayPlaying() {
    return g_IsReplayPlaying && g_IsReplayPlaying();
}

}  // namespace

CGlobalFlag::CGlobalFlag(const std::string& userFolder, const CGlobalConfig* settings)
    : block_(kBlockSize, 0), path_(userFolder + "savedata\\global.vgz") {
    if (settings) CopySettings(*settings);
    // Set before Load, so saving stays enabled when no file is read and the block keeps these
    // defaults.
    setSavingFlag(1);
    Load();
    // The most recently constructed record wins the global pointer.
    g_GlobalFlag = this;
}

CGlobalFlag::~CGlobalFlag() {
    // Save returns at once while the saving flag is 0, so this writes only when saving is on.
    Save();
    // The check keeps the destruction of an older record from unregistering a newer one.
    if (g_GlobalFlag == this) g_GlobalFlag = nullptr;
}

void CGlobalFlag::CopySettings(const CGlobalConfig& c) {
    block_[kMute] = c.auxMute;
    WriteI32(kAuxVolume, c.auxVolume);
    WriteI32(kBgmVolume, c.bgmVolume);
    block_[kBgmAutoFade] = c.bgmAutoFade;
    WriteI32(kSeVolume, c.seVolume);
    WriteI32(kVoiceVolume, c.voiceVolume);
    WriteI32(kSystemSeVolume, c.systemSeVolume);
    WriteI32(kShotButton, c.shotButton);
    WriteI32(kBombButton, c.bombButton);
    WriteI32(kRapidShotButton, c.rapidShotButton);
    WriteI32(kSkipButton, c.skipButton);
    WriteI32(kWindowAlpha, c.windowAlpha);
}

namespace {

// What a box adds about a file that could not be read and was kept beside itself.
std::string KeptLine(const std::string& kept) {
    // Empty when nothing was kept, so the message gains no extra line.
    if (kept.empty()) return {};
    return "\n読み込めなかったファイルは次の場所に残してあります。\n" + ShownPath(kept);
}

}  // namespace

bool CGlobalFlag::Load() {
    SlotTrailer trailer;
    SaveRead load = LoadSaveWithBackup(path_, kBlockSize, kWholeRecord, &trailer);
    // A file that is there but cannot be read (damaged, or of another version) would be replaced
    // at the next save: it is kept beside itself first, for the player to take back.
    std::string kept;
    // Only a damaged or other-size main file is kept; a missing file has nothing to keep, and this
    // happens even when the backup then loads.
    if (load.mainStatus == ContainerStatus::Damaged || load.mainStatus == ContainerStatus::SizeMismatch)
        kept = KeepUnreadableFile(path_);
    // This also succeeds when the record came from the backup; fromBackup tells the two apart.
    if (load.read.ok()) {
        block_ = std::move(load.read.record);
        // The saving flag and the numbers are corrected before the constructor returns, so no
        // caller ever sees the file's raw values.
        TrustNoSavingFlagOff();
        HoldLoadedNumbers();
        if (load.fromBackup) {
            ShowInformationOnce(
                "load " + path_,
                "システムセーブデータを読み込めなかったため、ひとつ前のシステムセーブデータを読み込み"
                "ました。\n%s%s",
                ShownPath(path_).c_str(), KeptLine(kept).c_str());
        }
        return true;
    }
    // Reached only when neither file gave a record; the block keeps its zeros, the copied settings
    // and the saving flag of 1.
    switch (load.mainStatus) {
        case ContainerStatus::Ok:
        case ContainerStatus::Missing:  // a first start
            break;
        case ContainerStatus::SizeMismatch:
            ShowFatalError("%s%s",
                           "システムセーブデータのバージョンが違うため読み込めません\n"
                           "システムセーブデータを初期化します",
                           KeptLine(kept).c_str());
            break;
        case ContainerStatus::Damaged:
            SaveLog("no usable backup; starting from defaults", backupPath());
            ShowInformationOnce("load " + path_,
                                "システムセーブデータを読み込めなかったため、初期化します。\n%s%s",
                                ShownPath(path_).c_str(), KeptLine(kept).c_str());
            break;
    }
    return false;
}

void CGlobalFlag::TrustNoSavingFlagOff() {
    // Only exactly 1 is accepted; 0, 2 or any other value is logged, shown once and reset to 1.
    if (savingFlag() == 1) return;
    // The game itself never turns saving off: a file that does would silently stop every save
    // and autosave from then on. Saving stays on, and the player is told.
    SaveLog(
        ("saving flag " + std::to_string(savingFlag()) + " in the file not taken; saving stays on").c_str(),
        path_);
    ShowInformationOnce(
        "saving flag " + path_,
        "システムセーブデータでセーブが無効になっていましたが、セーブは有効のままにします。\n%s",
        ShownPath(path_).c_str());
    setSavingFlag(1);
}

void CGlobalFlag::HoldLoadedNumbers() {
    // Returns the value when it lies in range, or else the nearer bound after logging the change:
    // a score of -5 becomes 0, and 12000000000 becomes 9999999999.
    const auto hold = [this](const char* what, int64_t v, int64_t low, int64_t high) {
        if (v >= low && v <= high) return v;
        const int64_t held = v < low ? low : high;
        SaveLog((std::string(what) + " " + std::to_string(v) + " held to " + std::to_string(held)).c_str(),
                path_);
        return held;
    };
    SetHighScore(hold("high score", GetHighScore(), 0, kMaxHighScore));
    // The cast back to int32 cannot lose data because both bounds fit in 32 bits.
    for (int type = 0; type < int(kPlayerTypes); ++type)
        SetGameOverCount(type,
                         int32_t(hold("game-over count", GetGameOverCount(type), 0, kMaxGameOverCount)));
}

bool CGlobalFlag::Save() {
    // Disabled saving counts as success: nothing is written and true is returned.
    if (savingFlag() == 0) return true;
    // The backup is taken before the new bytes replace the file on disk.
    KeepSoundFileAsBackup(path_, kBlockSize);
    const std::vector<uint8_t> bytes = BuildCheckedSave(block_.data(), block_.size(), ScenarioStamp{});
    if (plat::WriteWholeFile(path_, bytes.data(), bytes.size()) != 0) {
        SaveLog("system save could not be written", path_);
        ShowInformationOnce("write " + path_, "システムセーブデータを書き込めませんでした。\n%s",
                            ShownPath(path_).c_str());
        return false;
    }
    return true;
}

void CGlobalFlag::RegisterScene(const std::string& name, int32_t value) {
    if (ReplayPlaying()) return;
    // The name is cut to kSceneNameSize - 1 bytes so that its slot keeps a terminating zero.
    std::string stored = name.substr(0, SjisCutLength(name, kSceneNameSize - 1));
    // The scan stops at the first slot that holds this name or is empty, so re-registering a name
    // updates its value instead of taking another slot.
    for (size_t i = 0; i < kSceneSlots; ++i) {
        const std::string slot = ReadName(kSeenScenes + i * kSceneNameSize, kSceneNameSize);
        if (slot == stored || slot.empty()) {
            WriteName(kSeenScenes + i * kSceneNameSize, kSceneNameSize, stored);
            WriteI32(kSceneValues + i * 4, value);
            return;
        }
    }
    // Reached only when all kSceneSlots slots hold other names.
    ShowFatalError("%s", "シーン登録バッファの空きがありません");
}

void CGlobalFlag::RegisterPicture(const std::string& path) {
    if (ReplayPlaying()) return;
    std::string name = GetFileNamePart(path);
    ToLowerSjis(name);
    // The same cut as for scenes, to kPictureNameSize - 1 bytes; IsPictureNameSeen repeats it so
    // lookups compare like with like.
    name.resize(SjisCutLength(name, kPictureNameSize - 1));
    for (size_t i = 0; i < kPictureSlots; ++i) {
        const std::string slot = ReadName(kSeenPictures + i * kPictureNameSize, kPictureNameSize);
        if (slot == name || slot.empty()) {
            WriteName(kSeenPictures + i * kPictureNameSize, kPictureNameSize, name);
            return;
        }
    }
    ShowFatalError("%s", "画像登録バッファの空きがありません");
}

bool CGlobalFlag::HasMedal(int i) const {
    // Any nonzero byte counts as owned, the 'new' value 2 included.
    return i >= 0 && size_t(i) < kMedalCount && block_[kMedals + size_t(i)] != 0;
}

int CGlobalFlag::CountMedals() const {
    int n = 0;
    for (size_t i = 0; i < kMedalCount; ++i) n += block_[kMedals + i] != 0;
    return n;
}

void CGlobalFlag::AddSceneEntry(const std::string& label, const std::string& picture,
                                const std::string& key) {
    // Entries past kSceneEntries are dropped without notice.
    if (sceneCount_ >= kSceneEntries) return;
    const auto kept = [](const std::string& text) {
        return text.substr(0, SjisCutLength(text, kTableTextBytes));
    };
    scenes_[size_t(sceneCount_++)] = SceneEntry{kept(label), kept(picture), kept(key)};
}

void CGlobalFlag::ClearSceneEntries() {
    for (auto& e : scenes_) e = SceneEntry{};
    sceneCount_ = 0;
}

bool CGlobalFlag::AddGalleryImage(int i, const std::string& path) {
    // An index outside the table returns true, so it is ignored rather than reported as a refusal
    // that would trigger FirstGalleryRefusal.
    if (i < 0 || i >= kGalleryEntries) return true;
    // galleryPictures_ totals every entry, so the cap is shared by all entries rather than applied
    // to each.
    if (galleryPictures_ >= kGalleryPictures || path.size() > kTableTextBytes) {
        return false;
    }
    std::string lower = path;
    ToLowerSjis(lower);
    GalleryEntry& e = gallery_[size_t(i)];
    e.images.push_back(std::move(lower));
    e.count = int32_t(e.images.size());
    ++galleryPictures_;
    // galleryHighest_ only grows; ClearGalleryEntry does not lower it, and only ClearGallery
    // resets it.
    if (i > galleryHighest_) galleryHighest_ = i;
    return true;
}

void CGlobalFlag::ClearGalleryEntry(int i) {
    if (i < 0 || i >= kGalleryEntries) return;
    // Subtracting the entry's images frees their share of the kGalleryPictures cap before the
    // entry is emptied.
    galleryPictures_ -= int32_t(gallery_[size_t(i)].images.size());
    gallery_[size_t(i)] = GalleryEntry{};
}

void CGlobalFlag::ClearGallery() {
    for (auto& e : gallery_) e = GalleryEntry{};
    galleryHighest_ = 0;
    galleryPictures_ = 0;
    galleryRefusalTold_ = false;
}

bool CGlobalFlag::FirstGalleryRefusal() {
    if (galleryRefusalTold_) return false;
    galleryRefusalTold_ = true;
    return true;
}

namespace {

// Removes every ".jpg" and ".png" (exact case) from a picture name.
std::string WithoutPictureExtensions(std::string name) {
    for (const char* ext : {".jpg", ".png"}) {
        // Each search resumes where the erased text began, so repeated suffixes such as
        // "a.jpg.jpg" both go.
        for (size_t at = name.find(ext); at != std::string::npos; at = name.find(ext, at)) name.erase(at, 4);
    }
    return name;
}

}  // namespace

std::string CGlobalFlag::GetGalleryEntryName(int entry) const {
    return GetFileNamePart(GetGalleryImagePath(entry, 0));
}

std::string CGlobalFlag::GetGalleryImagePath(int entry, int image) const {
    if (entry < 0 || entry >= kGalleryEntries) return {};
    const GalleryEntry& e = gallery_[size_t(entry)];
    if (image < 0 || size_t(image) >= e.images.size()) return {};
    return e.images[size_t(image)];
}

bool CGlobalFlag::IsPictureNameSeen(const std::string& path) const {
    // The name as RegisterPicture keeps it: the file-name part, lower case, cut to its slot.
    std::string name = GetFileNamePart(path);
    ToLowerSjis(name);
    name.resize(SjisCutLength(name, kPictureNameSize - 1));
    // Extensions are removed on both sides, so a gallery path "bg01.png" matches a register entry
    // "bg01.jpg" or "bg01".
    name = WithoutPictureExtensions(std::move(name));
    for (size_t i = 0; i < kPictureSlots; ++i) {
        const std::string slot = ReadName(kSeenPictures + i * kPictureNameSize, kPictureNameSize);
        // Empty slots are skipped, so a name that strips to nothing does not match the unused
        // slots.
        if (!slot.empty() && WithoutPictureExtensions(slot) == name) return true;
    }
    return false;
}

bool CGlobalFlag::IsGalleryImageSeen(int entry, int image) const {
    if (entry < 0 || entry >= kGalleryEntries) return false;
    const GalleryEntry& e = gallery_[size_t(entry)];
    // -1 asks whether any image of the entry is seen; every other negative index reads as not
    // seen.
    if (image != -1)
        return image >= 0 && size_t(image) < e.images.size() && IsPictureNameSeen(e.images[size_t(image)]);
    for (const std::string& path : e.images)
        if (IsPictureNameSeen(path)) return true;
    return false;
}

const CGlobalFlag::SceneEntry* CGlobalFlag::FindScene(int entry) const {
    // Both the filled count and the capacity are checked, so slots past sceneCount_ left over from
    // earlier content are never returned.
    if (entry < 0 || entry >= sceneCount_ || entry >= kSceneEntries) return nullptr;
    return &scenes_[size_t(entry)];
}

std::string CGlobalFlag::GetSceneThumbnailName(int entry) const {
    const SceneEntry* e = FindScene(entry);
    return e ? GetFileNamePart(e->picture) : std::string();
}

std::string CGlobalFlag::GetSceneName(int entry) const {
    const SceneEntry* e = FindScene(entry);
    return e ? e->label : std::string();
}

std::string CGlobalFlag::GetSceneKey(int entry) const {
    const SceneEntry* e = FindScene(entry);
    return e ? e->key : std::string();
}

bool CGlobalFlag::IsSceneSeen(int entry) const {
    const SceneEntry* e = FindScene(entry);
    if (!e || e->key.empty()) return false;
    // The key is cut exactly as RegisterScene cuts names, so a long key still matches its stored
    // form; the comparison is otherwise exact.
    const std::string key = e->key.substr(0, SjisCutLength(e->key, kSceneNameSize - 1));
    for (size_t i = 0; i < kSceneSlots; ++i)
        if (ReadName(kSeenScenes + i * kSceneNameSize, kSceneNameSize) == key) return true;
    return false;
}

// ---- block fields ----

int32_t CGlobalFlag::ReadI32(size_t at) const {
    // Little-endian: bytes 01 00 00 00 read as 1. The caller must keep at + 3 inside the block,
    // because nothing here checks it.
    return int32_t(uint32_t(block_[at]) | uint32_t(block_[at + 1]) << 8 | uint32_t(block_[at + 2]) << 16 |
                   uint32_t(block_[at + 3]) << 24);
}

void CGlobalFlag::WriteI32(size_t at, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) block_[at + size_t(k)] = uint8_t(u >> (8 * k));
}

std::string CGlobalFlag::ReadName(size_t at, size_t size) const {
    const char* p = reinterpret_cast<const char*>(&block_[at]);
    // strnlen stops at size - 1, so even a slot with no zero byte yields at most size - 1
    // characters and never reads past the slot.
    return std::string(p, strnlen(p, size - 1));
}

void CGlobalFlag::WriteName(size_t at, size_t size, const std::string& name) {
    const size_t n = std::min(name.size(), size - 1);
    // Zeroing the whole slot first clears the tail of a longer previous name and guarantees the
    // terminator.
    std::memset(&block_[at], 0, size);
    std::memcpy(&block_[at], name.data(), n);
}

int8_t CGlobalFlag::GetGlobal(int i) const {
    // An index outside GLOBAL(0..255) reads as 0, and a write to one is ignored.
    if (i < 0 || size_t(i) >= kGlobalCount) return 0;
    return int8_t(block_[kGlobalBytes + size_t(i)]);
}

void CGlobalFlag::SetGlobal(int i, int8_t v) {
    if (i < 0 || size_t(i) >= kGlobalCount) return;
    block_[kGlobalBytes + size_t(i)] = uint8_t(v);
}

std::string CGlobalFlag::GetSeenScene(int slot) const {
    if (slot < 0 || size_t(slot) >= kSceneSlots) return {};
    return ReadName(kSeenScenes + size_t(slot) * kSceneNameSize, kSceneNameSize);
}

int32_t CGlobalFlag::GetSceneValue(int slot) const {
    if (slot < 0 || size_t(slot) >= kSceneSlots) return 0;
    return ReadI32(kSceneValues + size_t(slot) * 4);
}

std::string CGlobalFlag::GetSeenPicture(int slot) const {
    if (slot < 0 || size_t(slot) >= kPictureSlots) return {};
    return ReadName(kSeenPictures + size_t(slot) * kPictureNameSize, kPictureNameSize);
}

int64_t CGlobalFlag::GetHighScore() const {
    // The low word is read from kHighScore and the high word from kHighScore + 4; SetHighScore
    // writes them in the same order.
    return int64_t(uint64_t(uint32_t(ReadI32(kHighScore))) | uint64_t(uint32_t(ReadI32(kHighScore + 4)))
                                                                 << 32);
}

void CGlobalFlag::SetHighScore(int64_t v) {
    WriteI32(kHighScore, int32_t(uint32_t(uint64_t(v))));
    WriteI32(kHighScore + 4, int32_t(uint32_t(uint64_t(v) >> 32)));
}

int32_t CGlobalFlag::GetFurthestStage() const {
    return ReadI32(kFurthestStage);
}
void CGlobalFlag::SetFurthestStage(int32_t v) {
    WriteI32(kFurthestStage, v);
}

int32_t CGlobalFlag::GetGameOverCount(int t) const {
    if (t < 0 || size_t(t) >= kPlayerTypes) return 0;
    return ReadI32(kGameOverCounts + size_t(t) * 4);
}

void CGlobalFlag::SetGameOverCount(int t, int32_t v) {
    if (t < 0 || size_t(t) >= kPlayerTypes) return;
    WriteI32(kGameOverCounts + size_t(t) * 4, v);
}

uint8_t CGlobalFlag::GetMedal(int i) const {
    if (i < 0 || size_t(i) >= kMedalCount) return 0;
    return block_[kMedals + size_t(i)];
}

void CGlobalFlag::SetMedal(int i, uint8_t v) {
    if (i < 0 || size_t(i) >= kMedalCount) return;
    block_[kMedals + size_t(i)] = v;
}

uint8_t* CGlobalFlag::RankingRecord(int i) {
    // The pointer addresses kRankingRecordSize bytes inside block_, and a later Load that replaces
    // block_ leaves it dangling.
    if (i < 0 || size_t(i) >= kRankingRecordCount) return nullptr;
    return &block_[kRankingRecords + size_t(i) * kRankingRecordSize];
}
