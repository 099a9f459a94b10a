/*
 * Holds the user settings in fields and moves them to and from "vestrigal.ini" through a CIniFile.
 * Init sets the defaults the member initialisers cannot (character volumes, a fresh UUID) before
 * reading, so keys missing from the file keep them. Only after a successful load are the values
 * read in with Serialize(false) and then brought into range by HoldToRanges. The destructor calls
 * Save, which runs Serialize(true) and writes the whole store back. The pad role setters swap
 * masks so that the four roles stay distinct.
 */
#include "core/config/global_config.h"

#include <initializer_list>
#include <utility>

#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_generators.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cstdio>
#include <cstring>

#include "core/base/messages.h"
#include "core/file/kept_file.h"
#include "platform/files/files.h"

// Null until start-up creates the settings object.
CGlobalConfig* g_GlobalConfig = nullptr;

std::string NewUuid() {
    // A new random generator is built for each call.
    boost::uuids::random_generator gen;
    return boost::uuids::to_string(gen());
}

// The screen definition is given here, so ApplyScreenMode does not read it from the graphics mode.
CGlobalConfig::CGlobalConfig(const std::string& userFolder, int width, int height, int bpp)
    : screenWidth(width), screenHeight(height), screenBpp(bpp), screenDefinitionKnown(true) {
    Init(userFolder);
}

void CGlobalConfig::Init(const std::string& userFolder) {
    // The std::array member has no initialiser, so it is filled before the file can override it.
    characterVoiceVolume.fill(100);
    // This UUID is kept only when the file has no SYSTEM/UUID; in that case Save writes it out.
    const std::string id = NewUuid();
    // Cut to 255 characters and zero-terminated.
    std::snprintf(uuid, sizeof uuid, "%s", id.c_str());
    // The name is appended directly, so userFolder must end with its separator.
    const std::string path = userFolder + "vestrigal.ini";
    // Load remembers the path even when it fails, so the final Save still writes there.
    const bool loaded = ini_.Load(path);
    if (loaded) {
        Serialize(false);
        HoldToRanges();
    }
    // A settings file that is there but gives nothing (too large, unreadable, no line ends we
    // read) leaves every setting at its default: the player is told.
    const int64_t size = plat::FileSize(path);
    // Only a file with a positive size is reported: an empty file gives no message.
    if (size > 0 && (!loaded || ini_.sections().empty())) {
        std::fprintf(stderr, "[settings] could not be read, defaults used: %s\n",
                     ShownPathUtf8(path).c_str());
        // The file is kept beside itself before the defaults are written over it at the end.
        const std::string kept = KeepUnreadableFile(path);
        // When keeping the file failed, kept is empty and the message has no second line.
        const std::string keptLine =
            kept.empty() ? std::string()
                         : "\n読み込めなかったファイルは次の場所に残してあります。\n" + ShownPath(kept);
        ShowInformationOnce("read " + path,
                            "設定ファイルを読み込めなかったため、設定を初期化しました。\n%s%s",
                            ShownPath(path).c_str(), keptLine.c_str());
    }
    RecordMonitorTable();
}

CGlobalConfig::~CGlobalConfig() {
    // The result is ignored here; Save itself has already reported a failure.
    Save();
}

bool CGlobalConfig::Save() {
    Serialize(true);
    if (ini_.Save()) return true;
    std::fprintf(stderr, "[settings] could not be written: %s\n", ShownPathUtf8(ini_.fileName()).c_str());
    ShowInformationOnce("write " + ini_.fileName(), "設定ファイルを書き込めませんでした。\n%s",
                        ShownPath(ini_.fileName()).c_str());
    return false;
}

