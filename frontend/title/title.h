// The shooting game's title screen, the hub of the front-end: the title picture (or the title
// movie after the opening) with its blinking start prompt, then three menus of picture buttons:
// main (normal mode, EX mode, extra, bonus, exit), extra (stage select, ranking, medal holder,
// option) and bonus (tutorial, picture gallery, scene gallery, gohan). Every entry fades to black,
// opens its screen and deletes the title; left alone for a minute the title fades out and plays an
// attract movie, after which the title comes back. Two hidden input sequences are watched in every
// state. Every front-end screen comes back by creating a new title (StageSeams::createTitle).
//
// The screens the menus open are reached through TitleDestinations: each screen's own file fills
// its entry from a static installer object (and names a symbol of that file in
// frontend/CMakeLists.txt so the linker keeps it). A decision for an entry that is still empty
// changes nothing on screen: the same menu is offered again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"

class CSpriteButtonCtrl;

namespace tolvimar {

struct TitleDestinations {
    // Normal or EX mode (the run's EX flag is already set): the save-slot ring.
    void (*saveSlots)() = nullptr;
    // Extra menu.
    void (*stageSelect)() = nullptr;
    void (*ranking)() = nullptr;
    void (*medalHolder)() = nullptr;
    void (*option)() = nullptr;
    // Bonus menu.
    void (*tutorial)() = nullptr;
    void (*pictureGallery)() = nullptr;
    void (*sceneGallery)() = nullptr;
    void (*gohan)() = nullptr;
};

extern TitleDestinations g_TitleDestinations;

class CTitle : public Task {
public:
    static constexpr int32_t kTaskKind = 3;
    static constexpr float kTaskPriority = 500.0f;
    static constexpr int32_t kMenuInputFrames = 30;  // the first 29 updates ignore the menus
    static constexpr int32_t kAttractFrames = 3600;
    static constexpr float kFadeInSpeed = 0.02f;
    static constexpr float kFadeOutSpeed = 0.01f;
    static constexpr int32_t kSequenceSteps = 12;
    static constexpr const char* kSpriteFile = "system\\Title\\title2.ssf";
    static constexpr const char* kPictureFile = "system\\Title\\titleex.png";
    static constexpr const char* kMovieFile = "movie\\titleex.ogv";
    static constexpr const char* kStartSoundFile = "sound\\coin.wav";
    // The front-end's menu music (the save-slot ring's, from the same loop point): the title after
    // the opening plays it when the game has no title movie, whose soundtrack is the title's sound.
    static constexpr const char* kMusicFile = "bgm\\menu1.ogg";
    static constexpr int64_t kMusicLoop = 77062;
    static constexpr const char* kButtonFolder = "system\\Title\\button\\";

    enum State : int32_t {
        kPrompt = 0,
        kBuildMain = 1,
        kMainMenu = 2,
        kBuildExtra = 3,
        kExtraMenu = 4,
        kLeaveExtra = 5,
        kBuildBonus = 6,
        kBonusMenu = 7,
        kLeaveBonus = 8,
        kLeaveMain = 9,
        kAttract = 10,
    };
    enum Menu : int { kMain = 0, kExtra = 1, kBonus = 2 };
    struct MenuButton {
        const char* normal;
        const char* over;
    };
    static constexpr int kMainButtons = 5, kExtraButtons = 4, kBonusButtons = 4;
    static const MenuButton kMainMenuButtons[kMainButtons];
    static const MenuButton kExtraMenuButtons[kExtraButtons];
    static const MenuButton kBonusMenuButtons[kBonusButtons];
    // The attract movies: the two openings and the nine stage movies.
    static constexpr const char* kOpeningMovie = "movie\\opening.ogv";
    static constexpr const char* kHardcoreMovie = "movie\\opening_hardcore.ogv";
    static const char* const kStageMovies[9];
    // The two hidden sequences, in input classes (8 up, 2 down, 4 left, 6 right, 10 decide,
    // 11 cancel), each ended by a 0 step.
    static const int32_t kFirstSequence[kSequenceSteps + 1];
    static const int32_t kSecondSequence[kSequenceSteps + 1];

    // keepMusic: the music playing fades out (a screen of the front-end came back); otherwise it
    // stops at once and the title movie plays (after the opening), or without one the menu music.
    // The run is reset every time.
    explicit CTitle(bool keepMusic);
    ~CTitle() override;
    void Update() override;
    void Draw() override;

    // The input class of this frame for the hidden sequences (0: none).
    static int32_t InputClass(uint32_t word, uint32_t previous);
    // The attract movie a cycle position chooses (stage movies by the run's furthest stage).
    static std::string AttractMovie(int32_t cycle);
    // The next attract movie the game has, from g_AttractCycle on (the cycle moves past each one
    // tried); a missing one is passed over and logged once per run. Empty when none of the four
    // turns finds a movie.
    static std::string NextAttractMovie();

    // The menu control now open (null when none is).
    CSpriteButtonCtrl* Control() const;

    int32_t frame = 0;
    int32_t menuX = 50, menuY = 250;
    CSprite sprite;
    CSurface picture;
    CSurface movie;
    TaskHandle menus[3];
    CSE startSound;
    int32_t state = kPrompt;
    int32_t chosen = -1;
    int32_t sequenceProgress = 0;

private:
    void StepSequences();
    void BuildMenu(Menu which, int32_t next);
    // The decided entry of an open menu (-1 while none is), with the click burst over it.
    int32_t TakeDecision(Menu which);
    void FadeOut(int32_t next);
    // Opens the screen of a destination and deletes the title; false (title kept) when empty.
    bool Leave(void (*destination)());
};

// The process-wide attract cycle (0..3): which movie the next idle minute plays.
extern int32_t g_AttractCycle;

// Runs one adventure sequence (the Lua function "tutorial" or "gohan") and comes back to the title.
class CTutorial : public Task {
public:
    static constexpr int32_t kTaskKind = 3;
    static constexpr float kTaskPriority = 500.0f;
    CTutorial();
    void Update() override;
    void Draw() override {}
    int32_t frame = 0;
};

class CGohan : public Task {
public:
    static constexpr int32_t kTaskKind = 3;
    static constexpr float kTaskPriority = 500.0f;
    CGohan();
    void Update() override;
    void Draw() override {}
    int32_t frame = 0;
};

// Creates the title screen (the stage seams' createTitle).
void OpenTitle(bool keepMusic);

// Every picture, sprite and sound the title loads (for the sample data).
std::vector<std::string> TitleScreenFiles();

}  // namespace tolvimar
