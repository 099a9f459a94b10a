// What enemies reach of a boss's life gauge (a task held by handle): the row shown (0 to 2), the
// level and maximum of that row, a hit, and the closing slide.
#pragma once

#include <cstdint>

namespace tolvimar {

class ILifeGauge {
public:
    virtual ~ILifeGauge() = default;
    virtual void SetCurrentRow(int32_t row) = 0;
    virtual void SetCurrentRowLevel(float level, float maximum) = 0;
    // Shakes the gauge and lowers the current row by the damage, never below 0.
    virtual void TakeHit(float damage) = 0;
    // Starts the slide that takes the gauge away.
    virtual void Close() = 0;
};

}  // namespace tolvimar