// The two lambdas choose the direction, so one list of keys serves both loading and saving. When
// saving, a section that the store lacks is appended in the order it first appears in this list.
void CGlobalConfig::Serialize(bool saving) {
    auto i32 = [&](const char* section, const char* key, int32_t& v) {
        if (saving)
            ini_.SetInt(section, key, v);
        else
            ini_.GetInt(section, key, v);
    };
    // Flags are stored as uint8_t: SetBool writes "1" only for 1, and GetBool reads anything other
    // than "0" as 1.
    auto b8 = [&](const char* section, const char* key, uint8_t& v) {
        if (saving)
            ini_.SetBool(section, key, v);
        else
            ini_.GetBool(section, key, v);
    };
    i32("AUX", "VOLUME", auxVolume);
    b8("AUX", "MUTE", auxMute);
    i32("BGM", "VOLUME", bgmVolume);
    b8("BGM", "AUTOFADE", bgmAutoFade);
    i32("SE", "VOLUME", seVolume);
    i32("HSE", "VOLUME", hseVolume);
    i32("VOICE", "VOLUME", voiceVolume);
    i32("SYSTEMSE", "VOLUME", systemSeVolume);
    i32("BGV", "VOLUME", bgvVolume);
    i32("VOICE", "DIGIT", voiceDigit);
    b8("VOICE", "KEEP", voiceKeep);
    for (int i = 0; i < kCharacterVoiceCount; ++i) {
        char key[24];  // room for any int: no truncation for the compiler to warn of
        // These are the keys CHARACTER[00] to CHARACTER[19].
        std::snprintf(key, sizeof key, "CHARACTER[%02d]", i);
        i32("VOICE", key, characterVoiceVolume[size_t(i)]);
    }
    i32("SYSTEM", "WINDOW", windowMode);
    i32("SYSTEM", "VSYNCWAIT", vsyncWait);
    i32("SYSTEM", "ACCELERATOR", accelerator);
    i32("SYSTEM", "USEVRAM", useVram);
    i32("SYSTEM", "SAVESLOT", saveSlot);
    i32("SYSTEM", "AERO", aero);
    b8("SYSTEM", "NETWORK", network);
    b8("SYSTEM", "UPLOAD", upload);
    // The UUID sits under SYSTEM/UUID; reading cuts it to fit the 256-byte buffer.
    if (saving)
        ini_.SetUuid(uuid);
    else
        ini_.GetUuid(uuid, sizeof uuid);
    i32("SYSTEM", "EFFECTMODE", effectMode);
    i32("SYSTEM", "USER01", user01);
    i32("SYSTEM", "GAMEDATAPAGE", gameDataPage);
    i32("SYSTEM", "SCENEREPLAYPAGE", sceneReplayPage);
    b8("SYSTEM", "AUTOSAVE", autoSave);
    i32("SYSTEM", "AUTOSAVENO", autoSaveNo);
    b8("SYSTEM", "DIALOGCHECK", dialogCheck);
    i32("SYSTEM", "SKIPSPEED", skipSpeed);
    i32("TEXT", "WINDOWALPHA", windowAlpha);
    b8("TEXT", "STORYSKIP", storySkip);
    b8("TEXT", "DRAMATICMODE", dramaticMode);
    b8("TEXT", "AUTOMODE", autoMode);
    i32("TEXT", "AUTOSPEED", autoSpeed);
    i32("TEXT", "MESSAGESPEED", messageSpeed);
    b8("TEXT", "SKIPMODE", skipMode);
    i32("TEXT", "FONTTYPE", fontType);
    b8("PAD", "ENABLE", padEnable);
    i32("PAD", "SHOTBUTTON", shotButton);
    i32("PAD", "BOMBBUTTON", bombButton);
    i32("PAD", "RAPIDSHOTBUTTON", rapidShotButton);
    i32("PAD", "SKIPBUTTON", skipButton);
}

namespace {

// A setting read from the file outside its range: a level (volume, speed, opacity) is taken to
// the nearer end, a choice (a mode, a slot, a font) goes back to its default. Each is logged.
void HoldLevel(const char* key, int32_t& v, int32_t low, int32_t high) {
    // For example, a volume of 150 becomes 100 and -5 becomes 0.
    if (v >= low && v <= high) return;
    const int32_t held = v < low ? low : high;
    std::fprintf(stderr, "[settings] %s=%d is outside %d..%d: %d used\n", key, v, low, high, held);
    v = held;
}

// For example, EFFECTMODE=7 becomes 3, the default, not the nearer end.
void HoldChoice(const char* key, int32_t& v, int32_t low, int32_t high, int32_t fallback) {
    if (v >= low && v <= high) return;
    std::fprintf(stderr, "[settings] %s=%d is outside %d..%d: %d used\n", key, v, low, high, fallback);
    v = fallback;
}

bool OneButton(int32_t mask) {
    // mask & (mask - 1) clears the lowest set bit, so the result is 0 only when one bit is set.
    // For example, 16 gives 16 & 15 = 0 (true), and 48 gives 48 & 47 = 32 (false). 0 and negative
    // values are refused by the first test.
    return mask > 0 && (uint32_t(mask) & (uint32_t(mask) - 1)) == 0;
}

}  // namespace

