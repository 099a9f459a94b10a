// User settings: every key and default in the written file, loading, and the screen modes on
// headless monitors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/config/global_config.h"
#include "platform/display/display.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "platform/text/encoding.h"
#include "tests/support/test_support.h"

namespace {

// Turns a disk path into the backslash form the config constructor is given, with a trailing
// separator; for example "/tmp/ab" becomes "\tmp\ab\". Only forward slashes are changed, so a path
// that already uses backslashes passes through unchanged.
std::string EngineFolder(const std::string& diskPath) {
    std::string p = diskPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p + "\\";
}

// Exact bytes expected from a first start: CRLF line ends, a blank line after every section, and
// keys in alphabetical order inside each section while the sections keep their own order. The '@'
// in UUID marks where the run's generated UUID goes.
const char kDefaultFile[] =
    "//- vestrigal2.0 config\r\n\r\n"
    "[AUX]\r\nMUTE=0\r\nVOLUME=100\r\n\r\n"
    "[BGM]\r\nAUTOFADE=1\r\nVOLUME=100\r\n\r\n"
    "[SE]\r\nVOLUME=100\r\n\r\n"
    "[HSE]\r\nVOLUME=100\r\n\r\n"
    "[VOICE]\r\n"
    "CHARACTER[00]=100\r\nCHARACTER[01]=100\r\nCHARACTER[02]=100\r\nCHARACTER[03]=100\r\n"
    "CHARACTER[04]=100\r\nCHARACTER[05]=100\r\nCHARACTER[06]=100\r\nCHARACTER[07]=100\r\n"
    "CHARACTER[08]=100\r\nCHARACTER[09]=100\r\nCHARACTER[10]=100\r\nCHARACTER[11]=100\r\n"
    "CHARACTER[12]=100\r\nCHARACTER[13]=100\r\nCHARACTER[14]=100\r\nCHARACTER[15]=100\r\n"
    "CHARACTER[16]=100\r\nCHARACTER[17]=100\r\nCHARACTER[18]=100\r\nCHARACTER[19]=100\r\n"
    "DIGIT=10\r\nKEEP=0\r\nVOLUME=100\r\n\r\n"
    "[SYSTEMSE]\r\nVOLUME=100\r\n\r\n"
    "[BGV]\r\nVOLUME=100\r\n\r\n"
    "[SYSTEM]\r\nACCELERATOR=1\r\nAERO=1\r\nAUTOSAVE=1\r\nAUTOSAVENO=48\r\nDIALOGCHECK=1\r\nEFFECTMODE=3\r\n"
    "GAMEDATAPAGE=0\r\nNETWORK=1\r\nSAVESLOT=0\r\nSCENEREPLAYPAGE=0\r\nSKIPSPEED=50\r\nUPLOAD=1\r\n"
    "USER01=0\r\nUSEVRAM=1\r\nUUID=@\r\nVSYNCWAIT=1\r\nWINDOW=0\r\n\r\n"
    "[TEXT]\r\nAUTOMODE=0\r\nAUTOSPEED=50\r\nDRAMATICMODE=0\r\nFONTTYPE=0\r\nMESSAGESPEED=60\r\nSKIPMODE="
    "0\r\n"
    "STORYSKIP=0\r\nWINDOWALPHA=100\r\n\r\n"
    "[PAD]\r\nBOMBBUTTON=32\r\nENABLE=1\r\nRAPIDSHOTBUTTON=64\r\nSHOTBUTTON=16\r\nSKIPBUTTON=128\r\n\r\n";

// With no file present, the constructor makes a UUID, and by the time the object is gone every key
// is written with its default.
TEST(GlobalConfig, WithoutAFileWritesEveryKeyWithItsDefault) {
    vgtest::TempDir dir;
    std::string uuid;
    {
        // Scoped so the written file is read only after this object is destroyed.
        CGlobalConfig config(EngineFolder(dir.path()), 800, 600, 32);
        uuid = config.GetUuid();
        // Version-4 random UUID in lower-case hex: the third group starts with 4 and the fourth
        // group starts with 8, 9, a or b.
        EXPECT_TRUE(std::regex_match(
            uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << uuid;
        EXPECT_EQ(config.GetMasterVolume(), 100);
        EXPECT_EQ(config.viewAll, 0);
        EXPECT_EQ(config.presentScale, 1.0f);
    }
    std::string expected = kDefaultFile;
    // The UUID is different on each run, so it replaces the '@' marker before the byte-for-byte
    // comparison.
    expected.replace(expected.find('@'), 1, uuid);
    EXPECT_EQ(vgtest::ReadBytes(dir / "vestrigal.ini"), expected);

    // Each run makes a new UUID until one is saved; the saved one is kept from then on.
    CGlobalConfig other(EngineFolder(dir.path()), 800, 600, 32);
    // The second object reads the file the first one wrote, so it gets the same UUID back instead
    // of making a new one.
    EXPECT_EQ(other.GetUuid(), uuid);
    vgtest::TempDir dir2;
    CGlobalConfig fresh(EngineFolder(dir2.path()), 800, 600, 32);
    // An empty folder has no saved UUID, so a new one is generated.
    EXPECT_NE(fresh.GetUuid(), uuid);
}

// A settings file that is there but cannot be read, and a settings file that cannot be written:
// the defaults are used and the player is told, once.
TEST(GlobalConfig, UnreadableOrUnwritableSettingsAreToldOnce) {
    // Message boxes reach stderr as "[msgbox] caption: text". The caption is converted from
    // Shift-JIS so it can match the UTF-8 log.
    const std::string box = "[msgbox] " + plat::SjisToUtf8("情報") + ": ";
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"CR-only line ends", "[AUX]\rVOLUME=40\r[BGM]\rVOLUME=30\r"},
        {"over 4 MB", "[AUX]\r\nVOLUME=40\r\n" + std::string(size_t(4) << 20, '/')},
    };
    // Both cases are files that exist but are refused: lines ended by CR alone, and 4 << 20 =
    // 4,194,304 slash bytes on top of a valid section.
    for (const Case& c : cases) {
        vgtest::TempDir dir;
        vgtest::WriteBytes(dir / "vestrigal.ini", c.file);
        testing::internal::CaptureStderr();
        CGlobalConfig config(EngineFolder(dir.path()), 800, 600, 32);
        const std::string err = testing::internal::GetCapturedStderr();
        // Reads 100, not the 40 in the file, which shows that nothing from the refused file was
        // used.
        EXPECT_EQ(config.auxVolume, 100) << c.name;
        EXPECT_NE(err.find(box + plat::SjisToUtf8("設定ファイルを読み込めなかったため")), std::string::npos)
            << c.name << err;
        // The message gives the path as it is on disk, with forward slashes, not the backslash
        // engine form.
        EXPECT_NE(err.find(dir / "vestrigal.ini"), std::string::npos) << "the path as on disk: " << err;
        // The file is kept beside itself before the defaults are written at the end; the box
        // says where.
        std::vector<std::string> kept;
        // Collects the damaged copy by its name prefix; rfind(prefix, 0) == 0 is a starts-with
        // test.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("vestrigal.ini.damaged-", 0) == 0)
                kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u) << c.name;
        EXPECT_EQ(vgtest::ReadBytes(kept[0]), c.file) << c.name;
        // "\\n" is a backslash followed by n: the log shows the box's line break in that form, and
        // the kept path follows it.
        EXPECT_NE(err.find(plat::SjisToUtf8("読み込めなかったファイルは次の場所に残してあります。") + "\\n" +
                           kept[0]),
                  std::string::npos)
            << c.name << err;
    }

