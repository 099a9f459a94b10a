// The system save record: what belongs to the installation rather than to one play (GLOBAL
// flag bytes, seen scenes and pictures, medals, the stored score, the furthest stage), kept in
// "savedata\global.vgz" of the user folder; plus the run-time scene and gallery tables that the
// scenario fills and that are not stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGlobalConfig;

// Layout of the stored block (little-endian, packed).
namespace globalflag {
constexpr size_t kBlockSize = 115084;
constexpr size_t kMute = 0;  // 1 byte; the settings copies run to 41
constexpr size_t kAuxVolume = 1;
constexpr size_t kBgmVolume = 5;
constexpr size_t kBgmAutoFade = 9;  // 1 byte
constexpr size_t kSeVolume = 10;
constexpr size_t kVoiceVolume = 14;
constexpr size_t kSystemSeVolume = 18;
constexpr size_t kShotButton = 22;
constexpr size_t kBombButton = 26;
constexpr size_t kRapidShotButton = 30;
constexpr size_t kSkipButton = 34;
constexpr size_t kWindowAlpha = 38;
constexpr size_t kSavingFlag = 42;   // while 0 neither this file nor any save slot is written
constexpr size_t kGlobalBytes = 44;  // 256 signed bytes GLOBAL(0..255)
constexpr size_t kGlobalCount = 256;
constexpr size_t kSeenScenes = 300;  // 128 names of 64 bytes
constexpr size_t kSceneSlots = 128;
constexpr size_t kSceneNameSize = 64;
constexpr size_t kSceneValues = 8492;   // 128 int32
constexpr size_t kSeenPictures = 9004;  // 3064 names of 32 bytes
constexpr size_t kPictureSlots = 3064;
constexpr size_t kPictureNameSize = 32;
constexpr size_t kHighScore = 107052;  // int64
constexpr size_t kFurthestStage = 107060;
constexpr size_t kGameOverCounts = 107064;  // four int32, one per player type
constexpr size_t kPlayerTypes = 4;
constexpr size_t kMedals = 107108;  // 100 bytes: 0 not owned, 2 new, 1 owned and seen
constexpr size_t kMedalCount = 100;
constexpr size_t kRankingRecords = 107208;  // 11 records of 716 bytes
constexpr size_t kRankingRecordSize = 716;
constexpr size_t kRankingRecordCount = 11;
}  // namespace globalflag

// Seam: whether the current input stream plays a replay (filled by the input reader).
extern bool (*g_IsReplayPlaying)();

class CGlobalFlag;
// The system save record of the run: the record most recently built (cleared when it goes).
extern CGlobalFlag* g_GlobalFlag;

class CGlobalFlag {
public:
    static constexpr int kSceneEntries = 128;
    static constexpr int kGalleryEntries = 256;
    // The pictures the gallery lists in all its entries (as many as the seen-picture register
    // remembers), and the longest name or label the scene and gallery tables keep.
    static constexpr int kGalleryPictures = 3064;
    static constexpr size_t kTableTextBytes = 1024;
    // What the game itself stores, and so what a loaded file's numbers are held to: the score's cap,
    // game-over counts far from overflowing.
    static constexpr int64_t kMaxHighScore = 9999999999LL;
    static constexpr int32_t kMaxGameOverCount = 1000000000;

    struct SceneEntry {
        std::string label, picture, key;
    };
    struct GalleryEntry {
        int32_t count = 0;
        std::vector<std::string> images;  // lower case
    };

    // The file of g_UserFolder and the settings of g_GlobalConfig.
    CGlobalFlag();
    // Empties the tables, zeroes the block, copies the settings (when given), sets the saving
    // flag, then loads the file of userFolder (with its trailing '\').
    CGlobalFlag(const std::string& userFolder, const CGlobalConfig* settings);
    // Saves.
    virtual ~CGlobalFlag();
    CGlobalFlag(const CGlobalFlag&) = delete;
    CGlobalFlag& operator=(const CGlobalFlag&) = delete;

    // Reads the file into the block. A missing, damaged (its checksum included) or other-size file
    // falls back to the ".bak" copy (the player is told); without a sound copy, a record of another
    // size is announced and the block keeps its values. A file's saving flag never turns saving
    // off (told once, set back on), and its numbers are held to what the game stores. True when
    // a file was read.
    bool Load();
    // Writes the block, with its checksum, while the saving flag is set (the previous file kept as
    // ".bak" when it loads soundly). True unless the write failed (then the player is told once).
    bool Save();

