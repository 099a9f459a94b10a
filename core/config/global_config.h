// The user settings: volumes, text and skip speeds, the screen mode, pad buttons, network
// switches and the installation's UUID, kept in "vestrigal.ini" in the user folder (loaded when
// the object is built, written when it is destroyed); and the three screen modes with the
// letterbox and present offsets that drawing, present and mouse mapping use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/config/ini.h"
#include "platform/types.h"

constexpr int kCharacterVoiceCount = 20;
constexpr int kMonitorTableSize = 15;

// The monitors (left, top, right, bottom) in the system's order, recorded when the settings
// object is built.
struct MonitorTable {
    std::array<plat::Rect, kMonitorTableSize> rects{};
    int count = 0;
};
extern MonitorTable g_MonitorTable;
// Fills g_MonitorTable from the platform.
void RecordMonitorTable();

class CGlobalConfig {
public:
    // Defaults, then "vestrigal.ini" of g_UserFolder. The game's screen size is taken from
    // the graphics mode that start-up set when the first screen mode is applied.
    CGlobalConfig();
    // The same with an explicit user folder (with its trailing '\') and screen definition.
    CGlobalConfig(const std::string& userFolder, int width, int height, int bpp);
    // Writes every setting back and saves the file (also when it did not exist).
    virtual ~CGlobalConfig();
    CGlobalConfig(const CGlobalConfig&) = delete;
    CGlobalConfig& operator=(const CGlobalConfig&) = delete;

    // One routine for both directions, keys in file order. Loading leaves a field unchanged
    // when its key is missing.
    void Serialize(bool saving);
    // Serialize(true) and CIniFile::Save; false when the file could not be written.
    bool Save();

    int32_t GetMasterVolume() const { return auxMute ? 0 : auxVolume; }
    // The volume of "CHARACTER[%02d]"; an index outside 0..19 reads the default 100.
    int32_t GetCharacterVoiceVolume(int index) const;
    int32_t GetSystemSeVolume() const { return systemSeVolume; }
    int32_t GetVoiceVolume() const { return voiceVolume; }
    int32_t GetBgvVolume() const { return bgvVolume; }
    std::string GetUuid() const { return std::string(uuid); }

    // Give a pad button mask to a role (shot, bomb, rapid shot, skip). The first other role that
    // holds the mask takes the role's old mask in exchange, so four distinct masks stay distinct.
    void SetShotButton(int32_t mask);
    void SetBombButton(int32_t mask);
    void SetRapidShotButton(int32_t mask);
    void SetSkipButton(int32_t mask);

    // Applies windowMode: 0 a window, 1 full screen, 2 a borderless window covering the
    // monitor. False when mode 1 or 2 could not be set.
    bool ApplyScreenMode();
    // Stores and applies a new mode (nothing when it is the current one); a mode 1 or 2 that
    // fails falls back to 0. Always true.
    bool SetScreenMode(int mode);
    // Applies the mode the settings hold, as read from the file at start: a mode 1 or 2 that
    // fails falls back to 0, which is what the file then keeps.
    void ApplySavedScreenMode();
    // Where the main surface of w x h pixels is presented, in back-buffer pixels.
    plat::Rect PresentRect(int w, int h) const;

    const CIniFile& ini() const { return ini_; }

    // The ranges settings read from the file are held to: the save slots a selector shows, the
    // shooting game's slots, the pages of the slot and scene lists.
    static constexpr int32_t kSaveSlots = 100;
    static constexpr int32_t kShootingSaveSlots = 20;
    static constexpr int32_t kSettingPages = 100;
    // Defaults that a setting out of its range goes back to.
    static constexpr int32_t kDefaultWindowMode = 0;
    static constexpr int32_t kDefaultSaveSlot = 0;
    static constexpr int32_t kDefaultEffectMode = 3;
    static constexpr int32_t kDefaultAutoSaveNo = 48;
    static constexpr int32_t kDefaultFontType = 0;
    static constexpr int32_t kDefaultShotButton = 16;
    static constexpr int32_t kDefaultBombButton = 32;
    static constexpr int32_t kDefaultRapidShotButton = 64;
    static constexpr int32_t kDefaultSkipButton = 128;

    // ---- settings, in file order ----
    int32_t auxVolume = 100;
    uint8_t auxMute = 0;
    int32_t bgmVolume = 100;
    uint8_t bgmAutoFade = 1;
    int32_t seVolume = 100;
    int32_t hseVolume = 100;
    int32_t voiceVolume = 100;
    int32_t systemSeVolume = 100;
    int32_t bgvVolume = 100;
    int32_t voiceDigit = 10;
    uint8_t voiceKeep = 0;
    std::array<int32_t, kCharacterVoiceCount> characterVoiceVolume;
    int32_t windowMode = kDefaultWindowMode;
    int32_t vsyncWait = 1;
    int32_t accelerator = 1;
    int32_t useVram = 1;
    int32_t saveSlot = kDefaultSaveSlot;
    int32_t aero = 1;
    uint8_t network = 1;
    uint8_t upload = 1;
    char uuid[256] = {};
    int32_t effectMode = kDefaultEffectMode;
    int32_t user01 = 0;
    int32_t gameDataPage = 0;
    int32_t sceneReplayPage = 0;
    uint8_t autoSave = 1;
    int32_t autoSaveNo = kDefaultAutoSaveNo;
    uint8_t dialogCheck = 1;
    int32_t skipSpeed = 50;
    int32_t windowAlpha = 100;
    uint8_t storySkip = 0;
    uint8_t dramaticMode = 0;
    uint8_t autoMode = 0;
    int32_t autoSpeed = 50;
    int32_t messageSpeed = 60;
    uint8_t skipMode = 0;
    int32_t fontType = kDefaultFontType;
    uint8_t padEnable = 1;
    int32_t shotButton = kDefaultShotButton;
    int32_t bombButton = kDefaultBombButton;
    int32_t rapidShotButton = kDefaultRapidShotButton;
    int32_t skipButton = kDefaultSkipButton;

    // ---- run-time state, never written ----
    uint8_t viewAll = 0;
    int32_t letterboxX = 0;
    int32_t letterboxY = 0;
    int32_t presentX = 0;
    int32_t presentY = 0;
    float presentScale = 1.0f;

    // The game definition's screen.
    int32_t screenWidth = 800;
    int32_t screenHeight = 600;
    int32_t screenBpp = 32;
    bool screenDefinitionKnown = false;

private:
    void Init(const std::string& userFolder);
    // Takes the settings just read from the file into their ranges (a level to its nearer end, a
    // choice back to its default; pad roles that are not four different single buttons all back
    // to theirs), logging each one changed.
    void HoldToRanges();
    bool ApplyWindowMode();
    bool ApplyFullScreenMode();
    bool ApplyMonitorWindowMode();

    CIniFile ini_;
};

// The settings of the run (set by start-up).
extern CGlobalConfig* g_GlobalConfig;

// A new random (version 4) UUID in lower-case 8-4-4-4-12 form.
std::string NewUuid();
