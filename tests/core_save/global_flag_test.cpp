// The system save record: the stored block's layout, the registers, other versions and the
// backup copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/codec/container.h"
#include "core/config/global_config.h"
#include "core/save/global_flag.h"
#include "platform/files/files.h"
#include "platform/text/encoding.h"
#include "tests/support/test_support.h"

namespace {

using namespace globalflag;

using vgtest::EngineForm;

// A user folder with its "SaveData" folder, as start-up leaves it.
struct UserFolder {
    vgtest::TempDir dir;
    UserFolder() { vgtest::WriteBytes(dir / "SaveData/.keep", ""); }
    std::string engine() const { return EngineForm(dir.path()) + "\\"; }
    std::string mainFile() const { return dir / "SaveData/global.vgz"; }
    std::string backupFile() const { return dir / "SaveData/global.vgz.bak"; }
};

std::vector<uint8_t> Unpack(const std::string& file, size_t expected = kBlockSize) {
    ContainerRead r = ParseContainer(reinterpret_cast<const uint8_t*>(file.data()), file.size(), expected);
    return r.ok() ? r.record : std::vector<uint8_t>{};
}

std::string Pack(const std::vector<uint8_t>& record) {
    std::vector<uint8_t> c = BuildContainer(record.data(), record.size());
    return std::string(c.begin(), c.end());
}

// Message boxes are logged to stderr as UTF-8 lines; the engine's literals are Shift-JIS.
std::string MsgboxLine(const char* caption, const char* text) {
    return "[msgbox] " + plat::SjisToUtf8(caption) + ": " + plat::SjisToUtf8(text);
}

bool Contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

// The files kept beside the system save ("global.vgz.damaged-..."), by name.
std::vector<std::string> KeptFiles(const UserFolder& user) {
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(user.dir / "SaveData"))
        if (e.path().filename().string().rfind("global.vgz.damaged-", 0) == 0)
            kept.push_back(e.path().string());
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The line a box adds about a kept file, as the log shows it (the path as on disk).
std::string KeptLine(const std::string& diskPath) {
    return plat::SjisToUtf8("読み込めなかったファイルは次の場所に残してあります。") + "\\n" + diskPath;
}

TEST(GlobalFlag, FreshRecordCopiesSettingsAndRoundTripsEveryRegion) {
    UserFolder user;
    CGlobalConfig settings(user.engine(), 800, 600, 32);
    settings.auxMute = 1;
    settings.auxVolume = 0x01020304;
    settings.bgmVolume = 55;
    settings.bgmAutoFade = 0;
    settings.seVolume = 66;
    settings.voiceVolume = 77;
    settings.systemSeVolume = 88;
    settings.shotButton = 128;
    settings.bombButton = 64;
    settings.rapidShotButton = 32;
    settings.skipButton = 16;
    settings.windowAlpha = 99;
    std::vector<uint8_t> written;
    {
        CGlobalFlag flag(user.engine(), &settings);
        const uint8_t* b = flag.block();
        struct Field {
            size_t at;
            int32_t value;
        } fields[] = {{kAuxVolume, 0x01020304}, {kBgmVolume, 55},   {kSeVolume, 66},   {kVoiceVolume, 77},
                      {kSystemSeVolume, 88},    {kShotButton, 128}, {kBombButton, 64}, {kRapidShotButton, 32},
                      {kSkipButton, 16},        {kWindowAlpha, 99}};
        for (const auto& f : fields) {
            int32_t v;
            std::memcpy(&v, b + f.at, 4);
            EXPECT_EQ(v, f.value) << "offset " << f.at;
        }
        EXPECT_EQ(b[kMute], 1);
        EXPECT_EQ(b[kBgmAutoFade], 0);
        EXPECT_EQ(b[kSavingFlag], 1);
        EXPECT_EQ(std::vector<uint8_t>(b + 43, b + kBlockSize), std::vector<uint8_t>(kBlockSize - 43, 0));

        // Distinctive bytes everywhere, including the areas that start as zeros.
        for (size_t i = 0; i < kBlockSize; ++i) flag.block()[i] = uint8_t(i * 7 + 3);
        flag.setSavingFlag(1);
        flag.SetHighScore(0x24CB016EALL);  // past 32 bits, within the score's cap
        flag.SetFurthestStage(6);
        for (int type = 0; type < 3; ++type) flag.SetGameOverCount(type, 1000 + type);
        flag.SetGameOverCount(3, 41);
        flag.SetGlobal(199, -2);
        written.assign(flag.block(), flag.block() + kBlockSize);
        ASSERT_TRUE(flag.Save());
    }
    EXPECT_EQ(Unpack(vgtest::ReadBytes(user.mainFile())), written);
    CGlobalFlag again(user.engine(), &settings);
    EXPECT_EQ(std::vector<uint8_t>(again.block(), again.block() + kBlockSize), written);
    EXPECT_EQ(again.GetHighScore(), 0x24CB016EALL);
    EXPECT_EQ(again.GetFurthestStage(), 6);
    EXPECT_EQ(again.GetGameOverCount(3), 41);
    int32_t raw;
    std::memcpy(&raw, again.block() + 107064 + 12, 4);
    EXPECT_EQ(raw, 41) << "game-over counter of player type 3 at 107,076";
    EXPECT_EQ(again.GetGlobal(199), -2);
    EXPECT_EQ(again.block()[44 + 199], 0xFE);
}

TEST(GlobalFlag, SavingFlagZeroWritesNothing) {
    UserFolder user;
    {
        CGlobalFlag flag(user.engine(), nullptr);
        flag.setSavingFlag(0);
        EXPECT_TRUE(flag.Save());
    }
    EXPECT_EQ(vgtest::ReadBytes(user.mainFile()), "");
}

TEST(GlobalFlag, RecordOfAnotherVersionIsAnnouncedAndReplacedByTheNextSave) {
    UserFolder user;
    std::vector<uint8_t> old(115000, 0x5A);
    const std::string oldFile = Pack(old);
    vgtest::WriteBytes(user.mainFile(), oldFile);
    testing::internal::CaptureStderr();
    {
        CGlobalFlag flag(user.engine(), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Contains(err, MsgboxLine("致命的エラー",
                                             "システムセーブデータのバージョンが違うため読み込めません\\nシス"
                                             "テムセーブデータを初期化します")))
            << err;
        EXPECT_EQ(flag.savingFlag(), 1) << "construction values are kept";
        EXPECT_EQ(flag.GetHighScore(), 0);
        // The other version's file is kept beside itself, and the box says where.
        const std::vector<std::string> kept = KeptFiles(user);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(vgtest::ReadBytes(kept[0]), oldFile);
        EXPECT_TRUE(Contains(err, KeptLine(kept[0]))) << err;
        flag.SetMedal(3, 2);
        ASSERT_TRUE(flag.Save());
        EXPECT_EQ(vgtest::ReadBytes(user.backupFile()), "") << "a file that does not load is never a backup";
        EXPECT_EQ(Unpack(vgtest::ReadBytes(user.mainFile())).at(kMedals + 3), 2);
        ASSERT_TRUE(flag.Save());
    }
    EXPECT_EQ(Unpack(vgtest::ReadBytes(user.backupFile())).at(kMedals + 3), 2)
        << "the sound file became the backup";
    EXPECT_EQ(Unpack(vgtest::ReadBytes(user.mainFile())).at(kMedals + 3), 2);
    ASSERT_EQ(KeptFiles(user).size(), 1u);
    EXPECT_EQ(vgtest::ReadBytes(KeptFiles(user)[0]), oldFile) << "the kept file outlives the saves";
}

// The fixtures: one bit flipped in the unpacked-size field, a file cut short, and no file at
// all. Each falls back to a sound backup, tells the player, and keeps that backup through the
// saves that follow.
TEST(GlobalFlag, UnreadableFileFallsBackToBackupAndNeverReplacesIt) {
    std::vector<uint8_t> good(kBlockSize, 0);
    good[kSavingFlag] = 1;
    good[kMedals + 7] = 1;
    const std::string goodFile = Pack(good);
    std::string bitFlipped = goodFile;
    bitFlipped[16 + 2] ^= 0x04;  // the unpacked size 115,084 becomes 377,228: no version has it
    struct Case {
        const char* name;
        bool hasMain;
        std::string main;
    } cases[] = {
        {"bit-flipped unpacked size", true, bitFlipped},
        {"cut short", true, goodFile.substr(0, goodFile.size() / 2)},
        {"missing", false, ""},
    };
    for (const Case& c : cases) {
        UserFolder user;
        if (c.hasMain) vgtest::WriteBytes(user.mainFile(), c.main);
        vgtest::WriteBytes(user.backupFile(), goodFile);
        testing::internal::CaptureStderr();
        {
            CGlobalFlag flag(user.engine(), nullptr);
            EXPECT_TRUE(flag.HasMedal(7)) << c.name;
            flag.SetMedal(8, 2);
            ASSERT_TRUE(flag.Save());
            EXPECT_EQ(vgtest::ReadBytes(user.backupFile()), goodFile) << c.name;
        }  // saved again on exit: now the sound file becomes the backup
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Contains(err, "loaded from the backup")) << c.name << err;
        EXPECT_TRUE(
            Contains(err, "[msgbox] " + plat::SjisToUtf8("情報") + ": " +
                              plat::SjisToUtf8("システムセーブデータを読み込めなかったため、ひとつ前の")))
            << c.name << err;
        EXPECT_FALSE(Contains(err, plat::SjisToUtf8("バージョンが違う"))) << c.name << err;
        EXPECT_FALSE(Contains(err, "\\SaveData")) << "paths are shown as on disk: " << err;
        const std::vector<uint8_t> backup = Unpack(vgtest::ReadBytes(user.backupFile()));
        ASSERT_EQ(backup.size(), kBlockSize) << c.name;
        EXPECT_EQ(backup.at(kMedals + 8), 2) << c.name;
        EXPECT_EQ(Unpack(vgtest::ReadBytes(user.mainFile())).at(kMedals + 8), 2) << c.name;
    }
}

