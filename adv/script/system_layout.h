// The system layout as plain values: what the engine's loader reads from the layout file before
// it fills its own tables and hands the screens their part through the screen seams. Reading is
// separate from applying, so a layout can be checked without any screen.
//
// Texts that may hold Japanese are Shift-JIS, cut at a character boundary to the field they end
// up in (255 bytes, 1023 for replacement pairs); colours are the kit's 0x00RRGGBB.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CLayoutDocument;

// The name plate of the message window (`name`'s first child element).
struct AdvNamePlateLayout {
    int32_t x = 0, y = 0;        // the plate picture, relative to the window
    std::string defaultPlate;    // drawn under the name text ("" for none)
    int32_t textX = 0, textY = 0;  // the name text, relative to the plate
    int32_t fontSize = 0;        // 1 .. 255; 0 leaves the window's size
    uint32_t color = 0;          // the name text's colour
};

// The page text font of the message window (`messagewindow`/`font`).
struct AdvTextFontLayout {
    int32_t x = 0, y = 0;     // the text's place in the window
    int32_t lineBytes = 0;    // bytes per line of the plain typewriter (`width`)
    int32_t size = 0;         // 1 .. 255 reaches the renderer; other values leave its size
    int32_t weight = 0;       // thickness
    bool hasEdge = false, hasShadow = false;
    uint32_t edgeColor = 0, shadowColor = 0;
};

// One button picture set of the layout; `present` is false when its element is absent.
struct AdvLayoutButton {
    bool present = false;
    int32_t x = 0, y = 0;
    std::string normal, over, on;
};

// The backlog window (`backlogwindow`, its `font` and its close button).
struct AdvBacklogLayout {
    int32_t x = 0, y = 0, alpha = 100;  // alpha of the base picture in percent
    bool hasFont = false;
    int32_t textX = 0, textY = 0, width = 0, height = 0, size = 0;
    uint32_t color = 0;
    bool hasEdge = false, hasShadow = false;
    uint32_t edgeColor = 0, shadowColor = 0;
    AdvLayoutButton close;  // `button`/`close`: x, y relative to the window, normal, over
};

// The message window's button row, in this order.
enum AdvRowButton : int {
    kRowQuickSave = 0,
    kRowQuickLoad,
    kRowSkip,
    kRowAutoMode,
    kRowBacklog,
    kRowSystemMenu,
    kRowSoundVolume,
    kRowAlphaVolume,
    kRowColor,
    kRowCalendar,
    kRowButtonCount
};

struct AdvSpeakerLayout {
    std::string name;
    std::string plateFile;  // "empty" when the layout gives none
    uint32_t color = 0;
};

struct AdvReplacePair {
    std::string target, replacement;
};

struct AdvVoiceCharacter {
    std::string keyword;  // lower-cased
    float volume = 0.0f;  // percent
};

struct AdvMedalLayout {
    bool defined = false;
    std::string file, title, on, off, data;
};

// The choice layout (`select`).
struct AdvChoiceLayout {
    std::string baseFile;
    int32_t baseX = 0, baseY = 0, topX = 0, topY = 0, stepX = 0, stepY = 0;
    int32_t textX = 0, textY = 0, textSize = 0;
    uint32_t textColor = 0;
    std::string barFile, barOver;
};

// The gauge base (`dvs`/`base`).
struct AdvGaugeBase {
    std::string file, effect;
    int32_t x = 0, y = 0;
};

// The shooting game's pause menu: its panel picture and place and the resume, retry and quit
// buttons (`dialog/pause` with `resume`, `retry`, `quit`); `present` false when not given.
struct AdvPauseMenuLayout {
    bool present = false;
    std::string file;
    int32_t x = 0, y = 0;
    std::array<AdvLayoutButton, 3> buttons;
};

struct SystemLayout {
    static constexpr size_t kTextLimit = 255;
    static constexpr size_t kReplaceLimit = 1023;
    static constexpr int kGaijiSlots = 20;
    static constexpr int kMaxSpeakers = 128;
    static constexpr int kVoiceCharacters = 20;
    static constexpr int kMedals = 100;

    // `script`: the first `scenario` and every element after it; empty when there is none.
    std::vector<std::string> scenarioFiles;
    uint8_t closeWindowOnCg = 1, closeWindowOnBg = 1;
    std::vector<AdvReplacePair> replacePairs;
    std::array<std::string, kGaijiSlots> gaijiFiles;
    // Slot numbers outside 0 .. 19 met in `gaiji` (refused).
    std::vector<int32_t> refusedGaiji;

    bool hasNameList = false;  // `name` with a `plate`
    std::vector<AdvSpeakerLayout> speakers;  // at most 128
    bool speakersOverflow = false;           // the list held more
    bool hasNamePlate = false;               // `name` has a first child element
    AdvNamePlateLayout namePlate;
    std::string nameMark;

    bool hasTextFont = false;
    AdvTextFontLayout textFont;
    uint32_t defaultNameColor = 0xFFFFFF;  // the page colour of speakers without an entry

    bool hasPrompt = false;
    std::string promptFile;
    int32_t promptX = 0, promptY = 0;

    std::array<AdvLayoutButton, kRowButtonCount> rowButtons;
    bool hasRowSounds = false;
    std::string rowClick, rowOver, rowCancel;

    bool hasBacklog = false;
    std::string backlogFile;
    AdvBacklogLayout backlog;
    bool hasBacklogSlider = false;
    int32_t sliderX = 0, sliderY = 0, sliderWidth = 0, sliderHeight = 0;
    bool hasVoiceSwitch = false;
    std::string voiceSwitchOver, voiceSwitchNormal;
    bool hasBacklogSounds = false;
    std::string backlogOpen, backlogClose;

    bool hasSystemMenu = false;
    std::string systemMenuFile;
    int32_t systemMenuX = 0, systemMenuY = 0;
    std::array<AdvLayoutButton, 6> systemMenuButtons;  // close, title, save, load, config, exit
    AdvPauseMenuLayout pauseMenu;

    // Sound files in the engine's order: system over, click, cancel; button over, click, cancel;
    // choice open, close, over, click, cancel; dialog open, close, click, over, cancel.
    std::array<std::string, 16> sounds;
    AdvChoiceLayout choice;
    std::array<AdvVoiceCharacter, kVoiceCharacters> voiceCharacters;
    std::array<AdvMedalLayout, kMedals> medals;
    // The medal popup's caption size (`medalholder`'s `captionsize`); 0 when not given.
    int32_t medalCaptionSize = 0;
    AdvGaugeBase gauge;
};

// The pause menu of the layout the game runs with (set when the layout is applied).
extern AdvPauseMenuLayout g_PauseMenuLayout;

// Reads every table of the layout. Nothing is shown: what is missing is left in the flags.
SystemLayout ReadSystemLayout(const CLayoutDocument& layout);

// A UTF-8 text converted to Shift-JIS and cut to at most `limit` bytes, never inside a
// double-byte character.
std::string ConvertUtf8ToAnsi(const char* utf8, size_t limit);
