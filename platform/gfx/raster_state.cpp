// Render state: blend mode, tint, sampling, clip rectangle.
#include <algorithm>

#include "platform/gfx/gfx_internal.h"

namespace plat {

using namespace gfx;

namespace {
// Counts every SetBlendMode call; test::BlendModeCalls reads it and nothing here resets it.
int g_blendModeCalls = 0;
}  // namespace

namespace test {
int BlendModeCalls() {
    return g_blendModeCalls;
}
}  // namespace test

void SetBlendMode(BlendMode mode, int param) {
    ++g_blendModeCalls;
    State().mode = mode;
    // Out-of-range values are clamped rather than rejected, so 300 is stored as 255 and -5 as 0.
    State().param = std::clamp(param, 0, 255);
}
BlendMode GetBlendMode() {
    return State().mode;
}
int GetBlendParam() {
    return State().param;
}

void SetTint(int r, int g, int b) {
    State().tintR = std::clamp(r, 0, 255);
    State().tintG = std::clamp(g, 0, 255);
    State().tintB = std::clamp(b, 0, 255);
}

void SetSampling(Sampling s) {
    State().sampling = s;
}
Sampling GetSampling() {
    return State().sampling;
}

// The corners may come in either order: (10, 20, 5, 8) gives [5,10) x [8,20). Each edge is then
// clamped to the target's bounds.
void SetClipRect(int x1, int y1, int x2, int y2) {
    RenderState& st = State();
    const Surface* s = PeekSurface(st.target);
    // With no surface behind the target, width and height count as 0, so every edge clamps to 0
    // and the clip is empty.
    int w = s ? s->width : 0, h = s ? s->height : 0;
    st.clipL = std::clamp(std::min(x1, x2), 0, w);
    st.clipT = std::clamp(std::min(y1, y2), 0, h);
    st.clipR = std::clamp(std::max(x1, x2), 0, w);
    st.clipB = std::clamp(std::max(y1, y2), 0, h);
}

// Any null pointer is skipped, so a caller can ask for only some of the edges.
void GetClipRect(int* x1, int* y1, int* x2, int* y2) {
    const RenderState& st = State();
    if (x1) *x1 = st.clipL;
    if (y1) *y1 = st.clipT;
    if (x2) *x2 = st.clipR;
    if (y2) *y2 = st.clipB;
}

}  // namespace plat