TEST(GlobalFlag, DamagedFileFallsBackToBackup) {
    UserFolder user;
    std::vector<uint8_t> good(kBlockSize, 0);
    good[kSavingFlag] = 1;
    good[kMedals + 7] = 1;
    const std::string goodFile = Pack(good);
    const std::string damaged = goodFile.substr(0, goodFile.size() / 2);

    // Damaged main file, sound backup: the backup is used.
    vgtest::WriteBytes(user.mainFile(), damaged);
    vgtest::WriteBytes(user.backupFile(), goodFile);
    testing::internal::CaptureStderr();
    {
        CGlobalFlag flag(user.engine(), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Contains(err, "loaded from the backup")) << err;
        EXPECT_TRUE(flag.HasMedal(7));
        flag.SetMedal(8, 2);
        ASSERT_TRUE(flag.Save());
        flag.setSavingFlag(0);
    }
    EXPECT_EQ(vgtest::ReadBytes(user.backupFile()), goodFile) << "a damaged file never replaces the backup";
    EXPECT_EQ(Unpack(vgtest::ReadBytes(user.mainFile())).at(kMedals + 8), 2);

    // Both damaged: defaults, and each damaged file read as the main one is kept beside it under
    // a name of its own (the first run's too, whose backup was used).
    vgtest::WriteBytes(user.mainFile(), damaged);
    vgtest::WriteBytes(user.backupFile(), "vlz");
    testing::internal::CaptureStderr();
    {
        CGlobalFlag flag(user.engine(), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(flag.HasMedal(7));
        const std::vector<std::string> kept = KeptFiles(user);
        ASSERT_EQ(kept.size(), 2u);
        for (const std::string& file : kept) EXPECT_EQ(vgtest::ReadBytes(file), damaged) << file;
        EXPECT_TRUE(Contains(err, "kept as: " + kept[1])) << err;  // the box was told earlier this run
        EXPECT_EQ(plat::FileSize(EngineForm(user.mainFile())), -1) << "moved, not copied";
    }
    EXPECT_EQ(Unpack(vgtest::ReadBytes(user.mainFile())).at(kSavingFlag), 1);
    EXPECT_EQ(vgtest::ReadBytes(user.backupFile()), "vlz");

    // A sound main file becomes the backup at the next save.
    const std::string before = vgtest::ReadBytes(user.mainFile());
    { CGlobalFlag flag(user.engine(), nullptr); }
    EXPECT_EQ(vgtest::ReadBytes(user.backupFile()), before);
}

// The system save is written as a slot is: its container (the header marked for a trailer), then
// "VSUM", eight zero bytes (no scenario stamp) and a CRC-32 of every byte before it. One byte
// changed anywhere, or the trailer cut off, makes the file damaged: kept beside itself, told in a
// box, and the defaults used (there is no backup here). A file of the first format (the container
// alone, no mark) still loads.
TEST(GlobalFlag, TheSystemSaveCarriesAChecksumAndAnyChangedByteIsKeptAndTold) {
    std::string written;
    {
        UserFolder user;
        CGlobalFlag flag(user.engine(), nullptr);
        flag.SetMedal(9, 1);
        flag.SetHighScore(123456);
        ASSERT_TRUE(flag.Save());
        written = vgtest::ReadBytes(user.mainFile());
        flag.setSavingFlag(0);
    }
    ASSERT_GT(written.size(), 40u);
    uint32_t stored = 0;
    std::memcpy(&stored, written.data() + 20, 4);
    ASSERT_EQ(written.size(), 24u + stored + 16u);
    EXPECT_EQ(written.substr(4, 4), std::string("\x10\0\0\0", 4));
    EXPECT_EQ(written.substr(24 + stored, 12), std::string("VSUM\0\0\0\0\0\0\0\0", 12));
    uint32_t crc = 0xFFFFFFFFu;  // bit by bit, apart from the writer's table
    for (size_t i = 0; i + 4 < written.size(); ++i) {
        crc ^= uint8_t(written[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    uint32_t trailerCrc = 0;
    std::memcpy(&trailerCrc, written.data() + written.size() - 4, 4);
    EXPECT_EQ(trailerCrc, ~crc);

    const size_t n = written.size();
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"a byte of the header's spare field",
         written.substr(0, 5) + char(written[5] ^ 0x20) + written.substr(6)},
        {"a byte of the record", written.substr(0, 24 + stored / 2) + char(written[24 + stored / 2] ^ 0x01) +
                                     written.substr(24 + stored / 2 + 1)},
        {"a byte of the checksum", written.substr(0, n - 1) + char(written[n - 1] ^ 0x80)},
        {"the trailer cut off", written.substr(0, n - 16)},
    };
    const std::string told = MsgboxLine("情報", "システムセーブデータを読み込めなかったため、初期化します。");
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        UserFolder user;
        vgtest::WriteBytes(user.mainFile(), c.bytes);
        testing::internal::CaptureStderr();
        {
            CGlobalFlag flag(user.engine(), nullptr);
            EXPECT_FALSE(flag.HasMedal(9));
            EXPECT_EQ(flag.GetHighScore(), 0);
            flag.setSavingFlag(0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Contains(err, told)) << err;
        const std::vector<std::string> kept = KeptFiles(user);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(vgtest::ReadBytes(kept[0]), c.bytes);
    }

    UserFolder user;
    std::vector<uint8_t> first(kBlockSize, 0);
    first[kSavingFlag] = 1;
    first[kMedals + 9] = 1;
    vgtest::WriteBytes(user.mainFile(), Pack(first));
    testing::internal::CaptureStderr();
    CGlobalFlag flag(user.engine(), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(flag.HasMedal(9)) << "the first format loads";
    EXPECT_FALSE(Contains(err, "[msgbox]")) << err;
}

// The game never turns saving off: a file whose saving flag is 0 (or any value but 1) is told once,
// saving stays on and the next save is written.
TEST(GlobalFlag, ASavingFlagOffInTheFileIsToldAndSavingStaysOn) {
    for (const uint8_t value : {uint8_t(0), uint8_t(2)}) {
        SCOPED_TRACE(int(value));
        UserFolder user;
        std::vector<uint8_t> block(kBlockSize, 0);
        block[kSavingFlag] = value;
        block[kMedals + 4] = 1;
        vgtest::WriteBytes(user.mainFile(), Pack(block));
        testing::internal::CaptureStderr();
        {
            CGlobalFlag flag(user.engine(), nullptr);
            EXPECT_TRUE(flag.HasMedal(4));
            EXPECT_EQ(flag.savingFlag(), 1);
            flag.SetMedal(5, 1);
            EXPECT_TRUE(flag.Save());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string box = MsgboxLine("情報", "システムセーブデータでセーブが無効になっていましたが");
        ASSERT_TRUE(Contains(err, box)) << err;
        EXPECT_FALSE(Contains(err.substr(err.find(box) + 1), box)) << "told once: " << err;
        const std::vector<uint8_t> saved = Unpack(vgtest::ReadBytes(user.mainFile()));
        ASSERT_EQ(saved.size(), kBlockSize);
        EXPECT_EQ(saved[kMedals + 5], 1) << "written";
        EXPECT_EQ(saved[kSavingFlag], 1);
    }
}

// Numbers the game never stores, from a file: held to what it stores (logged), so that the next
// game over counts on without overflowing and the high score shows within its cap.
TEST(GlobalFlag, NumbersNoGameStoresAreHeldAtLoad) {
    UserFolder user;
    std::vector<uint8_t> block(kBlockSize, 0);
    block[kSavingFlag] = 1;
    const auto put = [&](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) block[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(kHighScore, uint64_t(-5), 8);
    put(kGameOverCounts, 0x7FFFFFFFu, 4);
    put(kGameOverCounts + 4, 0x80000000u, 4);
    put(kGameOverCounts + 8, 12, 4);
    vgtest::WriteBytes(user.mainFile(), Pack(block));
    testing::internal::CaptureStderr();
    CGlobalFlag flag(user.engine(), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(flag.GetHighScore(), 0);
    EXPECT_EQ(flag.GetGameOverCount(0), CGlobalFlag::kMaxGameOverCount);
    EXPECT_EQ(flag.GetGameOverCount(1), 0);
    EXPECT_EQ(flag.GetGameOverCount(2), 12);
    EXPECT_TRUE(Contains(err, "game-over count 2147483647 held to 1000000000")) << err;
    put(kHighScore, uint64_t(CGlobalFlag::kMaxHighScore) + 1, 8);
    vgtest::WriteBytes(user.mainFile(), Pack(block));
    ASSERT_TRUE(flag.Load());
    EXPECT_EQ(flag.GetHighScore(), CGlobalFlag::kMaxHighScore);
    flag.setSavingFlag(0);
}

bool g_replay = false;

TEST(GlobalFlag, SceneAndPictureRegisters) {
    UserFolder user;
    CGlobalFlag flag(user.engine(), nullptr);
    flag.setSavingFlag(0);
    flag.RegisterScene("SCENE_A", 1);
    flag.RegisterScene("SCENE_B", 2);
    flag.RegisterScene("SCENE_A", 5);
    EXPECT_EQ(flag.GetSeenScene(0), "SCENE_A");
    EXPECT_EQ(flag.GetSceneValue(0), 5);
    EXPECT_EQ(flag.GetSeenScene(1), "SCENE_B");
    EXPECT_EQ(flag.GetSeenScene(2), "");
    flag.RegisterScene(std::string(80, 'x'), 9);
    EXPECT_EQ(flag.GetSeenScene(2), std::string(63, 'x'));

    struct Case {
        const char* path;
        const char* stored;
    } pictures[] = {
        {"Data\\CG\\EV_01A.PNG", "ev_01a.png"},
        {"cg/sub/Ev_02.Jpg", "ev_02.jpg"},
        {"ev_01a.png", "ev_01a.png"},  // already there: no new slot
        {"\x83\x5C\x83\x74\x83\x67\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.png",
         "abcdefghijklmnopqrstuvwxyz01234"},
    };
    for (const auto& c : pictures) flag.RegisterPicture(c.path);
    EXPECT_EQ(flag.GetSeenPicture(0), "ev_01a.png");
    EXPECT_EQ(flag.GetSeenPicture(1), "ev_02.jpg");
    EXPECT_EQ(flag.GetSeenPicture(2), "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(flag.GetSeenPicture(3), "");

    // While a replay plays, nothing is registered.
    g_replay = true;
    g_IsReplayPlaying = [] { return g_replay; };
    flag.RegisterScene("SCENE_C", 3);
    flag.RegisterPicture("new.png");
    g_IsReplayPlaying = nullptr;
    EXPECT_EQ(flag.GetSeenScene(3), "");
    EXPECT_EQ(flag.GetSeenPicture(3), "");

    // Full registers: a message, and nothing changes.
    for (int i = 3; i < 128; ++i) flag.RegisterScene("S" + std::to_string(i), i);
    for (int i = 3; i < 3064; ++i) flag.RegisterPicture("p" + std::to_string(i) + ".png");
    const std::vector<uint8_t> full(flag.block(), flag.block() + kBlockSize);
    testing::internal::CaptureStderr();
    flag.RegisterScene("ONE_MORE", 1);
    flag.RegisterPicture("one_more.png");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(err, MsgboxLine("致命的エラー", "シーン登録バッファの空きがありません"))) << err;
    EXPECT_TRUE(Contains(err, MsgboxLine("致命的エラー", "画像登録バッファの空きがありません"))) << err;
    EXPECT_EQ(std::vector<uint8_t>(flag.block(), flag.block() + kBlockSize), full);
    // A name already present still updates when the register is full.
    flag.RegisterScene("S127", 1000);
    EXPECT_EQ(flag.GetSceneValue(127), 1000);
}

TEST(GlobalFlag, MedalsSceneTableAndGallery) {
    UserFolder user;
    CGlobalFlag flag(user.engine(), nullptr);
    flag.setSavingFlag(0);
    flag.SetMedal(0, 2);
    flag.SetMedal(99, 1);
    EXPECT_TRUE(flag.HasMedal(0));
    EXPECT_TRUE(flag.HasMedal(99));
    EXPECT_FALSE(flag.HasMedal(1));
    EXPECT_FALSE(flag.HasMedal(100));
    EXPECT_FALSE(flag.HasMedal(-1));
    EXPECT_EQ(flag.CountMedals(), 2);

    for (int i = 0; i < 130; ++i) flag.AddSceneEntry("L" + std::to_string(i), "thumb.png", "K");
    EXPECT_EQ(flag.sceneCount(), 128);
    EXPECT_EQ(flag.sceneEntry(127).label, "L127");
    flag.ClearSceneEntries();
    EXPECT_EQ(flag.sceneCount(), 0);
    EXPECT_EQ(flag.sceneEntry(0).label, "");

    flag.AddGalleryImage(5, "CG\\EV_01.PNG");
    flag.AddGalleryImage(5, "CG\\EV_02.PNG");
    flag.AddGalleryImage(2, "cg\\a.png");
    flag.AddGalleryImage(256, "ignored.png");
    flag.AddGalleryImage(-1, "ignored.png");
    EXPECT_EQ(flag.galleryHighest(), 5);
    EXPECT_EQ(flag.galleryEntry(5).count, 2);
    EXPECT_EQ(flag.galleryEntry(5).images, (std::vector<std::string>{"cg\\ev_01.png", "cg\\ev_02.png"}));
    flag.ClearGalleryEntry(5);
    EXPECT_EQ(flag.galleryEntry(5).count, 0);
    EXPECT_EQ(flag.galleryHighest(), 5);
    flag.ClearGallery();
    EXPECT_EQ(flag.galleryHighest(), 0);
    EXPECT_EQ(flag.galleryEntry(2).count, 0);
}

// What the tables keep of game data is bounded: the gallery lists kGalleryPictures pictures in all
// its entries (clearing gives room back), a longer name than kTableTextBytes is refused, a scene's
// texts are kept to kTableTextBytes bytes of whole characters, and a refusal is told once until the
// gallery is cleared.
TEST(GlobalFlag, TheGalleryAndSceneTablesHoldBoundedData) {
    UserFolder user;
    CGlobalFlag flag(user.engine(), nullptr);
    flag.setSavingFlag(0);
    constexpr int kCap = CGlobalFlag::kGalleryPictures;
    for (int i = 0; i < kCap; ++i)
        ASSERT_TRUE(flag.AddGalleryImage(i % 7, "cg\\p" + std::to_string(i) + ".png")) << i;
    EXPECT_FALSE(flag.AddGalleryImage(9, "cg\\late.png"));
    EXPECT_EQ(flag.galleryEntry(9).count, 0);
    EXPECT_TRUE(flag.FirstGalleryRefusal());
    EXPECT_FALSE(flag.AddGalleryImage(0, "cg\\late.png"));
    EXPECT_FALSE(flag.FirstGalleryRefusal());  // told once
    // Clearing an entry gives its pictures' room back, to that entry or another.
    const int inZero = flag.galleryEntry(0).count;
    flag.ClearGalleryEntry(0);
    for (int i = 0; i < inZero; ++i) EXPECT_TRUE(flag.AddGalleryImage(9, "cg\\again.png")) << i;
    EXPECT_FALSE(flag.AddGalleryImage(9, "cg\\again.png"));
    EXPECT_EQ(flag.galleryEntry(9).count, inZero);
    EXPECT_FALSE(flag.FirstGalleryRefusal());
    flag.ClearGallery();
    EXPECT_TRUE(flag.AddGalleryImage(1, std::string(CGlobalFlag::kTableTextBytes, 'a')));
    EXPECT_FALSE(flag.AddGalleryImage(1, std::string(CGlobalFlag::kTableTextBytes + 1, 'a')));
    EXPECT_TRUE(flag.FirstGalleryRefusal());
    EXPECT_EQ(flag.galleryEntry(1).count, 1);

    std::string hiragana;
    for (size_t i = 0; i < CGlobalFlag::kTableTextBytes; ++i) hiragana += "\x82\xA0";
    const std::string huge(8 << 20, 'x');
    flag.AddSceneEntry("L" + hiragana, huge, huge);
    EXPECT_EQ(flag.sceneEntry(0).label, "L" + hiragana.substr(0, CGlobalFlag::kTableTextBytes - 2));
    EXPECT_EQ(flag.sceneEntry(0).picture, huge.substr(0, CGlobalFlag::kTableTextBytes));
    EXPECT_EQ(flag.sceneEntry(0).key, huge.substr(0, CGlobalFlag::kTableTextBytes));
}

// A double-byte character that would straddle the name limit (63 and 31 bytes) is left out whole.
TEST(GlobalFlag, LongNamesAreCutBetweenCharacters) {
    UserFolder user;
    CGlobalFlag flag(user.engine(), nullptr);
    flag.setSavingFlag(0);
    std::string hiragana;
    for (int i = 0; i < 40; ++i) hiragana += "\x82\xA0";
    flag.RegisterScene("yz" + hiragana, 10);
    flag.RegisterScene("y" + hiragana, 11);  // ends exactly at the limit
    flag.RegisterPicture("ab" + hiragana);
    EXPECT_EQ(flag.GetSeenScene(0), "yz" + hiragana.substr(0, 60));
    EXPECT_EQ(flag.GetSeenScene(1), "y" + hiragana.substr(0, 62));
    EXPECT_EQ(flag.GetSeenPicture(0), "ab" + hiragana.substr(0, 28));
}

// The screens' lookups: names and paths of gallery entries and scenes, and whether each was seen.
// A gallery picture counts as seen under the name the register keeps (file-name part, lower case,
// cut to 31 bytes) with ".jpg" and ".png" taken out on both sides; a scene by its exact key.
TEST(GlobalFlag, GalleryAndSceneLookupsAndSeenTests) {
    UserFolder user;
    CGlobalFlag flag(user.engine(), nullptr);
    flag.setSavingFlag(0);
    const std::string longName = "a_very_long_event_picture_name_01.png";  // 37 bytes
    flag.AddGalleryImage(0, "CG\\Ev_01.PNG");
    flag.AddGalleryImage(0, "cg/ev_01b.png");
    flag.AddGalleryImage(1, "cg\\sub\\ev_02.png");
    flag.AddGalleryImage(2, "cg\\" + longName);
    flag.AddGalleryImage(3, "cg\\ev_03.png");
    flag.AddGalleryImage(3, "cg\\ev_04.png");
    flag.RegisterPicture("Data\\cg\\EV_01.jpg");  // another extension counts as the same picture
    flag.RegisterPicture("ev_02");                // registered without an extension
    flag.RegisterPicture("event\\" + longName);
    flag.RegisterPicture("ev_04.png");

    EXPECT_EQ(flag.GetGalleryEntryName(0), "ev_01.png");
    EXPECT_EQ(flag.GetGalleryEntryName(1), "ev_02.png");
    EXPECT_EQ(flag.GetGalleryImagePath(0, 1), "cg/ev_01b.png");
    const struct {
        int entry, image;
        bool seen;
    } gallery[] = {
        {0, 0, true},   {0, 1, false},  {0, -1, true},   {1, 0, true},     {2, 0, true},
        {3, 0, false},  {3, 1, true},   {3, -1, true},   {4, -1, false},   {0, 2, false},
        {0, -2, false}, {-1, 0, false}, {256, 0, false}, {255, -1, false},
    };
    for (const auto& c : gallery)
        EXPECT_EQ(flag.IsGalleryImageSeen(c.entry, c.image), c.seen) << c.entry << "," << c.image;
    for (auto [entry, image] : {std::pair{-1, 0}, {256, 0}, {0, 9}, {0, -1}, {7, 0}}) {
        EXPECT_EQ(flag.GetGalleryImagePath(entry, image), "") << entry << "," << image;
        if (image == 0) {
            EXPECT_EQ(flag.GetGalleryEntryName(entry), "") << entry;
        }
    }

    flag.AddSceneEntry("*scene_a", "thumbnail\\SC_A.png", "*scene_a");
    flag.AddSceneEntry("*scene_b", "sc_b.png", "*scene_b");
    flag.AddSceneEntry("*scene_c", "x/sc_c.png", "*Scene_C");
    flag.AddSceneEntry("*no_key", "sc_d.png", "");
    flag.AddSceneEntry("*long", "sc_e.png", "*" + std::string(70, 'L'));
    flag.RegisterScene("*scene_a", 1);
    flag.RegisterScene("*scene_c", 1);
    flag.RegisterScene("*" + std::string(70, 'L'), 1);  // kept cut to 63 bytes
    EXPECT_EQ(flag.GetSceneThumbnailName(0), "SC_A.png");
    EXPECT_EQ(flag.GetSceneThumbnailName(2), "sc_c.png");
    EXPECT_EQ(flag.GetSceneName(1), "*scene_b");
    EXPECT_EQ(flag.GetSceneKey(2), "*Scene_C");
    const struct {
        int entry;
        bool seen;
        const char* why;
    } scenes[] = {
        {0, true, "registered"},
        {1, false, "not registered"},
        {2, false, "keys compare case-sensitively"},
        {3, false, "an empty key never matches an empty slot"},
        {4, true, "a long key matches its cut registration"},
        {5, false, "past the scene count"},
        {-1, false, "negative"},
    };
    for (const auto& c : scenes) EXPECT_EQ(flag.IsSceneSeen(c.entry), c.seen) << c.why;
    for (int entry : {5, -1, 128}) {
        EXPECT_EQ(flag.GetSceneName(entry), "");
        EXPECT_EQ(flag.GetSceneKey(entry), "");
        EXPECT_EQ(flag.GetSceneThumbnailName(entry), "");
    }
}

}  // namespace
