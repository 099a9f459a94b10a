/*
 * Curve rows live inside the core's curve table, a byte buffer whose rows each hold one CurveRow.
 * A row is free when its leading int32 is zero; AllocCurve constructs a CurveRow there in place
 * and gives it three heap arrays of n entries. The caller fills the keys in time order, then
 * PrepareCurve turns them into Newton coefficients. EvaluateCurve finds the key interval with
 * FindCurveKey and interpolates inside it. FreeCurve and FreeRows return the arrays and zero the
 * row bytes, which puts the row back in the free state.
 */
#include "media/layer/keyframe_curve.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/app/curve_table.h"
#include "core/app/engine_seams.h"
#include "core/memory/allocator.h"

// Rows are found at row * kCurveRowSize in raw bytes, so the struct must match that stride
// exactly.
static_assert(sizeof(CurveRow) == kCurveRowSize, "the core's curve table holds rows of this layout");

namespace {

uint8_t* RowBytes(int row) {
    // Answers null when there is no table, no buffer, or the row lies outside 0 .. rowCount - 1.
    if (!g_CurveTable || !g_CurveTable->rows || row < 0 || row >= g_CurveTable->rowCount) return nullptr;
    return g_CurveTable->rows + static_cast<size_t>(row) * kCurveRowSize;
}

// Every row of the table is either zero bytes (free) or a CurveRow made by AllocCurve.
CurveRow* RowObject(int row) {
    uint8_t* bytes = RowBytes(row);
    // std::launder is needed because the object was made by placement new into the byte buffer and
    // is reached through a pointer to those bytes.
    return bytes ? std::launder(reinterpret_cast<CurveRow*>(bytes)) : nullptr;
}

template <typename T>
T* ZeroedArray(int n) {
    size_t bytes = sizeof(T) * static_cast<size_t>(n);
    void* p = AllocateMemory(bytes);
    // The arrays are zeroed, so keys read time 0 and value 0 until the caller fills them.
    if (p) std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

void ReleaseArrays(CurveRow& r) {
    FreeMemory(r.coefficients);
    FreeMemory(r.scratch);
    FreeMemory(r.keys);
}

void FreeRows() {
    if (!g_CurveTable) return;
    for (int i = 0; i < g_CurveTable->rowCount; ++i) FreeCurve(i);
}

}  // namespace

int AllocCurve(int n) {
    if (!g_CurveTable || n < 1) return -1;
    for (int i = 0; i < g_CurveTable->rowCount; ++i) {
        uint8_t* bytes = RowBytes(i);
        int32_t inUse;
        // The flag is read with memcpy rather than through a CurveRow, since a free row holds no
        // object. inUse is the struct's first member.
        std::memcpy(&inUse, bytes, sizeof inUse);
        if (inUse) continue;
        CurveRow* r = new (bytes) CurveRow{};
        r->keys = ZeroedArray<CurveKey>(n);
        r->coefficients = ZeroedArray<float>(n);
        r->scratch = ZeroedArray<float>(n);
        // If any allocation fails, the row bytes are zeroed afterwards so the row reads as free
        // again.
        if (!r->keys || !r->coefficients || !r->scratch) {
            ReleaseArrays(*r);
            std::memset(bytes, 0, kCurveRowSize);
            return -1;
        }
        // inUse is set only after all three arrays exist, so a half-built row never looks taken.
        r->inUse = 1;
        r->keyCount = n;
        for (int k = 0; k < n; ++k) {
            // These links let the Hermite case reach neighbouring keys; they point into this row's
            // own keys array.
            r->keys[k].previous = k > 0 ? &r->keys[k - 1] : nullptr;
            r->keys[k].next = k + 1 < n ? &r->keys[k + 1] : nullptr;
        }
        return i;
    }
    return -1;
}

bool FreeCurve(int row) {
    CurveRow* r = CurveAt(row);
    if (!r) return false;
    ReleaseArrays(*r);
    // The whole row is zeroed, not just inUse, restoring the all-zero layout that AllocCurve and
    // CurveAt treat as free.
    std::memset(RowBytes(row), 0, kCurveRowSize);
    return true;
}

void FreeAllCurves() {
    FreeRows();
    // Rows are freed first because FreeRows walks the table that FreeCurveTable releases.
    FreeCurveTable();
}

CurveRow* CurveAt(int row) {
    uint8_t* bytes = RowBytes(row);
    if (!bytes) return nullptr;
    int32_t inUse;
    std::memcpy(&inUse, bytes, sizeof inUse);
    return inUse ? RowObject(row) : nullptr;
}

void PrepareCurve(int row) {
    CurveRow* r = CurveAt(row);
    if (!r) return;
    const CurveKey* x = r->keys;
    float* s = r->scratch;
    for (int k = 0; k < r->keyCount; ++k) {
        s[k] = x[k].value;
        // This computes divided differences in place: after key k, s[m] holds f[x_m..x_k], so s[0]
        // is the k-th coefficient. Example with keys (0,1), (1,3), (2,7): step k=1 gives s[0] = 2;
        // step k=2 gives s[1] = 4 and then s[0] = (4-2)/2 = 1. The coefficients are 1, 2, 1.
        for (int m = k - 1; m >= 0; --m) s[m] = (s[m + 1] - s[m]) / (x[k].time - x[m].time);
        r->coefficients[k] = s[0];
    }
}

const CurveKey* FindCurveKey(const CurveKey* keys, int n, float t) {
    if (!keys || n <= 0) return nullptr;
    if (n == 1) return &keys[0];
    // A key k with time(k) <= t <= time(k + 1), halving [lo, hi] as a bisection does: on a key's
    // own time the probe order decides between the interval ending there and the one starting
    // there (keys at 0, 10, 20, 30, 40 give key 2 at t = 30). Each pass shrinks the range or ends,
    // whatever the times (keys out of order, a NaN time).
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (mid >= n - 1) return &keys[n - 1];  // past the last interval
        if (t < keys[mid].time) {
            if (hi == mid) return &keys[mid];  // before the first key
            hi = mid;
        } else if (t > keys[mid + 1].time) {
            lo = mid + 1;
        } else {
            return &keys[mid];
        }
    }
    return &keys[n - 1];
}

