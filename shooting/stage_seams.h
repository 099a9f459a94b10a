// Seams through which the stage task, its dialogs and the script functions reach the shooting
// tasks built by later parts of the game: the stage's displays, banners, the medal award, the
// ranking screen, the title hand-over and the click burst. An empty entry means that part is not
// in this build; the caller then goes on without it (what each does then is said below).
#pragma once

class Task;

struct StageSeams {
    // The life, bomb, score and combo displays of a stage start (the score and combo displays
    // go into the world's `score` and `combo` and are made visible). Empty: no displays.
    void (*createHud)() = nullptr;
    // Shows the banner of a medal just won (AwardMedal has already set its flag). Empty: the
    // flag alone is set.
    void (*awardMedal)(int medal) = nullptr;
    // The ranking screen shown after a watched replay is stopped. Empty: nothing is shown.
    void (*createRanking)() = nullptr;
    // The hand-over to the title screen after a quit outside an episode. Empty: nothing.
    void (*createTitleSave)(bool keepMusic) = nullptr;
    // The title screen itself (keepMusic: the music playing goes on). Empty: nothing is shown.
    void (*createTitle)(bool keepMusic) = nullptr;
    // The thank-you screen after the game's last stage. Empty: nothing is shown.
    void (*createThankYou)() = nullptr;
    // The world map opened on the next stage of a run (stages below 10). Empty: nothing.
    void (*createFullmap)(int stage) = nullptr;
    // The boss warning of a script (null when none was made). Empty: no warning is shown.
    Task* (*createWarning)() = nullptr;
    // The click burst over a decided button's rectangle. Empty: no burst.
    void (*createClickBurst)(float x, float y, float width, float height) = nullptr;
    // The sliding information banner of a script: a motion of the sprite in a slot of the
    // application's sprite handler, resting at (x, y); null when none was made. Empty: no banner.
    Task* (*createSpecialInfo)(int spriteSlot, int motion, int x, int y) = nullptr;
};

extern StageSeams g_StageSeams;

// The shooting game's medals are numbered 0 to 45.
constexpr int kMedalTableSize = 46;

// Awards medal `medal`: a number outside 0..45, a medal already owned, or any award while the
// current input stream plays back changes nothing. Otherwise the medal's flag in the system save
// record becomes 2 (owned, new), the system save file is written (temporary file and rename,
// the previous file kept as its backup) and the banner seam shows it. True when it was won now.
bool AwardMedal(int medal);