void CGlobalConfig::HoldToRanges() {
    // Every volume and speed here is a level from 0 to 100.
    for (auto [key, v] : {std::pair<const char*, int32_t*>{"AUX VOLUME", &auxVolume},
                          {"BGM VOLUME", &bgmVolume},
                          {"SE VOLUME", &seVolume},
                          {"HSE VOLUME", &hseVolume},
                          {"VOICE VOLUME", &voiceVolume},
                          {"SYSTEMSE VOLUME", &systemSeVolume},
                          {"BGV VOLUME", &bgvVolume},
                          {"SYSTEM SKIPSPEED", &skipSpeed},
                          {"TEXT WINDOWALPHA", &windowAlpha},
                          {"TEXT AUTOSPEED", &autoSpeed},
                          {"TEXT MESSAGESPEED", &messageSpeed}})
        HoldLevel(key, *v, 0, 100);
    // Every character volume is logged under the same key, without its index.
    for (int32_t& v : characterVoiceVolume) HoldLevel("VOICE CHARACTER", v, 0, 100);
    // The page indices are 0 to 99.
    HoldLevel("SYSTEM GAMEDATAPAGE", gameDataPage, 0, kSettingPages - 1);
    HoldLevel("SYSTEM SCENEREPLAYPAGE", sceneReplayPage, 0, kSettingPages - 1);
    HoldChoice("SYSTEM WINDOW", windowMode, 0, 2, kDefaultWindowMode);
    HoldChoice("SYSTEM SAVESLOT", saveSlot, 0, kShootingSaveSlots - 1, kDefaultSaveSlot);
    HoldChoice("SYSTEM AUTOSAVENO", autoSaveNo, 0, kSaveSlots - 1, kDefaultAutoSaveNo);
    HoldChoice("SYSTEM EFFECTMODE", effectMode, 0, 3, kDefaultEffectMode);
    HoldChoice("TEXT FONTTYPE", fontType, 0, 1, kDefaultFontType);
    // The four pad roles hold one button each, four different ones; otherwise all four go back.
    const int32_t roles[] = {shotButton, bombButton, rapidShotButton, skipButton};
    bool sound = true;
    for (size_t i = 0; i < 4; ++i) {
        // j < i compares each pair once; a single failure keeps sound false.
        sound = sound && OneButton(roles[i]);
        for (size_t j = 0; j < i; ++j) sound = sound && roles[i] != roles[j];
    }
    // All four are reset together, because the defaults 16, 32, 64 and 128 are four distinct
    // single bits.
    if (!sound) {
        std::fprintf(stderr,
                     "[settings] PAD buttons %d, %d, %d, %d are not four single buttons: defaults used\n",
                     roles[0], roles[1], roles[2], roles[3]);
        shotButton = kDefaultShotButton;
        bombButton = kDefaultBombButton;
        rapidShotButton = kDefaultRapidShotButton;
        skipButton = kDefaultSkipButton;
    }
}

namespace {
// This is a swap. With shot 16 and bomb 32, SetShotButton(32) gives bomb 16 and shot 32. A mask
// that no other role holds, such as the role's own value, changes only the role itself. Only the
// first matching role in the list is changed.
void GiveRole(int32_t& role, std::initializer_list<int32_t*> others, int32_t mask) {
    for (int32_t* other : others) {
        if (*other != mask) continue;
        *other = role;
        break;
    }
    // role is assigned after the loop, because the loop hands the old value to the other role.
    role = mask;
}
}  // namespace

void CGlobalConfig::SetShotButton(int32_t mask) {
    GiveRole(shotButton, {&bombButton, &rapidShotButton, &skipButton}, mask);
}

void CGlobalConfig::SetBombButton(int32_t mask) {
    GiveRole(bombButton, {&shotButton, &rapidShotButton, &skipButton}, mask);
}

void CGlobalConfig::SetRapidShotButton(int32_t mask) {
    // The order of the others matters only when two of them hold the same mask.
    GiveRole(rapidShotButton, {&bombButton, &shotButton, &skipButton}, mask);
}

void CGlobalConfig::SetSkipButton(int32_t mask) {
    GiveRole(skipButton, {&shotButton, &rapidShotButton, &bombButton}, mask);
}

int32_t CGlobalConfig::GetCharacterVoiceVolume(int index) const {
    // An index outside 0..19 reads the default of 100.
    if (index < 0 || index >= kCharacterVoiceCount) return 100;
    return characterVoiceVolume[size_t(index)];
}

plat::Rect CGlobalConfig::PresentRect(int w, int h) const {
    // The scaled size is truncated: w = 800 at a scale of 1.5 gives right = presentX + 1200.
    return plat::Rect{presentX, presentY, presentX + int(float(w) * presentScale),
                      presentY + int(float(h) * presentScale)};
}
