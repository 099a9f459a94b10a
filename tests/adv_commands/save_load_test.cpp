// Saving and loading the play in the headless game loop, the stage clearing they rely on, the
// restart at TITLE and the scene replay: what comes back after a load (position, variables,
// layers, sounds, widgets), what a damaged slot or a failing write leaves, and what a restart
// and a replay leave on the stage.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adv/screens/widgets/adv_vibe_button.h"
#include "adv/screens/widgets/heroine_values.h"
#include "core/base/folders.h"
#include "core/codec/container.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "tests/adv_commands/commands_fixture.h"
#include "tests/support/audio_encode.h"
#include "tests/support/watching_source.h"

namespace advcmd {
namespace {

// A menu bar that records what the engine asks of it.
struct RecordingMenu : Task, IAdvMenuBar {
    void Update() override {}
    void Draw() override {}
    void Open() override {}
    void Close() override {}
    void SetEnabled(bool e) override { enabled = e; }
    void SetSaveLoadEnabled(bool e) override { saveLoad = e; }
    void SetSystemMenuBase(const std::string&, int, int) override {}
    void SetSystemMenuButton(int, const std::string&, const std::string&, int, int) override {}
    bool enabled = false;
    bool saveLoad = true;
};

// A life bar on its record: it keeps the calls the engine makes.
struct RecordingLifeBar : Task, ILifeBar {
    explicit RecordingLifeBar(int record) : record(record) { kind = 56; }
    void Update() override {}
    void Draw() override {}
    void SetName(const std::string& c) override {
        caption = c;
        g_GameData->block()[gameblock::kLifeBars + size_t(record) * gameblock::kLifeBarSize] = 1;
    }
    void Reset() override { calls.push_back("reset"); }
    void Refresh() override { calls.push_back("refresh"); }
    void SetValue(int v) override { calls.push_back("value " + std::to_string(v)); }
    void SetValueDirect(int v) override { calls.push_back("direct " + std::to_string(v)); }
    void SetMax(int v) override { calls.push_back("max " + std::to_string(v)); }
    void SetLevel(int v) override { calls.push_back("level " + std::to_string(v)); }
    void Add(int n) override { calls.push_back("add " + std::to_string(n)); }
    void Sub(int n) override { calls.push_back("sub " + std::to_string(n)); }
    void StartClosing(int frames) override { calls.push_back("closing " + std::to_string(frames)); }
    int record;
    std::string caption;
    std::vector<std::string> calls;
};

class SaveLoad : public CommandsTest {
protected:
    SaveLoad() : saved_(g_AdvScreenFactories) {
        g_AdvScreenFactories.createMenuBar = [](const char*) -> Task* { return new RecordingMenu(); };
        g_AdvScreenFactories.createLifeBar = [](int record) -> Task* { return new RecordingLifeBar(record); };
        g_AdvScreenFactories.createLifeBarFromRecord = g_AdvScreenFactories.createLifeBar;
        const auto bytes = audiotest::MakeWav(1, 44100, 16, std::vector<int>(88200, 1000));
        for (const char* name : {"bgm/a.wav", "se/rain.wav", "se/h.wav", "se/wind.wav", "voice/bg01.ogg"})
            h.WriteDataFile(name, std::string(bytes.begin(), bytes.end()));
        WritePicture("red.png", 8, 8, kRed);
        WritePicture("blue.png", 8, 8, kBlue);
    }
    ~SaveLoad() override { g_AdvScreenFactories = saved_; }

