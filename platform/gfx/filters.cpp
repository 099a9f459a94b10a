// Filters (mono, hue/saturation/brightness, Gaussian, reduction) and the multiply image blend.
#include "platform/gfx/filters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/filters_internal.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/kernels.h"
#include "platform/gfx/small_div.h"

namespace plat::gfx {
namespace {

inline uint32_t Ch(uint32_t p, int sh) {
    return (p >> sh) & 255;
}
inline uint32_t Clamp8(int v) {
    return uint32_t(std::clamp(v, 0, 255));
}

// Below this much work (pixels times their weight, see SplitRows) a filter runs on the calling
// thread alone.
constexpr int64_t kSplitWork = 64 * 1024;

// Runs rows(y0, y1) over rows [0, h) of w pixels, in pieces shared among the drawing threads when
// the work is big enough to be worth it: each pixel weighs `weight` plain per-pixel steps (a
// blur's taps).
template <typename F>
void SplitRows(int w, int h, int weight, const F& rows) {
    const int parts =
        int64_t(w) * h * weight < kSplitWork || DrawThreads() <= 1 ? 1 : std::min(h, DrawThreads() * 4);
    if (parts <= 1) {
        rows(0, h);
        return;
    }
    RunParts(parts, [&](int i) { rows(int(int64_t(h) * i / parts), int(int64_t(h) * (i + 1) / parts)); });
}

// A packed copy of a surface, so that source and destination may be one image.
std::vector<uint32_t> Copy(const Surface& s) {
    std::vector<uint32_t> out(size_t(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        std::copy_n(s.pixels + ptrdiff_t(y) * s.stride, s.width, out.data() + size_t(y) * s.width);
    return out;
}

// Applies row(in, out, n) to every row of the overlap of src and dst.
template <typename F>
int PerRow(int src, int dst, F&& row) {
    const Surface* s = LookupSurface(src);
    const Surface* d = LookupSurfaceForWriting(dst);
    if (!s || !d) return -1;
    // Reads in place unless source and destination share pixels.
    std::vector<uint32_t> copy;
    const uint32_t* in = s->pixels;
    ptrdiff_t inStride = s->stride;
    if (FindEntry(src)->buffer == FindEntry(dst)->buffer) {
        copy = Copy(*s);
        in = copy.data();
        inStride = s->width;
    }
    int w = std::min(s->width, d->width), h = std::min(s->height, d->height);
    if (w <= 0) return 0;
    SplitRows(w, h, 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            row(in + ptrdiff_t(y) * inStride, d->pixels + ptrdiff_t(y) * d->stride, w);
    });
    return 0;
}

// Applies f to every pixel of the overlap of src and dst.
template <typename F>
int PerPixel(int src, int dst, F&& f) {
    return PerRow(src, dst, [&](const uint32_t* a, uint32_t* b, int w) {
        for (int x = 0; x < w; ++x) b[x] = f(a[x]);
    });
}

void RgbToHsv(uint32_t p, int& h, int& s, int& v) {
    int r = int(Ch(p, 16)), g = int(Ch(p, 8)), b = int(Ch(p, 0));
    int mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    v = mx;
    s = mx == 0 ? 0 : int(DivSmall(uint32_t(d * 255 + mx / 2), uint32_t(mx)));
    if (d == 0) {
        h = 0;
    } else if (mx == r) {
        h = DivSmallSigned((g - b) * 60, d) + 360;
        if (h >= 360) h -= 360;
    } else if (mx == g) {
        h = DivSmallSigned((b - r) * 60, d) + 120;
    } else {
        h = DivSmallSigned((r - g) * 60, d) + 240;
    }
}

uint32_t HsvToRgb(int h, int s, int v) {
    if (s == 0) return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
    int region = h / 60, rem = (h % 60) * 255 / 60;
    int p = int(Div255(uint32_t(v * (255 - s))));
    int q = int(Div255(uint32_t(v * (255 - int(Div255(uint32_t(s * rem)))))));
    int t = int(Div255(uint32_t(v * (255 - int(Div255(uint32_t(s * (255 - rem))))))));
    int r, g, b;
    switch (region) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
    }
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The blur's weights: a Gaussian of sigma over -radius..radius in 256ths, summing to exactly
// 256. Each weight is rounded down and the units left over go to the taps that lost most.
std::vector<uint16_t> BlurWeights(int radius, double sigma) {
    const size_t n = size_t(2 * radius + 1);
    std::vector<double> wf(n);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += wf[size_t(k + radius)] = std::exp(-double(k * k) / (2 * sigma * sigma));
    std::vector<uint16_t> w(n);
    std::vector<std::pair<double, size_t>> lost(n);
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        const double exact = wf[i] / sum * 256.0;
        w[i] = uint16_t(std::floor(exact));
        total += w[i];
        // Ties go to the taps nearer the middle, the pairs either side alike.
        lost[i] = {exact - w[i], size_t(std::abs(int(i) - radius))};
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return lost[a].first > lost[b].first + 1e-12 ||
               (std::abs(lost[a].first - lost[b].first) <= 1e-12 && lost[a].second < lost[b].second);
    });
    for (size_t i = 0; i < n && total < 256; ++i, ++total) ++w[order[i]];
    return w;
}

template <typename Acc>
void ReduceRows(const uint32_t* in, ptrdiff_t inW, int ow, int oh, int n, uint32_t* out,
                ptrdiff_t outStride) {
    const uint32_t nn = uint32_t(n) * uint32_t(n);
    // Blocks of a power of two (the usual 8 x 8) divide by a shift.
    const int shift = (nn & (nn - 1)) == 0 ? std::countr_zero(nn) : -1;
    const size_t nb = size_t(ow) * size_t(n) * 4;
    std::vector<Acc> acc(nb);
    for (int oy = 0; oy < oh; ++oy) {
        std::fill(acc.begin(), acc.end(), Acc(0));
        for (int y = oy * n; y < oy * n + n; ++y) {
            const uint8_t* r = reinterpret_cast<const uint8_t*>(in + y * inW);
            Acc* ap = acc.data();
            size_t i = 0;
#if defined(__SSE2__)
            if constexpr (sizeof(Acc) == 2) {
                const __m128i zero = _mm_setzero_si128();
                for (; i + 16 <= nb; i += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
                    __m128i* a = reinterpret_cast<__m128i*>(ap + i);
                    _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), _mm_unpacklo_epi8(v, zero)));
                    _mm_storeu_si128(a + 1,
                                     _mm_add_epi16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(v, zero)));
                }
            }
