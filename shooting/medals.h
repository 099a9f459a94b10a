// Score, combo and stage medals of the shooting game. The award itself (the owned flag of the
// system save record) is made here; the banner that shows a new medal belongs to the front-end,
// which fills the seam.
#pragma once

struct ShootingMedalSeams {
    // Shows the banner of a medal just awarded. Empty: the medal is awarded without a banner.
    void (*showBanner)(int medal) = nullptr;
};

extern ShootingMedalSeams g_ShootingMedalSeams;

// Whether the current input stream plays a recording back (replays award nothing and keep the
// high score).
bool InputPlaysBack();

// Marks medal 0..99 owned and new when it is not owned yet and no recording plays back, then
// shows its banner. True when it was awarded.
bool AwardShootingMedal(int medal);