    vgtest::TempDir dir;
    testing::internal::CaptureStderr();
    {
        // Points the config at a folder that does not exist, so every Save fails.
        CGlobalConfig config(EngineFolder(dir.path()) + "missing\\", 800, 600, 32);
        EXPECT_FALSE(config.Save());
        EXPECT_FALSE(config.Save());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string written = box + plat::SjisToUtf8("設定ファイルを書き込めませんでした");
    EXPECT_NE(err.find(written), std::string::npos) << err;
    // Searches again starting one byte past the first match, so any second copy of the message
    // would be found.
    EXPECT_EQ(err.find(written, err.find(written) + 1), std::string::npos) << "told once: " << err;
    // A missing file counts as a first start, not a read failure, so no read message appears.
    EXPECT_EQ(err.find(plat::SjisToUtf8("読み込めなかった")), std::string::npos)
        << "a missing file is a first start";
}

TEST(GlobalConfig, LoadsEveryKeyAndKeepsUnknownOnes) {
    vgtest::TempDir dir;
    // Every value differs from its default; Windows line ends; one foreign key and section.
    std::string file = kDefaultFile;
    // Rewrites one key inside a named section. The search starts at the section header because
    // VOLUME appears in several sections; the +1 skips the '\n', and the value runs up to the
    // '\r'. For example, set("BGM", "VOLUME", "12") changes only the BGM line.
    auto set = [&](const std::string& section, const std::string& key, const std::string& value) {
        size_t at = file.find("[" + section + "]");
        at = file.find("\n" + key + "=", at) + 1;
        size_t end = file.find('\r', at);
        file.replace(at, end - at, key + "=" + value);
    };
    // Each row pairs a key with a reader. The readers are captureless lambdas, so they convert to
    // plain function pointers, and bool fields are widened to int32_t for the comparison.
    struct Key {
        const char* section;
        const char* key;
        const char* value;
        int32_t (*read)(const CGlobalConfig&);
    } keys[] = {
        {"AUX", "VOLUME", "11", [](const CGlobalConfig& c) { return c.auxVolume; }},
        {"AUX", "MUTE", "1", [](const CGlobalConfig& c) { return int32_t(c.auxMute); }},
        {"BGM", "VOLUME", "12", [](const CGlobalConfig& c) { return c.bgmVolume; }},
        {"BGM", "AUTOFADE", "0", [](const CGlobalConfig& c) { return int32_t(c.bgmAutoFade); }},
        {"SE", "VOLUME", "13", [](const CGlobalConfig& c) { return c.seVolume; }},
        {"HSE", "VOLUME", "14", [](const CGlobalConfig& c) { return c.hseVolume; }},
        {"VOICE", "VOLUME", "15", [](const CGlobalConfig& c) { return c.voiceVolume; }},
        {"SYSTEMSE", "VOLUME", "16", [](const CGlobalConfig& c) { return c.systemSeVolume; }},
        {"BGV", "VOLUME", "17", [](const CGlobalConfig& c) { return c.bgvVolume; }},
        {"VOICE", "DIGIT", "18", [](const CGlobalConfig& c) { return c.voiceDigit; }},
        {"VOICE", "KEEP", "1", [](const CGlobalConfig& c) { return int32_t(c.voiceKeep); }},
        {"VOICE", "CHARACTER[00]", "20", [](const CGlobalConfig& c) { return c.GetCharacterVoiceVolume(0); }},
        {"VOICE", "CHARACTER[07]", "27", [](const CGlobalConfig& c) { return c.GetCharacterVoiceVolume(7); }},
        {"VOICE", "CHARACTER[19]", "39",
         [](const CGlobalConfig& c) { return c.GetCharacterVoiceVolume(19); }},
        {"SYSTEM", "WINDOW", "1", [](const CGlobalConfig& c) { return c.windowMode; }},
        {"SYSTEM", "VSYNCWAIT", "0", [](const CGlobalConfig& c) { return c.vsyncWait; }},
        {"SYSTEM", "ACCELERATOR", "0", [](const CGlobalConfig& c) { return c.accelerator; }},
        {"SYSTEM", "USEVRAM", "0", [](const CGlobalConfig& c) { return c.useVram; }},
        {"SYSTEM", "SAVESLOT", "3", [](const CGlobalConfig& c) { return c.saveSlot; }},
        {"SYSTEM", "AERO", "0", [](const CGlobalConfig& c) { return c.aero; }},
        {"SYSTEM", "NETWORK", "0", [](const CGlobalConfig& c) { return int32_t(c.network); }},
        {"SYSTEM", "UPLOAD", "0", [](const CGlobalConfig& c) { return int32_t(c.upload); }},
        {"SYSTEM", "EFFECTMODE", "1", [](const CGlobalConfig& c) { return c.effectMode; }},
        {"SYSTEM", "USER01", "-4", [](const CGlobalConfig& c) { return c.user01; }},
        {"SYSTEM", "GAMEDATAPAGE", "5", [](const CGlobalConfig& c) { return c.gameDataPage; }},
        {"SYSTEM", "SCENEREPLAYPAGE", "6", [](const CGlobalConfig& c) { return c.sceneReplayPage; }},
        {"SYSTEM", "AUTOSAVE", "0", [](const CGlobalConfig& c) { return int32_t(c.autoSave); }},
        {"SYSTEM", "AUTOSAVENO", "47", [](const CGlobalConfig& c) { return c.autoSaveNo; }},
        {"SYSTEM", "DIALOGCHECK", "0", [](const CGlobalConfig& c) { return int32_t(c.dialogCheck); }},
        {"SYSTEM", "SKIPSPEED", "25", [](const CGlobalConfig& c) { return c.skipSpeed; }},
        {"TEXT", "WINDOWALPHA", "70", [](const CGlobalConfig& c) { return c.windowAlpha; }},
        {"TEXT", "STORYSKIP", "1", [](const CGlobalConfig& c) { return int32_t(c.storySkip); }},
        {"TEXT", "DRAMATICMODE", "1", [](const CGlobalConfig& c) { return int32_t(c.dramaticMode); }},
        {"TEXT", "AUTOMODE", "1", [](const CGlobalConfig& c) { return int32_t(c.autoMode); }},
        {"TEXT", "AUTOSPEED", "31", [](const CGlobalConfig& c) { return c.autoSpeed; }},
        {"TEXT", "MESSAGESPEED", "32", [](const CGlobalConfig& c) { return c.messageSpeed; }},
        {"TEXT", "SKIPMODE", "1", [](const CGlobalConfig& c) { return int32_t(c.skipMode); }},
        {"TEXT", "FONTTYPE", "1", [](const CGlobalConfig& c) { return c.fontType; }},
        {"PAD", "ENABLE", "0", [](const CGlobalConfig& c) { return int32_t(c.padEnable); }},
        {"PAD", "SHOTBUTTON", "32", [](const CGlobalConfig& c) { return c.shotButton; }},
        {"PAD", "BOMBBUTTON", "16", [](const CGlobalConfig& c) { return c.bombButton; }},
        {"PAD", "RAPIDSHOTBUTTON", "128", [](const CGlobalConfig& c) { return c.rapidShotButton; }},
        {"PAD", "SKIPBUTTON", "64", [](const CGlobalConfig& c) { return c.skipButton; }},
    };
    // Every value in the table differs from its default, so a key that failed to load would show
    // up as a mismatch.
    for (const auto& k : keys) set(k.section, k.key, k.value);
    set("SYSTEM", "UUID", "my-id");
    // The foreign section goes after the PAD section's blank line, at the very end.
    file += "[EXTRA]\r\nLOCAL=keep me\r\n";
    vgtest::WriteBytes(dir / "vestrigal.ini", file);
    {
        CGlobalConfig config(EngineFolder(dir.path()), 800, 600, 32);
        // std::stoi parses negative values as well, so "-4" for USER01 is compared as -4.
        for (const auto& k : keys) EXPECT_EQ(k.read(config), std::stoi(k.value)) << k.section << "/" << k.key;
        EXPECT_EQ(config.GetUuid(), "my-id");
        // MUTE=1 makes the master volume 0 even though AUX VOLUME reads 11.
        EXPECT_EQ(config.GetMasterVolume(), 0) << "MUTE silences whatever VOLUME holds";
        EXPECT_EQ(config.GetCharacterVoiceVolume(1), 100) << "keys left alone keep their values";
        // Indices 20 and -1 lie outside CHARACTER[00]..[19] but still return 100.
        EXPECT_EQ(config.GetCharacterVoiceVolume(20), 100);
        EXPECT_EQ(config.GetCharacterVoiceVolume(-1), 100);
    }
    // Written back unchanged, the foreign section included (and after the known ones).
    EXPECT_EQ(vgtest::ReadBytes(dir / "vestrigal.ini"), file + "\r\n");
}

// Values a hand-edited file may hold outside what the game can use: a level goes to its nearer
// end, a choice back to its default, and the file written at the end holds what was used.
TEST(GlobalConfig, ValuesOutsideTheirRangesAreHeldToThem) {
    // Each case writes only its own lines, so every other key loads its default; "used" is both
    // the value read back and the value expected in the saved file.
    struct Case {
        const char* lines;  // under their sections
        const char* section;
        const char* key;
        int32_t used;
        int32_t (*read)(const CGlobalConfig&);
    } cases[] = {
        {"[SYSTEM]\r\nAUTOSAVENO=-7\r\n", "SYSTEM", "AUTOSAVENO", 48,
         [](const CGlobalConfig& c) { return c.autoSaveNo; }},
        {"[SYSTEM]\r\nAUTOSAVENO=100\r\n", "SYSTEM", "AUTOSAVENO", 48,
         [](const CGlobalConfig& c) { return c.autoSaveNo; }},
        {"[SYSTEM]\r\nAUTOSAVENO=99\r\n", "SYSTEM", "AUTOSAVENO", 99,
         [](const CGlobalConfig& c) { return c.autoSaveNo; }},
        {"[SYSTEM]\r\nSAVESLOT=20\r\n", "SYSTEM", "SAVESLOT", 0,
         [](const CGlobalConfig& c) { return c.saveSlot; }},
        {"[SYSTEM]\r\nWINDOW=7\r\n", "SYSTEM", "WINDOW", 0,
         [](const CGlobalConfig& c) { return c.windowMode; }},
        {"[SYSTEM]\r\nEFFECTMODE=-1\r\n", "SYSTEM", "EFFECTMODE", 3,
         [](const CGlobalConfig& c) { return c.effectMode; }},
        {"[SYSTEM]\r\nSKIPSPEED=100000\r\n", "SYSTEM", "SKIPSPEED", 100,
         [](const CGlobalConfig& c) { return c.skipSpeed; }},
        {"[SYSTEM]\r\nGAMEDATAPAGE=-2\r\n", "SYSTEM", "GAMEDATAPAGE", 0,
         [](const CGlobalConfig& c) { return c.gameDataPage; }},
        {"[AUX]\r\nVOLUME=150\r\n", "AUX", "VOLUME", 100, [](const CGlobalConfig& c) { return c.auxVolume; }},
        {"[BGV]\r\nVOLUME=-5\r\n", "BGV", "VOLUME", 0, [](const CGlobalConfig& c) { return c.bgvVolume; }},
        {"[VOICE]\r\nCHARACTER[03]=101\r\n", "VOICE", "CHARACTER[03]", 100,
         [](const CGlobalConfig& c) { return c.GetCharacterVoiceVolume(3); }},
        {"[TEXT]\r\nWINDOWALPHA=255\r\n", "TEXT", "WINDOWALPHA", 100,
         [](const CGlobalConfig& c) { return c.windowAlpha; }},
        {"[TEXT]\r\nMESSAGESPEED=-40\r\n", "TEXT", "MESSAGESPEED", 0,
         [](const CGlobalConfig& c) { return c.messageSpeed; }},
        {"[TEXT]\r\nFONTTYPE=2\r\n", "TEXT", "FONTTYPE", 0,
         [](const CGlobalConfig& c) { return c.fontType; }},
        // Pad roles: two buttons in one mask, or one button for two roles, take all four back.
        {"[PAD]\r\nSHOTBUTTON=48\r\n", "PAD", "SHOTBUTTON", 16,
         [](const CGlobalConfig& c) { return c.shotButton; }},
        {"[PAD]\r\nSHOTBUTTON=256\r\nBOMBBUTTON=256\r\n", "PAD", "BOMBBUTTON", 32,
         [](const CGlobalConfig& c) { return c.bombButton; }},
        {"[PAD]\r\nSHOTBUTTON=256\r\nBOMBBUTTON=512\r\n", "PAD", "BOMBBUTTON", 512,
         [](const CGlobalConfig& c) { return c.bombButton; }},
    };
    // Pad cases: SHOTBUTTON=48 holds two bits (16|32), and two roles both set to 256 collide, so
    // all four roles return to their defaults; 256 with 512 are distinct and are kept.
    for (const Case& c : cases) {
        vgtest::TempDir dir;
        vgtest::WriteBytes(dir / "vestrigal.ini", c.lines);
        testing::internal::CaptureStderr();
        {
            CGlobalConfig config(EngineFolder(dir.path()), 800, 600, 32);
            EXPECT_EQ(c.read(config), c.used) << c.lines;
        }
        testing::internal::GetCapturedStderr();
        const std::string written = vgtest::ReadBytes(dir / "vestrigal.ini");
        // The key is searched after its own section header, so a matching line in another section
        // cannot satisfy the check.
        const size_t section = written.find(std::string("[") + c.section + "]");
        ASSERT_NE(section, std::string::npos) << c.lines;
        // The leading "\n" and trailing "\r" anchor the whole line, so, for example,
        // "SKIPSPEED=100" cannot match inside "SKIPSPEED=100000".
        EXPECT_NE(written.find(std::string("\n") + c.key + "=" + std::to_string(c.used) + "\r", section),
                  std::string::npos)
            << c.lines << written;
    }
}

// Headless platform with a given set of monitors, initialised for one test.
class ScreenModes : public testing::Test {
protected:
    // The options must be set before plat::Init. The monitor table is recorded after Init so it
    // describes these monitors, and the config is built last. windowMode is forced to 0 so each
    // test starts windowed.
    void StartWith(std::vector<plat::Rect> monitors) {
        plat::PlatformOptions o;
        o.headless = true;
        o.monitors = std::move(monitors);
        plat::test::SetOptions(o);
        ASSERT_EQ(plat::Init(), 0);
        RecordMonitorTable();
        config_ = std::make_unique<CGlobalConfig>(EngineFolder(dir_.path()), 800, 600, 32);
        config_->windowMode = 0;
    }
    // The config is released before the platform shuts down. The loops below call this between
    // cases so each StartWith begins again.
    void TearDown() override {
        config_.reset();
        plat::Shutdown();
    }
    static plat::Rect Window() { return plat::GetWindowRect(); }
    // Uses the screen state's width and height as the back buffer, placed at the origin.
    static plat::Rect Back() {
        int w = 0, h = 0, bpp = 0;
        plat::GetScreenState(&w, &h, &bpp);
        return plat::Rect{0, 0, w, h};
    }
    vgtest::TempDir dir_;
    std::unique_ptr<CGlobalConfig> config_;
};

bool SameRect(const plat::Rect& a, const plat::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Game size is 800x600. For 1024x768 the window is centred: (1024-800)/2 = 112 and (768-600)/2 =
// 84. For 1920x500 the scale is 500/600, the width 800*500/600 truncates to 666, and the left edge
// is (1920-666)/2 = 627. The offset monitor adds its own corner: -1280 + (1280-800)/2 = -1040.
TEST_F(ScreenModes, WindowModeGeometry) {
    struct Case {
        const char* name;
        plat::Rect monitor;
        plat::Rect window;
        float scale;
    } cases[] = {
        {"1024x768: centred, 1:1", {0, 0, 1024, 768}, {112, 84, 912, 684}, 1.0f},
        {"640x480: shrunk to the monitor", {0, 0, 640, 480}, {0, 0, 640, 480}, 0.8f},
        {"1920x500: the short side decides", {0, 0, 1920, 500}, {627, 0, 1293, 500}, 500.0f / 600.0f},
        {"monitor at an offset", {-1280, 100, 0, 1124}, {-1040, 312, -240, 912}, 1.0f},
    };
    for (const auto& c : cases) {
        StartWith({c.monitor});
        // Places the window somewhere else first, so the test shows that applying the mode moves
        // it.
        plat::PlaceWindow(c.monitor.left + 10, c.monitor.top + 10, 100, 100, false);
        // Both offsets are set to 9 so the test can show that window mode sets them back to 0.
        config_->letterboxY = 9;
        config_->presentY = 9;
        EXPECT_TRUE(config_->ApplyScreenMode()) << c.name;
        EXPECT_TRUE(SameRect(Window(), c.window)) << c.name << ": " << Window().left << "," << Window().top
                                                  << " " << Window().Width() << "x" << Window().Height();
        // The back buffer is sized to the window, not to the monitor.
        EXPECT_TRUE(SameRect(Back(), {0, 0, c.window.Width(), c.window.Height()})) << c.name;
        EXPECT_FLOAT_EQ(config_->presentScale, c.scale) << c.name;
        EXPECT_EQ(config_->letterboxY, 0);
        EXPECT_EQ(config_->presentY, 0);
        EXPECT_TRUE(plat::IsWindowed());
        // Shuts the platform down so the next case can start it with a different monitor.
        TearDown();
    }
}

// In each case the scale equals the monitor width over 800: 1920/800 = 2.4, 1280/800 = 1.6 and
// 640/800 = 0.8. The letterbox offset is negative in the first and third cases.
TEST_F(ScreenModes, MonitorWindowModeGeometry) {
    struct Case {
        const char* name;
        plat::Rect monitor;
        float scale;
        int letterboxY;
    } cases[] = {
        {"1920x1080", {0, 0, 1920, 1080}, 2.4f, -75},
        {"second monitor 1280x1024", {1920, 0, 3200, 1024}, 1.6f, 20},
        {"smaller than the game", {1920, 0, 2560, 400}, 0.8f, -40},
    };
    for (const auto& c : cases) {
        // The primary monitor is always present. The window is then placed on the case's monitor,
        // which is the one mode 2 has to cover.
        StartWith({{0, 0, 1920, 1080}, c.monitor});
        plat::PlaceWindow(c.monitor.left + 50, c.monitor.top + 50, 800, 600, false);
        EXPECT_TRUE(config_->SetScreenMode(2));
        EXPECT_EQ(config_->windowMode, 2) << c.name;
        EXPECT_TRUE(SameRect(Window(), c.monitor)) << c.name;
        EXPECT_TRUE(SameRect(Back(), {0, 0, c.monitor.Width(), c.monitor.Height()})) << c.name;
        EXPECT_FLOAT_EQ(config_->presentScale, c.scale) << c.name;
        EXPECT_EQ(config_->letterboxX, 0);
        EXPECT_EQ(config_->letterboxY, c.letterboxY) << c.name;
        EXPECT_EQ(config_->presentY, c.letterboxY) << c.name;
        // The present rectangle starts at the letterbox offset, and its width is 800 times the
        // scale, truncated.
        const plat::Rect dst = config_->PresentRect(800, 600);
        EXPECT_EQ(dst.top, c.letterboxY);
        EXPECT_EQ(dst.Width(), int(800 * c.scale)) << c.name;

        // Full screen keeps the scale and offsets of present, clears the letterbox.
        EXPECT_TRUE(config_->SetScreenMode(1));
        // Mode 1 leaves windowed mode, but the scale and the present offset stay as they were in
        // mode 2.
        EXPECT_FALSE(plat::IsWindowed());
        EXPECT_EQ(config_->letterboxY, 0);
        EXPECT_FLOAT_EQ(config_->presentScale, c.scale);
        EXPECT_EQ(config_->presentY, c.letterboxY);
        TearDown();
    }
}

TEST_F(ScreenModes, SameModeDoesNothingAndFailuresFallBackToWindow) {
    StartWith({{0, 0, 1920, 1080}});
    // Applies mode 0 once, so the next SetScreenMode(0) finds that the mode is already current.
    EXPECT_TRUE(config_->ApplyScreenMode());
    plat::PlaceWindow(3, 4, 100, 100, false);
    // Returns true without placing the window again, so the 100x100 window at (3, 4) stays where
    // it is.
    EXPECT_TRUE(config_->SetScreenMode(0));
    EXPECT_TRUE(SameRect(Window(), {3, 4, 103, 104})) << "the current mode is not applied again";

    // A colour depth the platform refuses: mode 2 fails, and so does mode 0's mode change.
    config_->screenBpp = 24;
    testing::internal::CaptureStderr();
    // Still returns true: the mode falls back to 0, and both failure messages are logged.
    EXPECT_TRUE(config_->SetScreenMode(2));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(config_->windowMode, 0);
    EXPECT_NE(
        err.find(plat::SjisToUtf8("メインディスプレイより大きいサイズでフルスクリーンにする事はできません")),
        std::string::npos)
        << err;
    EXPECT_NE(err.find(plat::SjisToUtf8("画面モードの変更に失敗しました")), std::string::npos) << err;
    // Even after the mode change fails, the window is centred on the 1920x1080 monitor:
    // (1920-800)/2 = 560 and (1080-600)/2 = 240.
    EXPECT_TRUE(SameRect(Window(), {560, 240, 1360, 840})) << "mode 0 still places the window";

    // Other values do nothing and report success.
    config_->windowMode = 7;
    // An unknown mode value changes nothing and still reports success.
    EXPECT_TRUE(config_->ApplyScreenMode());
}

TEST_F(ScreenModes, StaleMonitorTableIsReadAgain) {
    StartWith({{0, 0, 1024, 768}});
    // As recorded before the platform started: not the monitors the window is on.
    g_MonitorTable.count = 1;
    g_MonitorTable.rects[0] = plat::Rect{0, 0, 640, 480};
    EXPECT_TRUE(config_->ApplyScreenMode());
    EXPECT_TRUE(SameRect(Window(), {112, 84, 912, 684}));
    EXPECT_EQ(config_->presentScale, 1.0f);
}

// The pad-role setters: a mask given to a role is taken from the first other role (in the
// setter's own order) that had it, which gets the role's old mask; the cases from the defaults
// (shot 16, bomb 32, rapid shot 64, skip 128), then random sequences keep the four a permutation.
TEST(GlobalConfig, PadRoleSettersExchangeMasksAndKeepThemDistinct) {
    vgtest::TempDir dir;
    CGlobalConfig config(EngineFolder(dir.path()), 800, 600, 32);
    using Setter = void (CGlobalConfig::*)(int32_t);
    struct Case {
        Setter set;
        int32_t mask;
        std::array<int32_t, 4> after;  // shot, bomb, rapid shot, skip
    };
    const Setter shot = &CGlobalConfig::SetShotButton, bomb = &CGlobalConfig::SetBombButton,
                 rapid = &CGlobalConfig::SetRapidShotButton, skip = &CGlobalConfig::SetSkipButton;
    // Worked example: setting bomb to 16 takes 16 from shot, and shot gets bomb's old 32, giving
    // {32, 16, 64, 128}. Setting a role to the mask it already holds, as in skip 128, changes
    // nothing.
    const Case cases[] = {
        {bomb, 16, {32, 16, 64, 128}},   {skip, 128, {16, 32, 64, 128}}, {rapid, 32, {16, 64, 32, 128}},
        {shot, 128, {128, 32, 64, 16}},  {skip, 16, {128, 32, 64, 16}},  {shot, 64, {64, 32, 16, 128}},
        {bomb, 128, {16, 128, 64, 32}},  {rapid, 128, {16, 32, 128, 64}}, {skip, 32, {16, 128, 64, 32}},
    };
    // Every case starts from the default masks, so the cases do not depend on each other.
    for (const Case& c : cases) {
        config.shotButton = 16;
        config.bombButton = 32;
        config.rapidShotButton = 64;
        config.skipButton = 128;
        (config.*c.set)(c.mask);
        EXPECT_EQ((std::array<int32_t, 4>{config.shotButton, config.bombButton, config.rapidShotButton,
                                          config.skipButton}),
                  c.after)
            << c.mask;
    }
    const Setter setters[] = {shot, bomb, rapid, skip};
    // A fixed seed makes the 2000 steps the same on every run. The state carries over from step to
    // step, so the swaps build on each other.
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // Linear congruential step. In the next line, (seed >> 16) % 4 picks the setter and 16 <<
        // ((seed >> 20) % 4) picks one of 16, 32, 64 or 128.
        seed = seed * 1103515245u + 12345u;
        (config.*setters[(seed >> 16) % 4])(16 << ((seed >> 20) % 4));
        std::array<int32_t, 4> now{config.shotButton, config.bombButton, config.rapidShotButton, config.skipButton};
        // Sorting ignores which role holds which mask; only the set must remain exactly the four
        // distinct defaults.
        std::sort(now.begin(), now.end());
        // ASSERT stops at the first bad step, which names the step index.
        ASSERT_EQ(now, (std::array<int32_t, 4>{16, 32, 64, 128})) << "step " << i;
    }
}

}  // namespace