#endif
            for (; i < nb; ++i) ap[i] = Acc(ap[i] + r[i]);
        }
        uint32_t* o = out + oy * outStride;
        for (int ox = 0; ox < ow; ++ox) {
            uint64_t sum[4] = {0, 0, 0, 0};
            const Acc* block = acc.data() + size_t(ox) * n * 4;
            for (int x = 0; x < n; ++x)
                for (int c = 0; c < 4; ++c) sum[c] += block[x * 4 + c];
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= uint32_t(shift >= 0 ? (sum[c] + nn / 2) >> shift : (sum[c] + nn / 2) / nn) << (8 * c);
            o[ox] = p;
        }
    }
}

// Output rows [o0, o1) of the reduction by n (rounded means of n x n blocks) of `in` into d: column
// sums of n rows per channel byte (16-bit sums while n * 255 fits), then sums of n columns.
void ReduceOutputRows(const uint32_t* in, ptrdiff_t inStride, int ow, int o0, int o1, int n,
                      const Surface& d) {
    if (o0 >= o1) return;
    const uint32_t* at = in + ptrdiff_t(o0) * n * inStride;
    uint32_t* out = d.pixels + ptrdiff_t(o0) * d.stride;
    if (n == 8 && FiltersHaveAvx2()) {
        const bool wide = FiltersHaveAvx512();
        for (int oy = 0; oy < o1 - o0; ++oy) {
            const uint32_t* top = at + ptrdiff_t(oy) * 8 * inStride;
            uint32_t* o = out + ptrdiff_t(oy) * d.stride;
            const int done = wide ? ReduceBy8RowAvx512(top, inStride, ow, o) : 0;
            ReduceBy8RowAvx2(top + ptrdiff_t(done) * 8, inStride, ow - done, o + done);
        }
    } else if (n <= 257)
        ReduceRows<uint16_t>(at, inStride, ow, o1 - o0, n, out, d.stride);
    else
        ReduceRows<uint32_t>(at, inStride, ow, o1 - o0, n, out, d.stride);
}

// The reduction of a target whose draws are being replayed in bands, done by each band on its own
// rows as soon as its draws are done, while they are still in its thread's caches. False, with
// nothing done, when that cannot be (see queue::FinishWithRows).
bool ReduceInBands(int src, int dst, int n) {
    const Surface* s = PeekSurface(src);
    const Surface* d = PeekSurface(dst);
    if (!s || !d || n <= 0 || 8 % n != 0 || !MakeWritable(dst) ||
        FindEntry(src)->buffer == FindEntry(dst)->buffer)
        return false;
    struct Job {
        const Surface *s, *d;
        int n, ow, oh;
    } job{s, d, n, std::min(s->width / n, d->width), std::min(s->height / n, d->height)};
    if (job.ow <= 0 || job.oh <= 0) return false;
    BeforeWriting(d->pixels);
    auto rows = [](void* ctx, int top, int bottom) {
        const Job& j = *static_cast<const Job*>(ctx);
        ReduceOutputRows(j.s->pixels, j.s->stride, j.ow, top / j.n, std::min(bottom / j.n, j.oh), j.n, *j.d);
    };
    if (!queue::FinishWithRows(s, d, n, rows, &job)) return false;
    NoteWrite(dst);
    return true;
}

}  // namespace

