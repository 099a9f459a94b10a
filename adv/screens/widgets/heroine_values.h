// The two heroines' values that the gauge and the level meter watch: four script variables (the
// first and second value of each heroine), a box per heroine that slides in from the right while
// a value has just changed, and small stars falling from the changed bar.
#pragma once

#include <array>
#include <cstdint>

class CHeroineValues {
public:
    // Values in order: heroine 1 first (left bar), heroine 1 second (right bar), heroine 2 first,
    // heroine 2 second.
    static constexpr const char* kVariables[4] = {"J_ORIHANE", "K_ORIHANE", "J_TAMIRE", "K_TAMIRE"};
    static constexpr int32_t kBoxFrames = 320;
    static constexpr int32_t kStarFrames = 240;
    static constexpr int32_t kBoxY = 350;
    static constexpr int32_t kSlideWidth = 240;  // the box comes in from this far to the right

    struct Point {
        int32_t x = 0, y = 0;
    };

    // The variables x 0.02 (so the first update, which reads them x 0.025, sees any non-zero value
    // change); timers and box positions 0.
    void Start();
    // The six timers - 1 while above 0.
    void CountDown();
    // Reads the variables x 0.025; a value that differs from the stored one starts its heroine's
    // box (320 frames) and its own stars (240 frames). Stored values are lowered to 1 when above
    // 1 (no lower limit).
    void Watch();
    // The boxes at x = trunc(left - 64), y 350, sliding in over the first 60 frames of the box
    // timer and out over the last 60; then, every fourth frame, a falling star for each value
    // whose star timer runs, from the value's half of a w x h box (heroine 2 first).
    void PlaceBoxesAndStars(float left, int32_t frameCounter, int32_t w, int32_t h);
    // The slide of a box timer T (0 while it does not run).
    static int32_t BoxSlide(int32_t t);

    std::array<float, 4> values{};
    std::array<int32_t, 2> boxTimers{};   // heroine 1, heroine 2
    std::array<int32_t, 4> starTimers{};  // one per value
    std::array<Point, 2> boxes{};         // heroine 1, heroine 2

private:
    void SpawnStars(int heroine, int32_t w, int32_t h);
};

// The script variable through the adventure engine (found or created, upper-cased); 0 without one.
double ReadHeroineVariable(const char* name);