float EvaluateCurve(int row, int kind, float t) {
    const CurveRow* r = CurveAt(row);
    if (!r || kind < kCurveStep || kind > kCurveHermite || r->keyCount < 1) return 0.0f;
    const CurveKey* keys = r->keys;
    const int n = r->keyCount;
    // Without a positive period every time maps to 0, which the clamp below then raises to the
    // first key's time.
    float tp = r->period > 0.0f ? std::fmod(t, r->period) : 0.0f;
    // Held within the keys: the search and the spans need a key interval around the time.
    if (!(tp >= keys[0].time)) tp = keys[0].time;
    if (tp > keys[n - 1].time) tp = keys[n - 1].time;

    const CurveKey* k = FindCurveKey(keys, n, tp);
    // The last key has no interval after it, so its own value is the answer.
    if (!k->next) return k->value;
    const CurveKey* k1 = k->next;
    const float y0 = k->value, y1 = k1->value, d = y1 - y0;
    // s is the fraction of the way through the interval. When the two values are equal s is forced
    // to 0, which gives y0 for every kind except Newton.
    const float s = y0 == y1 ? 0.0f : (tp - k->time) / (k1->time - k->time);

    switch (kind) {
        case kCurveStep:
            return y0;
        case kCurveLinear:
            return y0 + d * s;
        case kCurveNewton: {
            float a = r->coefficients[n - 1];
            // Horner evaluation of the Newton form. With the example above at tp = 2: a = 1, then
            // 1*(2-1)+2 = 3, then 3*(2-0)+1 = 7, the third key's value.
            for (int m = n - 2; m >= 0; --m) a = a * (tp - keys[m].time) + r->coefficients[m];
            return a;
        }
        case kCurveEaseOutOvershoot:
            // This rises past y1 before settling: at s = 0.75 it gives y1 + d/8, and at s = 1 it
            // gives y1.
            return y1 - d * (2.0f * s - 1.0f) * (s - 1.0f);
        case kCurveEaseInAnticipation:
            // This simplifies to y0 + d(2s² - s), which first dips d/8 below y0 at s = 0.25 and
            // ends at y1.
            return (y1 + d * (2.0f * s - 2.0f)) + d * (2.0f * s - 1.0f) * (s - 1.0f);
        case kCurveQuadraticEaseOut:
            // This equals y0(1-s)² + y1(1-(1-s)²); at s = 0.5 it is 0.25·y0 + 0.75·y1.
            return (1.0f - s) * (1.0f - s) * y0 + 2.0f * s * (1.0f - s) * y1 + s * s * y1;
        case kCurveQuadraticEaseIn:
            // This equals y0(1-s²) + y1·s²; at s = 0.5 it is 0.75·y0 + 0.25·y1.
            return (1.0f - s) * (1.0f - s) * y0 + 2.0f * s * (1.0f - s) * y0 + s * s * y1;
        default: {  // kCurveHermite
            const float span = k1->time - k->time;
            float m0 = d, m1 = d;
            // Each tangent is the central difference across the neighbouring keys, scaled to this
            // interval's span. At an end key it falls back to d.
            if (k->previous) m0 = span / (k1->time - k->previous->time) * (y1 - k->previous->value);
            if (k1->next) m1 = span / (k1->next->time - k->time) * (k1->next->value - y0);
            const float s2 = s * s, s3 = s2 * s;
            const float h = 3.0f * s2 - 2.0f * s3;
            return (s3 - 2.0f * s2 + s) * m0 + (1.0f - h) * y0 + h * y1 + (s3 - s2) * m1;
        }
    }
}

void RegisterCurveSeams() {
    // Only the row release is installed as the seam; the table itself is freed through
    // FreeCurveTable.
    g_EngineSeams.freeCurveRows = FreeRows;
}