void WeightedBytesRef(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t sum = 128;
        for (int k = 0; k < taps; ++k) sum += uint32_t(weights[k]) * src[k][i];
        out[i] = uint8_t(sum >> 8);
    }
}

void MonoSpanRef(const uint32_t* in, uint32_t* out, int n, int dr, int dg, int db) {
    for (int x = 0; x < n; ++x) {
        const uint32_t p = in[x];
        const int y = int((77 * Ch(p, 16) + 150 * Ch(p, 8) + 29 * Ch(p, 0) + 128) >> 8);
        out[x] = 0xFF000000u | Clamp8(y + dr) << 16 | Clamp8(y + dg) << 8 | Clamp8(y + db);
    }
}

void HsbSpanRef(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat, int bright) {
    for (int x = 0; x < n; ++x) {
        int h, s, v;
        RgbToHsv(in[x], h, s, v);
        h = mode == 1 ? (h + hue) % 360 : hue;
        out[x] = HsvToRgb(h, int(Clamp8(s + sat)), int(Clamp8(v + bright)));
    }
}

void HsbSpan(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat, int bright) {
    int done = FiltersHaveAvx512() ? HsbSpanAvx512(in, out, n, mode, hue, sat, bright) : 0;
    if (FiltersHaveAvx2()) done += HsbSpanAvx2(in + done, out + done, n - done, mode, hue, sat, bright);
    if (done < n) HsbSpanRef(in + done, out + done, n - done, mode, hue, sat, bright);
}

void MonoSpan(const uint32_t* in, uint32_t* out, int n, int dr, int dg, int db) {
    const int done = FiltersHaveAvx2() ? MonoSpanAvx2(in, out, n, dr, dg, db) : 0;
    if (done < n) MonoSpanRef(in + done, out + done, n - done, dr, dg, db);
}

void WeightedBytes(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n) {
    size_t done = FiltersHaveAvx512() ? WeightedBytesAvx512(src, weights, taps, out, n) : 0;
    if (FiltersHaveAvx2() && done < n) {
        const uint8_t* rest[129];
        for (int k = 0; k < taps; ++k) rest[k] = src[k] + done;
        done += WeightedBytesAvx2(rest, weights, taps, out + done, n - done);
    }
    if (done >= n) return;
    const uint8_t* rest[129];
    for (int k = 0; k < taps; ++k) rest[k] = src[k] + done;
    WeightedBytesRef(rest, weights, taps, out + done, n - done);
}

}  // namespace plat::gfx

