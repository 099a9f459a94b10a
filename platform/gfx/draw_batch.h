// Batches of picture draws: many small draws (a part-animated sprite's parts) queued as one draw
// whose replay sets each of them up and draws it within the replaying thread's band, so that with
// several drawing threads the set-up runs on the drawing threads instead of on the recording one.
#pragma once

#include <cstdint>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"

namespace plat {

// While a batch lives on the thread that draws, the picture draws made there (DrawImage,
// DrawImageRegion, DrawImageRegionStretched, DrawImageRotated[Pivot], DrawImageQuad) are gathered
// with the render state of each, and queued as one draw when the batch ends, or sooner: before any
// other draw and before the queue is finished (to read or write pixels). The pixels are those of
// making each draw in turn. With one drawing thread a batch does nothing; an inner batch does
// nothing either.
class PictureBatch {
public:
    PictureBatch();
    ~PictureBatch();
    PictureBatch(const PictureBatch&) = delete;
    PictureBatch& operator=(const PictureBatch&) = delete;

private:
    bool open_ = false;
};

}  // namespace plat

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
