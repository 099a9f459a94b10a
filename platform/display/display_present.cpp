// The display's presents: the picture shown in the window, the frames kept when nothing changed, the
// on-screen log drawn over them and the frame dumps, and their test hooks.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/display/frame_dump.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/image.h"
#include "platform/plat_test_display.h"
#include "platform/sys/sdl_library.h"
#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/font.h"

namespace plat::display {

namespace {

// The last lines of the on-screen log, white on a translucent black box at the top left of
// the back buffer (interactive only, so frame dumps never show it).
void DrawScreenLog() {
    // The lines are recorded as shown before the empty check, so SameAsShown compares the next
    // frame's log with what was last drawn, including an empty log that drew nothing.
    std::vector<SjisString> lines = ScreenLogLines();
    g_rt.shownLog = lines;
    if (lines.empty()) return;
    int font = DefaultFont();
    // A negative font handle means there is no default font: the lines still count as shown, but
    // nothing is drawn.
    if (font < 0) return;
    const int lineH = std::max(1, FontLineHeight(font));
    int textW = 0;
    for (const SjisString& l : lines)
        textW = std::max(textW, GetTextWidth(l.data(), static_cast<int>(l.size()), font));
    const int w = std::clamp(textW + 8, 1, g_set.backW);
    const int h = std::clamp(static_cast<int>(lines.size()) * lineH + 8, 1, g_set.backH);
    int iw = 0, ih = 0;
    // The log image is remade only when its size changes or cannot be read; if making it fails,
    // the log is skipped for this frame.
    if (GetImageSize(g_rt.logImage, &iw, &ih) != 0 || iw != w || ih != h) {
        DeleteImage(g_rt.logImage);
        g_rt.logImage = CreateTarget(w, h, false);
        if (g_rt.logImage < 0) return;
    }
    // Draw without disturbing the game's render state.
    const gfx::RenderState saved = gfx::State();
    SetRenderTarget(g_rt.logImage);
    SetClearColor(0, 0, 0);
    ClearTarget();
    SetBlendMode(BlendMode::Alpha, 255);
    SetTint(255, 255, 255);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(4, 4 + static_cast<int>(i) * lineH, lines[i], 0xFFFFFF, font);
    // Restoring the saved state puts back everything the target, clear, blend and tint calls above
    // changed for the game.
    gfx::State() = saved;
    // The drawn pixels are taken from the image's surface and streamed into an SDL texture of the
    // same size.
    const gfx::Surface* s = gfx::LookupSurface(g_rt.logImage);
    if (!s) return;
    int tw = 0, th = 0;
    if (g_rt.logTexture) Sdl().SDL_QueryTexture(g_rt.logTexture, nullptr, nullptr, &tw, &th);
    // The texture is remade when it is missing or its size differs; alpha mod 200 makes the whole
    // box translucent over the frame.
    if (!g_rt.logTexture || tw != w || th != h) {
        if (g_rt.logTexture) Sdl().SDL_DestroyTexture(g_rt.logTexture);
        g_rt.logTexture = Sdl().SDL_CreateTexture(g_rt.renderer, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!g_rt.logTexture) return;
        Sdl().SDL_SetTextureBlendMode(g_rt.logTexture, SDL_BLENDMODE_BLEND);
        Sdl().SDL_SetTextureAlphaMod(g_rt.logTexture, 200);
    }
    // SDL wants the pitch in bytes, and stride counts 4-byte pixels.
    Sdl().SDL_UpdateTexture(g_rt.logTexture, nullptr, s->pixels, s->stride * 4);
    SDL_Rect dr{0, 0, w, h};
    Sdl().SDL_RenderCopy(g_rt.renderer, g_rt.logTexture, nullptr, &dr);
}

// Whether presenting img's src at dst would show what the window shows already.
bool SameAsShown(int img, const Rect& src, const Rect& dst) {
    // Any of these forces a real present: a different image, a forced present, the set-up thread
    // still owning the window, or no Init yet.
    if (g_rt.presented != img || g_rt.mustPresent || g_rt.setUpPending || !g_rt.initialised) return false;
    const gfx::Surface* s = gfx::PeekSurface(img);
    Rect dr = dst;
    // The rects are clipped as PresentSurface clips them, so they compare like for like with the
    // stored presentedSrc and presentedDst.
    const Rect sr = detail::ClipPresentSource(src, s->width, s->height, &dr);
    auto same = [](const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (!same(sr, g_rt.presentedSrc) || !same(dr, g_rt.presentedDst)) return false;
    // Headless, matching rects are enough; interactive, the window must already be shown and the
    // log must be unchanged, because a different log changes the picture.
    return !Interactive() || (g_rt.shown && ScreenLogLines() == g_rt.shownLog);
}

}  // namespace

bool MakeFrameTexture(WindowObjects& o, int w, int h) {
    // A texture of the same size is reused; otherwise it is replaced, and on failure the sizes
    // become 0 so the next call tries again.
    if (o.texture && o.textureW == w && o.textureH == h) return true;
    if (o.texture) Sdl().SDL_DestroyTexture(o.texture);
    o.texture =
        Sdl().SDL_CreateTexture(o.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    o.textureW = o.texture ? w : 0;
    o.textureH = o.texture ? h : 0;
    if (!o.texture) return false;
    // With no blending the frame replaces whatever is under it, and its alpha bytes are ignored.
    Sdl().SDL_SetTextureBlendMode(o.texture, SDL_BLENDMODE_NONE);
    return true;
}

bool UploadFrame(WindowObjects& o, const uint32_t* pixels, int w, int h, int pitch) {
    if (!MakeFrameTexture(o, w, h)) return false;
    Sdl().SDL_UpdateTexture(o.texture, nullptr, pixels, pitch);
    return true;
}

void DrawFrame(const WindowObjects& o, const Rect& sr, const Rect& dr, uint32_t clear, int backW, int backH) {
    // The clear colour is 0xRRGGBB; for example, 0x336699 gives the channels 0x33, 0x66 and 0x99.
    Sdl().SDL_SetRenderDrawColor(o.renderer, static_cast<Uint8>(clear >> 16), static_cast<Uint8>(clear >> 8),
                                 static_cast<Uint8>(clear), 255);
    // The clip is dropped first so that the clear fills the whole render area, borders included.
    Sdl().SDL_RenderSetClipRect(o.renderer, nullptr);
    Sdl().SDL_RenderClear(o.renderer);
    // With no texture only the clear colour shows; the set-up thread relies on this for a frame it
    // could not upload.
    if (!o.texture) return;
    // Clipping to the back-buffer size keeps a destination that reaches past it from drawing
    // there.
    SDL_Rect clip{0, 0, backW, backH};
    Sdl().SDL_RenderSetClipRect(o.renderer, &clip);
    SDL_Rect sdlSrc{sr.left, sr.top, sr.Width(), sr.Height()};
    SDL_Rect sdlDst{dr.left, dr.top, dr.Width(), dr.Height()};
    Sdl().SDL_RenderCopy(o.renderer, o.texture, &sdlSrc, &sdlDst);
}

bool ShowPresented(const gfx::Surface& s) {
    // A WindowObjects view of g_rt lets the main thread use the same upload and draw code as the
    // set-up thread.
    WindowObjects o;
    o.renderer = g_rt.renderer;
    o.texture = g_rt.texture;
    o.textureW = g_rt.textureW;
    o.textureH = g_rt.textureH;
    const bool ok = UploadFrame(o, s.pixels, s.width, s.height, s.stride * 4);
    // The texture is written back even on failure, so g_rt never keeps a pointer that UploadFrame
    // destroyed.
    g_rt.texture = o.texture;
    g_rt.textureW = o.textureW;
    g_rt.textureH = o.textureH;
    if (!ok) return false;
    DrawFrame(o, g_rt.presentedSrc, g_rt.presentedDst, gfx::State().clearColor, g_set.backW, g_set.backH);
    // The log goes over the frame; SDL_RenderPresent is left to Flip.
    DrawScreenLog();
    return true;
}

// A frame's dump, and a line "<frame> presented" or "<frame> kept" (not presented: the picture
// shown already) in frames.txt beside it.
void DumpFrameIfAsked(bool kept) {
    const std::vector<int>& frames = Options.dumpFrames;
    // Callers increment presentCount first, so this is the number of the frame just counted.
    if (std::find(frames.begin(), frames.end(), g_rt.presentCount) == frames.end()) return;
    // The line is logged before the dump is tried, so it appears even when writing the dump fails.
    detail::LogDumpedFrame(Options.dumpDir, g_rt.presentCount, !kept);
    // A kept frame dumps the picture last presented, which is the one the window still shows.
    const gfx::Surface* s = gfx::LookupSurface(g_rt.presented);
    if (!s) {
        std::fprintf(stderr, "[display] frame %d not dumped: nothing presented\n", g_rt.presentCount);
        return;
    }
    std::string error;
    if (!detail::WriteFrameDump(Options.dumpDir, g_rt.presentCount, *s, &error))
        std::fprintf(stderr, "[display] frame %d not dumped: %s\n", g_rt.presentCount, error.c_str());
}

void ShowPending(bool show) {
    // Clearing pending first means the FinishPresent calls in PresentSurface and Flip find nothing
    // pending and do not come back here.
    if (!g_rt.pending) return;
    g_rt.pending = false;
    if (g_rt.pendingKept) {
        // The picture is the one the window shows: the frame counts, nothing is presented.
        g_rt.pendingKept = false;
        // When not shown (Shutdown passes false), a kept frame is dropped without being counted.
        if (!show) return;
        ++g_rt.presentCount;
        ++g_rt.keptCount;
        DumpFrameIfAsked(true);
        return;
    }
    // The watch that PresentWhenDrawn set is removed whether the frame is then shown or dropped.
    gfx::WatchPixels(-1, nullptr);
    if (!show) return;
    PresentSurface(g_rt.pendingImg, g_rt.pendingSrc, g_rt.pendingDst);
    Flip();
}

}  // namespace plat::display

namespace plat {

using display::DumpFrameIfAsked;
using display::g_rt;
using display::g_set;
using display::HandPresent;
using display::Interactive;
using display::JoinDisplay;
using display::ReleaseHand;
using display::SameAsShown;
using display::SetUpFinished;
using display::ShowPending;
using display::ShowPresented;

// ---- present ----

bool PresentSurface(int img, const Rect& src, const Rect& dst) {
    // A frame left pending by PresentWhenDrawn is shown first, so presents appear in the order
    // they were asked for.
    if (g_rt.pending) FinishPresent();  // shown in the order they were asked for
    const gfx::Surface* s = gfx::LookupSurface(img);
    // An unknown image or an empty rect records nothing and returns false.
    if (!s || src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return false;
    Rect dr = dst;
    // Clipping takes dr by pointer and may change it to match the clipped source.
    Rect sr = detail::ClipPresentSource(src, s->width, s->height, &dr);
    if (sr.Width() <= 0 || sr.Height() <= 0 || dr.Width() <= 0 || dr.Height() <= 0) return false;
    g_rt.presented = img;
    g_rt.presentedSrc = sr;
    g_rt.presentedDst = dr;
    // Headless, the present is only recorded; Flip still counts it and may dump it.
    if (!Interactive()) return true;
    return ShowPresented(*s);
}

void Flip() {
    if (g_rt.pending) FinishPresent();
    if (!g_rt.initialised) return;
    if (g_rt.setUpPending) {
        // Before the join the set-up shows the frame; once it is over, the main thread does.
        if (!SetUpFinished() && HandPresent()) {
            ++g_rt.presentCount;
            DumpFrameIfAsked();
            return;
        }
        // Once the set-up is done it is joined, and the last picture is drawn here before the
        // present below.
        JoinDisplay();
        const gfx::Surface* s = g_rt.presented >= 0 ? gfx::LookupSurface(g_rt.presented) : nullptr;
        if (s && Interactive()) ShowPresented(*s);
    }
    if (Interactive()) {
        Sdl().SDL_RenderPresent(g_rt.renderer);
        // The window is shown only after its first present, so it never appears without a frame.
        if (!g_rt.shown) {
            Sdl().SDL_ShowWindow(g_rt.window);
            g_rt.shown = true;
        }
    }
    // Headless runs are counted too, so frame numbers match those of an interactive run.
    ++g_rt.presentCount;
    g_rt.mustPresent = false;
    if (!Options.presentLog.empty()) detail::LogPresent(Options.presentLog, g_rt.presentCount);
    DumpFrameIfAsked();
}

bool PresentWhenDrawn(int img, const Rect& src, const Rect& dst) {
    // Before anything draws the frame: its draws are dropped when they would leave the picture
    // as it is.
    const gfx::Surface* s = gfx::PeekSurface(img);
    // EndFrame is called only when the surface exists; its result marks a frame whose draws left
    // the picture unchanged.
    const bool unchanged = s && gfx::queue::EndFrame(s);
    FinishPresent();
    ReleaseHand();  // the watch below takes the place of the hand-over's
    if (!s || src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return false;
    // A kept frame needs no watch and no draw threads; the next FinishPresent counts it as kept.
    if (unchanged && SameAsShown(img, src, dst)) {
        g_rt.pending = true;
        g_rt.pendingKept = true;
        return true;
    }
    g_rt.pending = true;
    g_rt.pendingImg = img;
    // src and dst are stored unclipped; PresentSurface clips them when the frame is shown.
    g_rt.pendingSrc = src;
    g_rt.pendingDst = dst;
    // ShowPending runs either through the watch or through FinishPresent, whichever comes first;
    // clearing pending makes sure only one of them presents.
    gfx::WatchPixels(img, &ShowPending);
    gfx::LeaveDrawsToThreads();  // they finish the frame while the game goes on
    return true;
}

void FinishPresent() {
    ShowPending(true);
}

int PresentCount() {
    return g_rt.presentCount;
}

// ---- test hooks ----

namespace test {

bool PresentLeftPending() {
    return g_rt.pending;
}

int KeptFrames() {
    return g_rt.keptCount;
}

bool LastPresent(int* img, Rect* src, Rect* dst) {
    // A negative image means nothing has been presented since Init; null outputs are skipped.
    if (g_rt.presented < 0) return false;
    if (img) *img = g_rt.presented;
    if (src) *src = g_rt.presentedSrc;
    if (dst) *dst = g_rt.presentedDst;
    return true;
}

bool ShownPixels(std::vector<uint32_t>* pixels, int* w, int* h) {
    if (!Interactive()) return false;
    Sdl().SDL_GetWindowSize(g_rt.window, w, h);
    // The buffer holds one ARGB pixel per window pixel, and the pitch is the width times 4 bytes.
    pixels->assign(static_cast<size_t>(*w) * static_cast<size_t>(*h), 0);
    return Sdl().SDL_RenderReadPixels(g_rt.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                                      *w * 4) == 0;
}

}  // namespace test

}  // namespace plat