    void RegisterScene(const std::string& name, int32_t value);
    void RegisterPicture(const std::string& path);
    bool HasMedal(int i) const;
    int CountMedals() const;
    // Each text is kept to its first kTableTextBytes bytes (whole characters).
    void AddSceneEntry(const std::string& label, const std::string& picture, const std::string& key);
    void ClearSceneEntries();
    // False, and nothing added, past kGalleryPictures or for a name longer than kTableTextBytes
    // (an entry outside the table is ignored without that).
    bool AddGalleryImage(int i, const std::string& path);
    // Asked after AddGalleryImage refused a name: true the first time since the gallery was last
    // cleared, so that the maker is told once, not at every name.
    bool FirstGalleryRefusal();
    void ClearGalleryEntry(int i);
    void ClearGallery();

    // Lookups of the gallery and scene tables for the screens that list them. An entry or image
    // outside its table reads as empty (and as not seen).
    // The file-name part of the entry's image 0.
    std::string GetGalleryEntryName(int entry) const;
    std::string GetGalleryImagePath(int entry, int image) const;
    // Whether the image (every image of the entry for -1) stands in the seen-picture register;
    // names are compared as the register keeps them (file-name part, cut to its slot) with every
    // ".jpg" and ".png" removed.
    bool IsGalleryImageSeen(int entry, int image) const;
    // The file-name part of the scene entry's picture.
    std::string GetSceneThumbnailName(int entry) const;
    std::string GetSceneName(int entry) const;
    std::string GetSceneKey(int entry) const;
    // Whether the scene entry's key stands, exactly, in the seen-scene register (compared as the
    // register keeps names: cut to its slot).
    bool IsSceneSeen(int entry) const;

    // ---- the stored block ----
    uint8_t* block() { return block_.data(); }
    const uint8_t* block() const { return block_.data(); }
    void CopySettings(const CGlobalConfig& config);
    uint8_t savingFlag() const { return block_[globalflag::kSavingFlag]; }
    void setSavingFlag(uint8_t v) { block_[globalflag::kSavingFlag] = v; }
    int8_t GetGlobal(int i) const;
    void SetGlobal(int i, int8_t v);
    std::string GetSeenScene(int slot) const;
    int32_t GetSceneValue(int slot) const;
    std::string GetSeenPicture(int slot) const;
    int64_t GetHighScore() const;
    void SetHighScore(int64_t v);
    int32_t GetFurthestStage() const;
    void SetFurthestStage(int32_t v);
    int32_t GetGameOverCount(int playerType) const;
    void SetGameOverCount(int playerType, int32_t v);
    uint8_t GetMedal(int i) const;
    void SetMedal(int i, uint8_t v);
    uint8_t* RankingRecord(int i);

    // ---- run-time tables ----
    int32_t sceneCount() const { return sceneCount_; }
    const SceneEntry& sceneEntry(int i) const { return scenes_[size_t(i)]; }
    int32_t galleryHighest() const { return galleryHighest_; }
    const GalleryEntry& galleryEntry(int i) const { return gallery_[size_t(i)]; }

    const std::string& filePath() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }

private:
    // A saving flag other than 1 read from the file is told once and set back to 1.
    void TrustNoSavingFlagOff();
    // The high score and game-over counts of a loaded file held to the ranges above
    // (each change logged).
    void HoldLoadedNumbers();
    int32_t ReadI32(size_t at) const;
    void WriteI32(size_t at, int32_t v);
    std::string ReadName(size_t at, size_t size) const;
    bool IsPictureNameSeen(const std::string& path) const;
    const SceneEntry* FindScene(int entry) const;
    void WriteName(size_t at, size_t size, const std::string& name);

    int32_t sceneCount_ = 0;
    std::array<SceneEntry, kSceneEntries> scenes_;
    int32_t galleryHighest_ = 0;
    int32_t galleryPictures_ = 0;  // in all entries
    bool galleryRefusalTold_ = false;
    std::array<GalleryEntry, kGalleryEntries> gallery_;
    std::vector<uint8_t> block_;
    std::string path_;
};

static_assert(globalflag::kSeenScenes + globalflag::kSceneSlots * globalflag::kSceneNameSize ==
              globalflag::kSceneValues);
static_assert(globalflag::kSceneValues + globalflag::kSceneSlots * 4 == globalflag::kSeenPictures);
static_assert(globalflag::kSeenPictures + globalflag::kPictureSlots * globalflag::kPictureNameSize ==
              globalflag::kHighScore);
static_assert(globalflag::kGameOverCounts + 44 == globalflag::kMedals);
static_assert(globalflag::kRankingRecords +
                  globalflag::kRankingRecordCount * globalflag::kRankingRecordSize ==
              globalflag::kBlockSize);
