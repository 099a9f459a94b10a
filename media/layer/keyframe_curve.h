// Keyframe curves: rows of the application object's curve table hold keys (time, value) and the
// Newton coefficients through them; EvaluateCurve reads a row at a time with one of eight
// interpolation kinds. Callers own the meaning of time and value (image layers use frames).
//
// Use: row = AllocCurve(n); fill CurveAt(row)->keys[i].time / .value in ascending time; set
// startTime to the first key's time and period to the last key's; PrepareCurve(row); then
// EvaluateCurve(row, kind, t) as often as needed; FreeCurve(row).
#pragma once

#include <cstdint>

struct CurveKey {
    float time;
    float value;
    CurveKey* previous;  // null for the first key
    CurveKey* next;      // null for the last key
};

// One row of the curve table; all zero while free.
struct CurveRow {
    int32_t inUse;
    int32_t keyCount;
    float* coefficients;  // the divided differences f[x0..xk]
    float* scratch;       // work space of PrepareCurve
    CurveKey* keys;
    float startTime;  // kept for the caller; the evaluation does not read it
    float period;     // the evaluation takes the time modulo this when it is above 0
};

enum CurveKind : int32_t {
    kCurveStep = 0,
    kCurveLinear = 1,
    kCurveNewton = 2,
    kCurveEaseOutOvershoot = 3,
    kCurveEaseInAnticipation = 4,
    kCurveQuadraticEaseOut = 5,
    kCurveQuadraticEaseIn = 6,
    kCurveHermite = 7,
};

// The first free row, marked in use with n zeroed, linked keys; -1 when every row is in use,
// when there is no table, when n is not at least 1 or when memory runs out.
int AllocCurve(int n);
// Frees a row's arrays and zeroes it; false for -1, rows out of range and rows not in use.
bool FreeCurve(int row);
// Frees every row's arrays, then the table itself.
void FreeAllCurves();
// The row, or null for -1, rows out of range and rows not in use.
CurveRow* CurveAt(int row);
// Computes the Newton divided differences of the row's keys; nothing for an unused row.
void PrepareCurve(int row);
// A key k with time(k) <= t <= time(k + 1), found by bisection: on a key's own time the probe
// order picks one of the two intervals that meet there (keys at 0, 10, 20, 30, 40: key 1 at
// t = 10, key 2 at t = 20 and at t = 30, key 3 at t = 40). The first key when t lies before it,
// the last when t lies past it or there is one key; null only when there are no keys.
// Terminates for every t, NaN included, and for keys out of order.
const CurveKey* FindCurveKey(const CurveKey* keys, int n, float t);
// The row's value at t for the kind; 0 for an unused row and for kinds outside 0..7. The time is
// taken modulo the period when it is above 0 (else it is 0), then held within the first and the
// last key's times.
float EvaluateCurve(int row, int kind, float t);

// Installs FreeAllCurves' row release as the seam the application object calls when Run ends.
void RegisterCurveSeams();