namespace plat {

using namespace gfx;

int FilterMono(int src, int dst, int cb, int cr) {
    cb = std::clamp(cb, -255, 255);
    cr = std::clamp(cr, -255, 255);
    int dr = int(std::lround(1.402 * cr));
    int dg = int(std::lround(-0.344 * cb - 0.714 * cr));
    int db = int(std::lround(1.772 * cb));
    return PerRow(src, dst,
                  [=](const uint32_t* in, uint32_t* out, int n) { MonoSpan(in, out, n, dr, dg, db); });
}

int FilterHsb(int src, int dst, int mode, int hue, int sat, int bright) {
    hue = ((hue % 360) + 360) % 360;
    return PerRow(src, dst, [=](const uint32_t* in, uint32_t* out, int n) {
        HsbSpan(in, out, n, mode, hue, sat, bright);
    });
}

int FilterGauss(int src, int dst, int pixelWidth, int strength) {
    const Surface* s = LookupSurface(src);
    const Surface* d = LookupSurfaceForWriting(dst);
    if (!s || !d || pixelWidth < 0 || strength < 0) return -1;
    if (strength == 0 || pixelWidth == 0) return PerPixel(src, dst, [](uint32_t p) { return p; });
    const int radius = std::min(pixelWidth, 64), taps = 2 * radius + 1;
    const std::vector<uint16_t> all = BlurWeights(radius, strength / 100.0);
    // Taps of weight 0 add nothing: left out once here (a sharp blur over a wide radius has many).
    std::vector<int> at;
    std::vector<uint16_t> wts;
    for (int k = 0; k < taps; ++k)
        if (all[size_t(k)] != 0) at.push_back(k), wts.push_back(all[size_t(k)]);
    const int live = int(wts.size());
    const int w = s->width, h = s->height;
    if (w <= 0 || h <= 0) return 0;
    // Horizontal pass into a copy (each row with its end pixels repeated radius times either
    // side), then the vertical pass from the copy straight into the destination; the source is
    // read whole before the destination is written, so the two may be one image.
    // The copy is kept from call to call (the renderer runs on one thread), so that a blur every
    // frame does not fetch and clear fresh memory each time.
    static std::vector<uint32_t> across;
    if (across.size() < size_t(w) * h) across.resize(size_t(w) * h);
    SplitRows(w, h, taps, [&](int y0, int y1) {
        std::vector<uint32_t> padded(size_t(w) + 2 * size_t(radius));
        std::vector<const uint8_t*> rows(static_cast<size_t>(live), nullptr);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = s->pixels + ptrdiff_t(y) * s->stride;
            std::fill_n(padded.begin(), radius, in[0]);
            std::copy_n(in, w, padded.begin() + radius);
            std::fill_n(padded.begin() + radius + w, radius, in[w - 1]);
            for (int j = 0; j < live; ++j)
                rows[size_t(j)] = reinterpret_cast<const uint8_t*>(padded.data() + at[size_t(j)]);
            WeightedBytes(rows.data(), wts.data(), live,
                          reinterpret_cast<uint8_t*>(across.data() + size_t(y) * w), size_t(w) * 4);
        }
    });
    const int cw = std::min(w, d->width), ch = std::min(h, d->height);
    SplitRows(cw, ch, taps, [&](int y0, int y1) {
        std::vector<const uint8_t*> rows(static_cast<size_t>(live), nullptr);
        for (int y = y0; y < y1; ++y) {
            for (int j = 0; j < live; ++j)
                rows[size_t(j)] = reinterpret_cast<const uint8_t*>(
                    across.data() + size_t(std::clamp(y + at[size_t(j)] - radius, 0, h - 1)) * w);
            WeightedBytes(rows.data(), wts.data(), live,
                          reinterpret_cast<uint8_t*>(d->pixels + ptrdiff_t(y) * d->stride), size_t(cw) * 4);
        }
    });
    return 0;
}

int FilterReduce(int src, int dst, int n) {
    if (ReduceInBands(src, dst, n)) return 0;
    const Surface* s = LookupSurface(src);
    const Surface* d = LookupSurfaceForWriting(dst);
    if (!s || !d || n <= 0) return -1;
    // Reads in place unless source and destination share pixels.
    std::vector<uint32_t> copy;
    const uint32_t* in = s->pixels;
    int inStride = s->stride;
    if (FindEntry(src)->buffer == FindEntry(dst)->buffer) {
        copy = Copy(*s);
        in = copy.data();
        inStride = s->width;
    }
    int ow = std::min(s->width / n, d->width), oh = std::min(s->height / n, d->height);
    if (ow > 0 && oh > 0) {
        // Pieces of output rows, each reading its own n source rows per output row.
        SplitRows(ow * n, oh * n, 1,
                  [&](int y0, int y1) { ReduceOutputRows(in, inStride, ow, y0 / n, y1 / n, n, *d); });
    }
    return 0;
}

int RuleAlpha(int r, int v, int w) {
    return gfx::RuleRamp::At(v, w).Alpha(r);
}

int ImageBlendMultiply(int dst, int dx, int dy, int src, int ratio) {
    const Surface* d = LookupSurfaceForWriting(dst);
    const Surface* s = LookupSurface(src);
    if (!d || !s) return -1;
    ratio = std::clamp(ratio, 0, 255);
    std::vector<uint32_t> in = Copy(*s);
    int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
    int x1 = int(std::min<int64_t>(int64_t(dx) + s->width, d->width));
    int y1 = int(std::min<int64_t>(int64_t(dy) + s->height, d->height));
    for (int y = y0; y < y1; ++y) {
        uint32_t* o = d->pixels + ptrdiff_t(y) * d->stride;
        const uint32_t* t = in.data() + size_t(y - dy) * s->width - dx;
        for (int x = x0; x < x1; ++x) {
            uint32_t own = o[x], other = t[x];
            uint32_t k = Div255(uint32_t(ratio) * (other >> 24));
            uint32_t out = own & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t m = Div255(Ch(own, sh) * Ch(other, sh));
                out |= Div255(Ch(own, sh) * (255 - k) + m * k) << sh;
            }
            o[x] = out;
        }
    }
    return 0;
}

}  // namespace plat