    CAdvScript& Engine() const { return *h.engine(); }
    RecordingMenu* Menu() const { return dynamic_cast<RecordingMenu*>(Engine().topMenu.GetTask()); }
    // Runs frames until the variable has the value (the test fails when it never does).
    void RunUntil(const char* variable, double value) { ASSERT_LE(FramesUntil(variable, value, 600), 600); }
    std::string SlotPath(int slot) const {
        std::string path = g_SaveFolder + CGameData::SlotFileName(slot);
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    static CSoundObjects& Sounds() { return *MainSounds(); }
    // GLOBAL(i) as the system save file holds it (read by a record of its own; the game's record
    // stays the current one).
    static int SavedGlobal(int i) {
        CGlobalFlag* current = g_GlobalFlag;
        int v = 0;
        {
            CGlobalFlag written(g_UserFolder, nullptr);
            v = written.GetGlobal(i);
        }
        g_GlobalFlag = current;
        return v;
    }
    static std::string UserDisk() {
        std::string user = g_UserFolder;
        for (char& c : user)
            if (c == '\\') c = '/';
        return user;
    }

    AdvScreenFactories saved_;
};

// ---------------------------------------------------------------- round trips

TEST_F(SaveLoad, AGameLoadedComesBackWithItsPositionVariablesAndLayers) {
    Start("STARTS = STARTS + 1\n"
          "A = 1\n"
          "LAYERLOAD 0, \"red.png\"\n"
          "LAYERLOAD 3, \"blue.png\", 20, 10\n"
          "SAVED = 1\n"
          "WAIT 3\n"
          "AFTER = AFTER + 1\n"
          "A = 2\n"
          "LAYERRELEASE 3\nLAYERLOAD 0, \"blue.png\"\n"
          "CHANGED = 1\n"
          "WAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(1));
    RunUntil("CHANGED", 1);
    ASSERT_EQ(Layer(3), nullptr);

    ASSERT_TRUE(Engine().LoadFromSlot(1));
    EXPECT_EQ(Fade(), -1.0f);  // behind the fade; it comes back over the next frames
    EXPECT_EQ(Var("A"), 1.0);
    EXPECT_EQ(Var("CHANGED"), 0.0);
    EXPECT_EQ(Var("AFTER"), 0.0);
    ASSERT_NE(Real(0), nullptr);
    EXPECT_EQ(Real(0)->GetFileName(), "red.png");
    ASSERT_NE(Real(3), nullptr);
    EXPECT_EQ(Real(3)->GetFileName(), "blue.png");
    EXPECT_EQ(Real(3)->GetBaseX(), 20.0f);
    EXPECT_EQ(Real(3)->GetPriority(), 3003.0f);
    // The script goes on from the saved wait, not from the top.
    RunUntil("CHANGED", 1);
    EXPECT_EQ(Var("AFTER"), 1.0);
    EXPECT_EQ(Var("STARTS"), 1.0);
    Run(60);
    EXPECT_EQ(Fade(), 0.0f);
}

TEST_F(SaveLoad, RememberedSoundsPlayAgainAfterALoadAndOneStillPlayingGoesOn) {
    Start("BGM \"bgm\\a.wav\", 300\nBGSE \"se\\rain.wav\"\nBGHSE \"se\\h.wav\"\nBGVOICE \"bg01\"\n"
          "SAVED = 1\nWAIT 3\n"
          "BGM \"\"\nBGHSE \"se\\wind.wav\"\nBGVOICE \"\"\nCHANGED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(1));
    RunUntil("CHANGED", 1);
    Run(130);
    const int64_t rainAt = plat::SoundGetPosition(Sounds().backgroundSe.Current().handle);
    ASSERT_FALSE(Sounds().bgm.IsPlaying());

    ASSERT_TRUE(Engine().LoadFromSlot(1));
    Run(1);
    CSoundObjects& s = Sounds();
    EXPECT_TRUE(s.bgm.IsPlaying());
    EXPECT_EQ(s.bgm.currentName, "bgm\\a.wav");
    EXPECT_EQ(s.bgm.loopPosition, 300);
    EXPECT_TRUE(s.backgroundHse.IsPlaying());
    EXPECT_EQ(s.backgroundHse.currentName, "se\\h.wav");
    EXPECT_TRUE(s.voice.background.IsSounding());
    EXPECT_EQ(s.voice.backgroundName, "voice\\bg01.ogg");
    // The rain was never stopped: it goes on rather than starting from the top.
    EXPECT_TRUE(s.backgroundSe.IsPlaying());
    EXPECT_GT(plat::SoundGetPosition(s.backgroundSe.Current().handle), rainAt);
}

TEST_F(SaveLoad, MusicStoppedBeforeTheSaveIsNotRestored) {
    Start("BGM \"bgm\\a.wav\"\nWAIT 2\nBGM \"\"\nSAVED = 1\nWAIT 3\nBGM \"bgm\\a.wav\"\nCHANGED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(2));
    RunUntil("CHANGED", 1);
    ASSERT_TRUE(Sounds().bgm.IsPlaying());
    ASSERT_TRUE(Engine().LoadFromSlot(2));
    Run(1);
    EXPECT_FALSE(Sounds().bgm.IsPlaying());
    EXPECT_FALSE(g_GameData->block()[gameblock::kSavedBgm]);
}

TEST_F(SaveLoad, GlobalFlagsGoThroughTheSystemSaveAndOverrideTheSlot) {
    Start("GLOBAL(5) = 300\nGLOBAL(6) = -1\nGLOBAL(7) = 2.7\nSAVED = 1\nWAIT 3\nGLOBAL(8) = 9\nCHANGED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(1));
    EXPECT_EQ(SavedGlobal(5), 44);
    EXPECT_EQ(SavedGlobal(6), -1);
    EXPECT_EQ(SavedGlobal(7), 2);
    RunUntil("CHANGED", 1);
    ASSERT_TRUE(Engine().LoadFromSlot(1));
    // The load wrote GLOBAL(8) into the system save first; the slot's older 0 does not win.
    EXPECT_EQ(Var("GLOBAL(8)"), 9.0);
    EXPECT_EQ(Var("GLOBAL(5)"), 44.0);
    EXPECT_EQ(Var("GLOBAL(6)"), -1.0);
    EXPECT_EQ(Var("GLOBAL(7)"), 2.0);
}

// The scenario reads the flags an earlier run left in the system save from its first statement.
TEST_F(SaveLoad, GlobalFlagsOfTheSystemSaveAreReadAtTheScenariosStart) {
    h.main().globalFlag.SetGlobal(5, 7);
    h.main().globalFlag.SetGlobal(255, -3);
    Start("A = GLOBAL(5)\nB = GLOBAL(255)\nGLOBAL(5) = GLOBAL(5) + 1\nWAIT 1000\n");
    Run(1);
    EXPECT_EQ(Var("A"), 7.0);
    EXPECT_EQ(Var("B"), -3.0);
    Engine().StoreGlobalFlags();  // as the engine's end does
    EXPECT_EQ(g_GlobalFlag->GetGlobal(5), 8);
    EXPECT_EQ(g_GlobalFlag->GetGlobal(255), -3);
}

// A record whose table came in whole behind the engine's back (a screen that reads a slot into
// the current record) holds that slot's flags: the engine's stores leave the system save's newer
// ones alone, and the story reads those once it reads the flags again.
TEST_F(SaveLoad, FlagsOfATableBroughtInWholeDoNotUndoNewerOnes) {
    Start("GLOBAL(3) = 9\nDONE = 1\nWAIT 1000\n");
    std::unique_ptr<CGameData> before(g_GameData->Clone());  // GLOBAL(3) still 0 in its table
    RunUntil("DONE", 1);
    Engine().StoreGlobalFlags();
    ASSERT_EQ(g_GlobalFlag->GetGlobal(3), 9);
    g_GameData->AssignFrom(*before);
    ASSERT_EQ(Var("GLOBAL(3)"), 0.0);
    Engine().StoreGlobalFlags();
    EXPECT_EQ(g_GlobalFlag->GetGlobal(3), 9);
    Engine().LoadGlobalFlags();
    EXPECT_EQ(Var("GLOBAL(3)"), 9.0);
}

// ---------------------------------------------------------------- faults

TEST_F(SaveLoad, AFailingWriteReportsFalseAndTheSlotKeepsItsPreviousSave) {
    Start("A = 1\nSAVED = 1\nWAIT 3\nA = 2\nCHANGED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(4));
    RunUntil("CHANGED", 1);
    // Each write in turn is blocked: a directory where its temporary file would go.
    for (const std::string& blocked : {plat::TemporaryWritePath(SlotPath(4))}) {
        SCOPED_TRACE(blocked);
        std::filesystem::create_directories(blocked);
        EXPECT_FALSE(Engine().SaveToSlot(4));
        std::filesystem::remove_all(blocked);
    }
    ASSERT_TRUE(Engine().LoadFromSlot(4));
    EXPECT_EQ(Var("A"), 1.0);
}

TEST_F(SaveLoad, AFailingReadTextOrSystemSaveWriteIsReportedToo) {
    Start("SAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    const std::string user = UserDisk();
    for (const std::string& blocked : {plat::TemporaryWritePath(user + "vestrigal.mfl"),
                                       plat::TemporaryWritePath(user + "savedata/global.vgz")}) {
        SCOPED_TRACE(blocked);
        std::filesystem::create_directories(blocked);
        EXPECT_FALSE(Engine().SaveToSlot(5));
        std::filesystem::remove_all(blocked);
    }
    EXPECT_TRUE(Engine().SaveToSlot(5));
}

TEST_F(SaveLoad, ASlotThatCannotBeReadIsRefusedAndChangesNothing) {
    Start("A = 1\nLAYERLOAD 0, \"red.png\"\nBGM \"bgm\\a.wav\"\nSAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(6));
    const std::string good = vgtest::ReadBytes(SlotPath(6));
    std::string badMagic = good, otherSize = good;
    badMagic[0] = 'x';
    otherSize[16] = char(otherSize[16] ^ 1);  // the unpacked size of another record
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"missing", ""},
                 {"truncated", good.substr(0, good.size() / 2)},
                 {"bad magic", badMagic},
                 {"another record size", otherSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(SlotPath(6) + ".bak");
        std::filesystem::remove(SlotPath(6));
        if (!c.bytes.empty()) vgtest::WriteBytes(SlotPath(6), c.bytes);
        const float fade = Fade();
        const size_t boxes = EngineBoxes().size();
        Engine().SetVariable("A", 7);
        EXPECT_FALSE(Engine().LoadFromSlot(6));
        EXPECT_EQ(Var("A"), 7.0);
        EXPECT_EQ(Fade(), fade);
        EXPECT_NE(Layer(0), nullptr);
        EXPECT_TRUE(Sounds().bgm.IsPlaying());
        EXPECT_GT(EngineBoxes().size(), boxes);  // the player is told
    }
}

// Random bytes of the right size pass the container's checks but not the symbol table's: the
// slot is refused once like any unreadable slot; nothing changes, the global flags included, and
// no box follows in later frames or at the end.
TEST_F(SaveLoad, ASlotOfRandomBytesIsRefusedAsDamagedAndTheGlobalFlagsStay) {
    h.main().globalFlag.SetGlobal(5, 7);
    Start("A = 1\nSAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    std::vector<uint8_t> noise(gameblock::kSize);
    uint32_t x = 99;
    for (uint8_t& b : noise) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    std::string enginePath = g_SaveFolder + CGameData::SlotFileName(6);
    ASSERT_EQ(WriteContainerFile(enginePath, noise.data(), noise.size()), 0);
    std::filesystem::remove(SlotPath(6) + ".bak");

    Engine().SetVariable("A", 7);
    const size_t boxes = EngineBoxes().size();
    EXPECT_FALSE(Engine().LoadFromSlot(6));
    EXPECT_EQ(EngineBoxes().size(), boxes + 1);
    EXPECT_EQ(Var("A"), 7.0);
    EXPECT_EQ(Var("GLOBAL(5)"), 7.0);
    EXPECT_TRUE(Engine().IsRunFlagSet());
    Run(20);
    Engine().StoreGlobalFlags();
    EXPECT_EQ(g_GlobalFlag->GetGlobal(5), 7);
    EXPECT_EQ(EngineBoxes().size(), boxes + 1);
}

// A block whose symbol table was emptied (all of it zero, or a real slot with only its table
// zeroed) passes the container's checks, but its free entries cannot take the scenario's
// variables: it is refused like any damaged slot, and the play goes on as it was.
TEST_F(SaveLoad, ASlotWhoseSymbolTableCannotHoldTheScenariosNamesIsRefused) {
    Start("A = 1\nN = 2\nSAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(4));
    ContainerRead read = LoadContainerFile(g_SaveFolder + CGameData::SlotFileName(4), gameblock::kSize);
    ASSERT_TRUE(read.ok()) << read.error;
    std::vector<uint8_t> tableZeroed = read.record;
    std::fill(tableZeroed.begin() + gameblock::kSymbols, tableZeroed.begin() + gameblock::kStackDepths, 0);
    const std::vector<std::vector<uint8_t>> blocks = {std::vector<uint8_t>(gameblock::kSize), tableZeroed};
    Engine().SetVariable("A", 7);
    for (const std::vector<uint8_t>& block : blocks) {
        ASSERT_EQ(WriteContainerFile(g_SaveFolder + CGameData::SlotFileName(5), block.data(), block.size()),
                  0);
        std::filesystem::remove(SlotPath(5) + ".bak");
        const size_t boxes = EngineBoxes().size();
        EXPECT_FALSE(Engine().LoadFromSlot(5));
        ASSERT_EQ(EngineBoxes().size(), boxes + 1);
        EXPECT_NE(EngineBoxes().back().find("読み込めませんでした"), std::string::npos);
        EXPECT_EQ(Var("A"), 7.0);
        EXPECT_TRUE(Engine().IsRunFlagSet());
    }
    // The slot as it was written still loads.
    ASSERT_TRUE(Engine().LoadFromSlot(4));
    EXPECT_EQ(Var("A"), 1.0);
    Run(3);
    EXPECT_TRUE(Engine().IsRunFlagSet());
}

// A slot whose layer and music name climb out of the data folder: those records are left out
// before anything opens the files (the pictures and the sound out there stay untouched), the
// rest of the slot loads, and the player is told once.
TEST_F(SaveLoad, NamesOfASlotThatLeaveTheDataFolderAreLeftOutBeforeAnythingOpensThem) {
    Start("LAYERLOAD 0, \"red.png\"\nLAYERLOAD 1, \"blue.png\"\nBGM \"bgm\\a.wav\"\nSAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(2));
    WritePicture("../outside.png", 5, 5, kWhite);
    const auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(88200, 1000));
    vgtest::WriteBytes(h.DataDisk() + "../outside.wav", std::string(wav.begin(), wav.end()));
    {
        CGameData forged;
        ASSERT_TRUE(forged.LoadSlotWithoutReplay(2));
        forged.SetText(gameblock::kLayerRecords + 1, 256, "..\\outside.png");
        forged.SetText(gameblock::kSavedBgm + 1, 256, "..\\outside.wav");
        ASSERT_TRUE(forged.SaveSlotWithoutReplay(2));
    }
    const size_t boxes = EngineBoxes().size();
    ASSERT_TRUE(Engine().LoadFromSlot(2));
    Run(1);
    EXPECT_EQ(Layer(0), nullptr);
    ASSERT_NE(Real(1), nullptr);
    EXPECT_EQ(Real(1)->GetFileName(), "blue.png");
    EXPECT_FALSE(Sounds().bgm.IsPlaying());
    ASSERT_EQ(EngineBoxes().size(), boxes + 1);
    EXPECT_NE(EngineBoxes().back().find("データフォルダの外"), std::string::npos);
}

// Keeps the paths asked for that hold a word.
class WatchingSource : public vgtest::WatchingFileSource {
public:
    WatchingSource(plat::FileSource& inner, std::string word)
        : WatchingFileSource(inner), word_(std::move(word)) {}
    std::vector<std::string> asked;

private:
    void Asked(const std::string& path, bool) override {
        if (path.find(word_) != std::string::npos) asked.push_back(path);
    }
    std::string word_;
};

// Every kind of file name a slot holds, each made to climb out of the data folder to a file that
// is there: the load leaves each of those records out before anything asks for the file, loads
// the rest, and says so once.
TEST_F(SaveLoad, EveryKindOfNameASlotHoldsIsCheckedBeforeAnythingOpensIt) {
    using namespace gameblock;
    g_AdvScreenFactories.createLifeBarFromRecord = saved_.createLifeBarFromRecord;  // the real bar
    const auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(8820, 1000));
    for (const char* name : {"outside.wav", "outside.ogg"})
        vgtest::WriteBytes(h.DataDisk() + "../" + name, std::string(wav.begin(), wav.end()));
    for (const char* name : {"outside.png", "outside.ssf", "outside.json", "outside.ogv"})
        WritePicture(std::string("../") + name, 5, 5, kWhite);
    Start("LAYERLOAD 1, \"blue.png\"\nSAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    ASSERT_TRUE(Engine().SaveToSlot(2));

    // Where the name stands, and the byte (or int) that marks its record used (none: a text
    // that is used when it is not empty).
    struct Name {
        const char* what;
        size_t name;
        size_t used;  // SIZE_MAX: none
        int usedValue;
        const char* file;
    };
    constexpr size_t kNone = SIZE_MAX;
    const auto layer = [](size_t n) { return kLayerRecords + n * kLayerSize; };
    const size_t bar = kLifeBars + 3 * kLifeBarSize, button = kButtons + 2 * kButtonSize;
    const size_t overButton = kButtons + 4 * kButtonSize, icon = kIconSlots + 4 * kIconSlotSize;
    const size_t chara = kCharacters + 6 * kCharacterSize, dressed = kCharacters + 7 * kCharacterSize;
    const Name names[] = {
        {"layer picture", layer(5) + 1, layer(5), 1, "..\\outside.png"},
        {"layer sprite", layer(6) + 1, layer(6), 1, "..\\outside.ssf"},
        {"layer skeleton", layer(7) + 1, layer(7), 1, "..\\outside.json"},
        {"layer movie", layer(8) + 1, layer(8), 1, "..\\outside.ogv"},
        {"music", kSavedBgm + 1, kSavedBgm, 1, "..\\outside.wav"},
        {"background sound", kSavedBgse + 1, kSavedBgse, 1, "..\\outside.wav"},
        {"second background sound", kSavedBghse + 1, kSavedBghse, 1, "..\\outside.wav"},
        {"background voice", kSavedBgv + 1, kSavedBgv, 1, "..\\outside.ogg"},
        {"calendar", kCalendarText, kNone, 0, "..\\outside.png"},
        {"calendar time", kCalendarTimeText, kNone, 0, "..\\outside.png"},
        {"face", kFaceName, kNone, 0, "..\\outside.png"},
        {"button picture", button + 8, button, 2, "..\\outside.png"},
        {"button over picture", overButton + 264, overButton, 2, "..\\outside.png"},
        {"icon", icon + kIconPicture, icon + kIconUsed, 1, "..\\outside.png"},
        {"character folder", chara, kNone, 0, "..\\outside"},
        {"character clothes", dressed + 192, kNone, 0, "..\\outside.png"},
        {"life bar", bar + 1, bar, 1, "..\\outside.png"},
    };
    {
        CGameData forged;
        ASSERT_TRUE(forged.LoadSlotWithoutReplay(2));
        for (const Name& n : names) {
            forged.SetText(n.name, 64, n.file);
            if (n.used != kNone && n.usedValue == 2) forged.SetInt(n.used, 2);
            if (n.used != kNone && n.usedValue == 1) forged.block()[n.used] = 1;
        }
        ASSERT_TRUE(forged.SaveSlotWithoutReplay(3));
    }
    WatchingSource watching(plat::CurrentFileSource(), "outside");
    plat::SetFileSource(&watching);
    const struct Restore {
        ~Restore() { plat::SetFileSource(nullptr); }
    } restore;
    const size_t boxes = EngineBoxes().size();
    ASSERT_TRUE(Engine().LoadFromSlot(3));
    Run(2);
    EXPECT_EQ(watching.asked, std::vector<std::string>{});
    for (const Name& n : names) {
        SCOPED_TRACE(n.what);
        if (n.used == kNone)
            EXPECT_EQ(g_GameData->GetText(n.name, 64), "");
        else
            EXPECT_EQ(n.usedValue == 2 ? g_GameData->GetInt(n.used) : g_GameData->block()[n.used], 0);
    }
    ASSERT_NE(Real(1), nullptr);
    EXPECT_EQ(Real(1)->GetFileName(), "blue.png");
    ASSERT_EQ(EngineBoxes().size(), boxes + 1);
    EXPECT_NE(EngineBoxes().back().find("データフォルダの外"), std::string::npos);
}

// A script that fills the symbol table is told once. The global flags keep their entries, so the
// end stores them as they are; a widget that reads a new name every frame shows no further box.
TEST_F(SaveLoad, AFullSymbolTableIsReportedOnceAndKeepsTheGlobalFlags) {
    h.main().globalFlag.SetGlobal(5, 7);
    Start("GLOBAL(6) = 4\nFOR I = 0 TO 9000\nV(I) = 1\nNEXT\n");
    Run(3);
    const auto overflow = [] {
        int n = 0;
        for (const std::string& box : EngineBoxes())
            n += box.find("変数領域がオーバーフローしました") != std::string::npos;
        return n;
    };
    EXPECT_EQ(overflow(), 1);
    EXPECT_FALSE(Engine().IsRunFlagSet());
    for (int frame = 0; frame < 5; ++frame) ReadHeroineVariable("UNSEEN_NAME");
    Engine().StoreGlobalFlags();
    EXPECT_EQ(g_GlobalFlag->GetGlobal(5), 7);
    EXPECT_EQ(g_GlobalFlag->GetGlobal(6), 4);
    EXPECT_EQ(EngineBoxes().size(), 1u);
}

// ---------------------------------------------------------------- the stage

TEST_F(SaveLoad, ClearingTheStageLeavesNoLayerFilterOrCursorAndEmptyRecords) {
    Start("LAYERLOAD 0, \"red.png\"\nLAYERLOAD 5, \"blue.png\"\nSCREENFILTERMONO 6, 0, 0\n"
          "SCREENCOLOR 50, 50, 50\nBGM \"bgm\\a.wav\"\nBGSE \"se\\rain.wav\"\nDONE = 1\nWAIT 1000\n");
    RunUntil("DONE", 1);
    g_GameData->SetButtonRecord(3, 2, 1, "b.png", "c.png", 40, 50);
    g_GameData->SetSceneTitle("scene");
    ASSERT_GT(TasksOfKind(53), 0);
    Engine().ClearStage();
    Run(1);
    EXPECT_EQ(TasksOfKind(53), 0);
    EXPECT_EQ(TasksOfKind(58), 0);
    EXPECT_EQ(TasksOfKind(59), 0);
    for (int n = 0; n < CAdvScript::kLayerSlots; ++n) {
        EXPECT_EQ(Layer(n), nullptr) << n;
        EXPECT_EQ(g_GameData->GetLayerRecord(n)[0], 0) << n;
    }
    EXPECT_EQ(g_GameData->GetInt(gameblock::kButtons + 3 * gameblock::kButtonSize), 0);
    EXPECT_EQ(g_GameData->GetButtonX(3), 0);
    EXPECT_EQ(g_GameData->GetText(gameblock::kSceneTitle, 1024), "");
    EXPECT_EQ(g_GameData->GetFloat(gameblock::kScreenColour), 1.0f);
    EXPECT_FALSE(g_GameData->block()[gameblock::kSavedBgm]);
    EXPECT_FALSE(g_GameData->block()[gameblock::kSavedBgse]);
    EXPECT_FALSE(Sounds().bgm.IsPlaying());
    EXPECT_FALSE(Sounds().backgroundSe.IsPlaying());
    EXPECT_TRUE(Menu()->enabled);
    EXPECT_TRUE(Menu()->saveLoad);
    EXPECT_EQ(Engine().resumePosition(), nullptr);
}

TEST_F(SaveLoad, ReleasingAllLayersKeepsTheBackgroundAndFadesTheOthersOut) {
    Start("LAYERLOAD 0, \"red.png\"\nLAYERLOAD 2, \"blue.png\"\nLAYERLOAD 9, \"blue.png\"\nDONE = 1\nWAIT 1000\n");
    RunUntil("DONE", 1);
    Engine().ReleaseAllLayers();
    EXPECT_NE(Layer(0), nullptr);
    EXPECT_EQ(Layer(2), nullptr);
    EXPECT_EQ(g_GameData->GetLayerRecord(2)[0], 0);
    EXPECT_NE(g_GameData->GetLayerRecord(0)[0], 0);
    EXPECT_EQ(TasksOfKind(53), 3);  // the released ones still fade
    Run(61);
    EXPECT_EQ(TasksOfKind(53), 1);
}

TEST_F(SaveLoad, AGosubFromAWidgetDuringAWaitReturnsToTheLineAfterIt) {
    Start("WAIT 1000\nAFTER = 1\nEND\nLABEL SUB\nINSUB = 1\nRETURN\n");
    Run(2);
    Engine().GosubLabel("sub");
    Run(2);
    EXPECT_EQ(Var("INSUB"), 1.0);
    EXPECT_EQ(Var("AFTER"), 1.0);
}

TEST_F(SaveLoad, LifeBarsFollowTheirRecordAndComeBackAfterALoad) {
    Start("SAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    CAdvScript& e = Engine();
    e.LoadLifeBar(2, "frame.png");
    auto* bar = dynamic_cast<RecordingLifeBar*>(e.LifeBarAt(2));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->caption, "frame.png");
    uint8_t* rec = g_GameData->block() + gameblock::kLifeBars + 2 * gameblock::kLifeBarSize;
    int32_t max = 50, value = 20;
    std::memcpy(rec + 132, &max, 4);
    std::memcpy(rec + 136, &value, 4);
    e.SetLifeBarAuto(2, 90);   // clamped to the maximum
    e.SetLifeBarAuto(2, -5);   // to 0
    e.SetLifeBarAuto(2, 20);   // the value already: nothing
    e.AddLifeBar(2, -3);
    e.SetLifeBarPosition(2, 7, 8);
    e.SetLifeBarAuto(16, 1);   // no such slot
    EXPECT_EQ(bar->calls, (std::vector<std::string>{"add 30", "sub 20", "sub 3"}));
    int32_t x = 0;
    std::memcpy(&x, rec + 157, 4);
    EXPECT_EQ(x, 7);

    ASSERT_TRUE(e.SaveToSlot(3));
    e.ClearStage();
    EXPECT_EQ(e.LifeBarAt(2), nullptr);
    ASSERT_TRUE(e.LoadFromSlot(3));
    bar = dynamic_cast<RecordingLifeBar*>(e.LifeBarAt(2));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->calls, std::vector<std::string>{"refresh"});
    EXPECT_EQ(e.LifeBarAt(1), nullptr);
}

// ---------------------------------------------------------------- restart and scene replay

TEST_F(SaveLoad, ResetFadesOutWritesTheFilesClearsTheStageAndGoesOnAtTitleKeepingVariables) {
    Start("GOTO START\nLABEL TITLE\nTITLES = TITLES + 1\nWAIT 1000\n"
          "LABEL START\nKEPT = 5\nGLOBAL(2) = 3\nLAYERLOAD 1, \"red.png\"\nGOSUB SUB\n"
          "LABEL SUB\nRESET\n");
    const std::string user = UserDisk();
    std::filesystem::remove(user + "vestrigal.mfl");
    RunUntil("TITLES", 1);
    EXPECT_LT(Fade(), -0.9f);  // black, coming back
    EXPECT_EQ(Var("KEPT"), 5.0);
    EXPECT_EQ(Layer(1), nullptr);
    EXPECT_EQ(Engine().StackDepth(0), 0);
    EXPECT_TRUE(std::filesystem::exists(user + "vestrigal.mfl"));
    EXPECT_EQ(SavedGlobal(2), 3);
    Run(60);
    EXPECT_EQ(Fade(), 0.0f);
}

TEST_F(SaveLoad, ASceneReplayTurnsTheSaveButtonsOffAndLeavingItReturnsBehindTheCaller) {
    Start("WAIT 1000\nBACK = 1\nWAIT 1000\nSCENE MEMORY\nINSCENE = 1\nWAIT 1000\n");
    Run(2);
    const int32_t returnPoint = 3;  // the start of line 2
    ASSERT_TRUE(Engine().EnterSceneReplay(returnPoint, "MEMORY"));
    EXPECT_EQ(Engine().sceneReplay, 1);
    EXPECT_TRUE(Menu()->enabled);
    EXPECT_FALSE(Menu()->saveLoad);
    RunUntil("INSCENE", 1);
    Engine().LeaveSceneReplay();
    EXPECT_EQ(Engine().sceneReplay, 0);
    EXPECT_FALSE(Menu()->enabled);
    EXPECT_EQ(Fade(), -1.0f);
    RunUntil("BACK", 1);
}

TEST_F(SaveLoad, AReplayStartedFromTheSceneMenuComesBackOnTheLineAfterItsCommand) {
    static int32_t s_returnLine = -1;
    g_AdvScreenFactories.createSceneReplay = [](int32_t line) -> Task* {
        s_returnLine = line;
        return nullptr;
    };
    Start("A = 1\nA = 2\nSCENEREPLAYSYSTEM\nBACK = BACK + 1\nWAIT 1000\nSCENE MEMORY\nINSCENE = 1\nWAIT 1000\n");
    Run(1);
    ASSERT_EQ(Var("BACK"), 0.0);
    ASSERT_TRUE(Engine().EnterSceneReplay(s_returnLine, "MEMORY"));
    RunUntil("INSCENE", 1);
    Engine().LeaveSceneReplay();
    RunUntil("BACK", 1);
    Run(2);
    EXPECT_EQ(Var("BACK"), 1.0);
}

TEST_F(SaveLoad, TheCalendarAndTheMeterComeBackAfterALoadOnlyWhenTheyWereUp) {
    Start("SAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    CAdvScript& e = Engine();
    ASSERT_TRUE(e.SaveToSlot(1));  // neither is up
    EXPECT_EQ(g_GameData->GetInt(gameblock::kMeterInt), IAdvMeter::kClosing);
    g_GameData->SetCalendarText("red.png");
    ASSERT_NE(g_AdvScreenFactories.createMeter, nullptr);
    e.widgets[kMeterWidgetSlot] = g_AdvScreenFactories.createMeter()->Handle();
    ASSERT_TRUE(e.SaveToSlot(2));
    EXPECT_NE(g_GameData->GetInt(gameblock::kMeterInt), IAdvMeter::kClosing);

    e.ClearStage();
    EXPECT_FALSE(e.widgets[kMeterWidgetSlot]);
    ASSERT_TRUE(e.LoadFromSlot(2));
    EXPECT_NE(e.widgets[kCalendarWidgetSlot].As<IAdvCalendar>(), nullptr);
    EXPECT_NE(e.widgets[kMeterWidgetSlot].As<IAdvMeter>(), nullptr);
    ASSERT_TRUE(e.LoadFromSlot(1));
    EXPECT_FALSE(e.widgets[kCalendarWidgetSlot]);
    EXPECT_FALSE(e.widgets[kMeterWidgetSlot]);
}

TEST_F(SaveLoad, TheGaugeComesBackAtTheGaugeBaseWithItsLevelOnlyWhenItWasUp) {
    WritePicture("gauge.png", 144, 256, kBlue);
    Start("SAVED = 1\nWAIT 3\nDVSOPEN\nDVSHIGH\nREADY = 1\nWAIT 1000\n");
    CAdvScript& e = Engine();
    e.gaugeBase.file = "gauge.png";
    e.gaugeBase.x = 300;
    e.gaugeBase.y = 200;
    RunUntil("SAVED", 1);
    ASSERT_TRUE(e.SaveToSlot(1));  // no gauge
    EXPECT_EQ(g_GameData->block()[gameblock::kGaugeFlag], 0);
    RunUntil("READY", 1);
    ASSERT_TRUE(e.SaveToSlot(2));
    EXPECT_EQ(g_GameData->block()[gameblock::kGaugeFlag], CAdvVibeButton::LevelCode(CAdvVibeButton::kHigh));

    // Loaded over a stage that has a gauge of its own and over one that has none.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(e.LoadFromSlot(2));
        auto* gauge = e.widgets[kGaugeWidgetSlot].As<CAdvVibeButton>();
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(TasksOfKind(CAdvVibeButton::kKind), 1);
        EXPECT_EQ(gauge->x, 300.0f);
        EXPECT_EQ(gauge->y, 200.0f);
        EXPECT_EQ(gauge->sprite.GetWidth(), 144);
        EXPECT_EQ(gauge->state, CAdvVibeButton::kHigh);
        Run(2);
        if (pass == 0) e.ClearStage();
    }
    ASSERT_TRUE(e.LoadFromSlot(1));
    EXPECT_FALSE(e.widgets[kGaugeWidgetSlot]);
    Run(2);
    EXPECT_EQ(TasksOfKind(CAdvVibeButton::kKind), 0);
}

// A meter that stands in a chosen state and writes it at a save.
int32_t g_newMeterState = IAdvMeter::kOpening;
struct StatedMeter : Task, IAdvMeter {
    explicit StatedMeter(int32_t s) : state(s) {}
    void Update() override {}
    void Draw() override {}
    void Open() override {}
    void Show() override {}
    void Hide() override {}
    void Close() override {}
    void SetLevel(float) override {}
    int32_t GetState() const override { return state; }
    float GetLevel() const override { return 0; }
    void StoreState() override { g_GameData->SetInt(gameblock::kMeterInt, state); }
    void RestartShowing() override { ++restarts, state = kShowing; }
    int32_t state;
    int restarts = 0;
};

// The meter a load makes slides in again when the saved one was up (shown, opening, showing
// again) and the new one is not; a hidden one stays as it comes.
TEST_F(SaveLoad, AMeterThatWasUpShowsAgainWhenTheLoadedOneIsNot) {
    g_AdvScreenFactories.createMeterFromRecord = []() -> Task* { return new StatedMeter(g_newMeterState); };
    Start("SAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    CAdvScript& e = Engine();
    using M = IAdvMeter;
    const struct {
        int32_t saved, made;
        int restarts;
    } rows[] = {
        {M::kShown, M::kHidden, 1},   {M::kOpening, M::kHidden, 1}, {M::kShowing, M::kClosing, 1},
        {M::kShown, M::kOpening, 0},  {M::kShowing, M::kShown, 0},  {M::kHidden, M::kHidden, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.saved) + " " + std::to_string(r.made));
        e.widgets[kMeterWidgetSlot] = (new StatedMeter(r.saved))->Handle();
        ASSERT_TRUE(e.SaveToSlot(1));
        g_newMeterState = r.made;
        ASSERT_TRUE(e.LoadFromSlot(1));
        auto* meter = e.widgets[kMeterWidgetSlot].As<StatedMeter>();
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->restarts, r.restarts);
        EXPECT_EQ(meter->state, r.restarts ? M::kShowing : r.made);
    }
}

// A meter level a damaged slot holds is held to 0 .. 2 before the meter takes it (far out of
// range, its fire would be drawn at no representable place).
TEST_F(SaveLoad, AMeterLevelOutOfRangeInASlotIsHeldToTheMetersRange) {
    Start("SAVED = 1\nWAIT 1000\n");
    RunUntil("SAVED", 1);
    CAdvScript& e = Engine();
    const struct {
        float saved, loaded;
    } rows[] = {{1.5f, 1.5f}, {1e30f, 2.0f}, {-5.0f, 0.0f}, {std::nanf(""), 0.0f}, {-INFINITY, 0.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.saved);
        // A meter that writes its state only: the record's level is the one the slot gets.
        e.widgets[kMeterWidgetSlot] = (new StatedMeter(IAdvMeter::kShown))->Handle();
        g_GameData->SetFloat(gameblock::kMeterFloat, r.saved);
        ASSERT_TRUE(e.SaveToSlot(1));
        ASSERT_TRUE(e.LoadFromSlot(1));
        EXPECT_EQ(g_GameData->GetFloat(gameblock::kMeterFloat), r.loaded);
        IAdvMeter* meter = e.widgets[kMeterWidgetSlot].As<IAdvMeter>();
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->GetLevel(), r.loaded);  // the game's own meter
        e.ClearStage();
    }
}

TEST_F(SaveLoad, AnUnknownSceneIsReportedAndTheScreenComesBack) {
    Start("WAIT 1000\nAFTER = 1\n");
    Run(2);
    const size_t boxes = EngineBoxes().size();
    EXPECT_FALSE(Engine().EnterSceneReplay(3, "NOWHERE"));
    EXPECT_EQ(Engine().sceneReplay, 0);
    EXPECT_GT(EngineBoxes().size(), boxes);
    Run(60);
    EXPECT_EQ(Fade(), 0.0f);
    EXPECT_EQ(Var("AFTER"), 0.0);  // still waiting where it was
}

}  // namespace
}  // namespace advcmd
