// Batches of picture draws: many small draws (a part-animated sprite's parts) queued as one draw
// whose replay sets each of them up and draws it within the replaying thread's band, so that with
// several drawing threads the set-up runs on the drawing threads instead of on the recording one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"

namespace plat::gfx {

// One gathered draw: the drawing routine it goes to and its arguments.
struct BatchedDraw {
    enum Kind : uint8_t { kAxis, kRotated, kQuad };
    Kind kind;
    bool trans;
    bool parallelogram;  // kQuad
    BlendMode mode;
    int param;
    Surface img;
    SrcRect src;
    const uint32_t* weighed;  // kAxis
    // kAxis: x1, y1, x2, y2; kRotated: x, y, pivot x, pivot y, scale, angle; kQuad: x0..x3, y0..y3.
    double v[8];
};

// The state a gathered draw is drawn under when its batch is replayed (or drawn at once).
struct BatchedState {
    Surface* dst;
    int clipL, clipT, clipR, clipB;
    int tintR, tintG, tintB;
    Sampling sampling;
    BlendMode mode;
    int param;
    Band band;
};

namespace batch {

inline constinit thread_local bool tGathering = false;
inline constinit thread_local const BatchedState* tDrawing = nullptr;

// Whether a batch is gathering draws on this thread (then the drawing routines hand their draws to
// Take instead of drawing them).
inline bool Gathering() {
    return tGathering;
}
// Hands a draw to the open batch; its mode and parameter are taken from the render state.
void Take(BatchedDraw& d);
// Queues what the open batch holds, before a draw of another kind.
void Close();
// The state of the gathered draw being drawn on this thread, or nullptr: the drawing routines read
// it instead of the render state, and draw at once (nothing queued) within its band.
inline const BatchedState* Drawing() {
    return tDrawing;
}

}  // namespace batch

// Draws one gathered draw under batch::Drawing() (raster.cpp).
void DrawBatched(const BatchedDraw& d);

}  // namespace plat::gfx

namespace plat {

// While a batch lives on the thread that draws, the picture draws made there (DrawImage,
// DrawImageRegion, DrawImageRegionStretched, DrawImageRotated[Pivot], DrawImageQuad) are gathered
// with the render state of each, and queued as one draw when the batch ends, or sooner: before any
// other draw and before the queue is finished (to read or write pixels). The pixels are those of
// making each draw in turn. With one drawing thread, or while the game's thread draws the queue
// alone (draw_queue.h), a batch does nothing; an inner batch does nothing either.
class PictureBatch {
public:
    PictureBatch();
    ~PictureBatch();
    PictureBatch(const PictureBatch&) = delete;
    PictureBatch& operator=(const PictureBatch&) = delete;

private:
    bool open_ = false;
};

// A draw queued by a layer above that works out its picture draws when it is replayed, on each
// thread that replays a band it reaches: what it hands to the drawer is drawn at once within that
// band, under the target, clip, tint and sampling of the moment it was queued and the blend mode
// and parameter of each draw.
class BandDrawer {
public:
    // Picture k of those the draw was queued with (an empty surface, no pixels, for a bad handle).
    const gfx::Surface& Picture(int k) const { return pictures_[k]; }
    // Draws d, whose picture is one of those.
    void Draw(const gfx::BatchedDraw& d) const;
    // Whether rows [top, bottom) meet the band being drawn (all rows when the draw runs at once).
    bool Reaches(int top, int bottom) const { return top < state_->band.bottom && bottom > state_->band.top; }

private:
    friend struct BandDrawerAccess;
    gfx::BatchedState* state_ = nullptr;
    const gfx::Surface* pictures_ = nullptr;
};
using BandDrawFn = void (*)(const void* cmd, const BandDrawer& drawer);

// Whether draws go to drawing threads (more than one, and the game's thread does not draw the queue
// alone): only then is QueueBandDraw worth its copy.
bool BandDrawsWanted();
// Queues run(cmd, drawer) onto the current target, writing at most columns [left, right) and rows
// [top, bottom) and reading the pictures `images` (count handles); `cmd` (size bytes, its alignment at
// most 8) is copied. When the draw cannot be queued (one drawing thread, a picture that is the
// target's own memory) it is run now, on the calling thread, without limit of rows. Nothing without a
// target. `pixels`: about how many it draws, when far fewer than the box (a box of unknown rows).
// `cmdSaysAll`: false when cmd points at memory of its own (not pictures), whose content then
// changes without its bytes doing so.
void QueueBandDraw(int left, int top, int right, int bottom, const int* images, int count, BandDrawFn run,
                   const void* cmd, size_t size, int64_t pixels = -1, bool cmdSaysAll = true);

}  // namespace plat
