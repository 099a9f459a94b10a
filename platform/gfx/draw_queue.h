// Draws recorded in order and replayed in horizontal bands of their target by a small pool of worker
// threads (platform-internal). Each band replays every draw that reaches its rows, limited to them,
// so the pixels are exactly those of drawing on one thread: a draw writes only the rows it is
// given and reads only pictures that are not being drawn onto. Whatever else touches pixels (a
// lookup for reading or writing, a filter, a capture, a deletion) first finishes what is queued.
//
// Once the queued draws cover enough pixels, the workers start replaying them while the calling
// thread goes on recording; a queue that never does (a small frame) is drawn on the calling thread.
// Workers with nothing to draw sleep. Queues the workers held up (set aside by the scheduler on a
// machine with other load while they held rows), the last few taken together, have fewer threads
// draw the next ones, down to the calling thread alone, and more are tried again now and then. A
// band held by a worker that has not begun drawing it is drawn by the calling thread instead, once
// that thread, its own rows done, has waited as long as drawing a band takes it; a band begun is
// left to its holder (its draw under way writes the band's rows).
// Each kind of queue (its target and the first picture it reads) is drawn the way that has cost
// the calling thread less, as measured from its first draw to its finish: by the threads, or by
// the calling thread alone as one thread draws (a queue of many small draws may cost more to record
// than to draw); the other way is tried now and then. Those choices are draw_load.h's, timed by
// draw_clock.h's clock; the frames kept, draw_frame.h's; the gate threads sleep at, draw_gate.h's.
// With one thread (VG_DRAW_THREADS=1) every draw runs at once on the calling thread, but for those
// begun by BeginBanded (large 1:1 draws: a background and its layers), which are queued and
// replayed by the calling thread in bands of rows, each band drawn by every queued draw in turn
// while its rows are in the caches.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/gfx/image.h"

namespace plat::gfx {

// Rows [top, bottom) of the target a replay may write; `next` rows below them are the band the same
// thread replays next, their pictures' rows small enough for the second-level cache to hold them
// beside this band's, so a draw may start fetching them while it draws this band (0: none).
struct Band {
    int top = INT_MIN, bottom = INT_MAX;
    int next = 0;
};

struct BlendedRows;

// Fetches the cache line of p to be written soon.
inline void FetchForWrite(const void* p) {
#if defined(__x86_64__)
    // prefetchw: a no-op on processors that do not know it.
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

namespace queue {

using RunFn = void (*)(const void* cmd, Band band);
// A queued draw whose band may be one picture's rows blended onto the target says so: true with
// them in `out`, false when the band is to be drawn by running the draw. A one-thread replay blends
// consecutive such draws over the same rows in one pass.
using RowsOfFn = bool (*)(const void* cmd, Band band, BlendedRows* out);

// Readies the queue for a draw onto dst that reads `reads` and `reads2` (nullptr: none): true when the
// draw is to be recorded, false when it runs now. A draw onto another target than the queued
// ones finishes the queue first; so does one that reads its own target's memory, which then runs
// alone.
bool Begin(const Surface* dst, const Surface* reads, const Surface* reads2 = nullptr);
// Begin for a draw that is queued even with one thread, to be replayed in bands of rows with the
// draws queued before and after it.
bool BeginBanded(const Surface* dst, const Surface* reads);
// Queues a command of `size` bytes (copied) run by `run`, writing at most columns [left, right)
// and rows [top, bottom) of the target, and about `pixels` of them when that box is far larger than
// what it draws, or costing as much as blending `pixels` when its pixels cost more (-1: the box).
// Only after Begin said true.
void Record(int left, int top, int right, int bottom, RunFn run, const void* cmd, size_t size, size_t align,
            RowsOfFn rowsOf = nullptr, int64_t pixels = -1);
// The copy of the command recorded last when `run` runs it and no drawing thread may read it yet,
// so that the caller may add to it (then Widen); nullptr otherwise. Only after Begin said true.
void* Last(RunFn run);
// Widens the rows and columns the command recorded last writes to take in [left, right) x
// [top, bottom), as Record takes them. Only after Last gave that command.
void Widen(int left, int top, int right, int bottom);
// Copies n bytes into the queue's own memory, valid until the queue is finished. Only after Begin
// said true.
const void* Keep(const void* bytes, size_t n);
// Room for n bytes in the queue's own memory, as Keep gives, for the caller to fill before the draw
// that reads them is recorded (a draw's own copy of rows it gathers from elsewhere, copied once).
// Only after Begin said true.
void* KeepRoom(size_t n);
// Whether draws are queued for drawing threads (more than one thread draws, and the calling thread
// does not draw the queue alone), so a draw may leave work to them that it would otherwise do at once.
bool Threaded();
// A number that changes whenever the queue's own memory is given up (the queue finished): what Keep
// returned under one number may be read by the draws queued while it stays the same.
uint64_t KeptGeneration();
// The turns the workers have taken waiting for work since they were first started: one each time
// one wakes, and one for every quarter of the 50 microseconds one may spin (right after a job, or
// while the queue it replays is still recorded). Idle workers asleep add none.
uint64_t IdleTurns();
// The times the calling thread went to sleep waiting for rows or parts other threads held (it
// spins first: a few milliseconds where the process has a core for each thread that draws, else
// as long as a worker).
uint64_t CallerSleeps();
// The threads drawing the next queues: DrawThreads() at most, fewer while the workers, set aside
// by the scheduler for other programs while they held rows of a frame, kept the frames waiting
// so long that the threads drew them little faster than one would (tried again now and then).
int ActiveThreads();
// Test hook: true has each worker, once per queue, hold its own band as soon as it takes it,
// drawing nothing, until HoldBands(false): as one set aside by the scheduler while it held rows.
// `begun`: set aside once it has begun drawing them (its rows may be half drawn: the others wait
// for it); else before (the game's thread may take the band over, see BandsTakenOver).
void HoldBands(bool hold, bool begun = true);
// The bands the game's thread drew in place of a worker holding them that had not begun drawing
// them (set aside by the scheduler between taking a band and drawing it), once the game's thread,
// its own rows done, had waited as long as it took to draw a band: a band begun is left to its
// holder, whose draw under way is writing its rows.
uint64_t BandsTakenOver();
// The workers holding their band so now (HoldBands).
int BandsHeld();
// Whether the calling thread waits now on rows other threads hold, with nothing left to take:
// 0 not, 1 spinning, 2 asleep (or about to sleep).
int CallerWaiting();
// The workers asleep (or about to sleep) waiting for work, or left out while fewer threads draw.
int WorkersAsleep();
// The queues the game's thread drew alone, each draw at once, as the threads cost it more (a queue
// of many small draws, whose recording for the threads costs more than drawing them): counted
// since another count of threads was last set.
uint64_t QueuesAlone();
// The RunParts jobs the game's thread ran alone, as the threads cost it more (each kind of parts,
// the routine they run, is run the way that costs it less, as queues are): counted since another
// count of threads was last set.
uint64_t PartsAlone();
// Test hook: true has every queue drawn by the threads (as many as the load leaves), and the parts
// of every RunParts run by them, never by the game's thread alone for its cost, so that tests of
// the threads' bytes keep testing them.
void KeepThreads(bool keep);

// Finishes the queue like FlushDraws, each band then also running rows(ctx, top, bottom) on its own
// rows [top, bottom) once its draws are done (while they are fresh in its thread's caches): true
// when the queue was replaying draws onto `target` in bands whose edges are multiples of `multiple`
// (a divisor of 8), and none of the queued draws reads `writes`, which rows() may write. False,
// with nothing done, otherwise.
using RowsFn = void (*)(void* ctx, int top, int bottom);
bool FinishWithRows(const Surface* target, const Surface* writes, int multiple, RowsFn rows, void* ctx);

template <typename F>
void Invoke(const void* cmd, Band band) {
    (*static_cast<const F*>(cmd))(band);
}
template <typename F>
bool InvokeRows(const void* cmd, Band band, BlendedRows* out) {
    return static_cast<const F*>(cmd)->Rows(band, out);
}

// Frames. The draws onto the picture a frame is presented from are held from one EndFrame to the
// next (with any number of threads), and EndFrame ends the frame: true when its draws were dropped
// because drawing them would leave the picture as it is (the same commands and kept bytes as the
// last frame drawn whole, every picture they read at the same count of writes, the picture not
// written otherwise, and the first such repeat seen to leave its pixels unchanged); false when
// they are to be drawn as usual (LeaveDrawsToThreads or FlushDraws). Anything that draws them
// before (a flush, another target drawn meanwhile) makes the frame one that is drawn.
bool EndFrame(const Surface* target);
// Pixels written by other means than a queued draw (image_table.cpp's look-ups for writing).
void NoteWrite(const Surface& s);
// A draw just queued that points at memory other than pictures and kept bytes (a cache whose
// entries are made anew at the same address) tells what it is: the bytes join what the frame is
// compared by. nullptr: memory the queue cannot compare; the frame is then always drawn.
void Note(const void* bytes, size_t n);
// Draws no longer held for a frame until the next EndFrame.
void StopFrames();

using PartFn = void (*)(void* ctx, int part);
void RunParts(int parts, PartFn fn, void* ctx);

}  // namespace queue

// Runs draw(Band) now, or queues it when `record` (queue::Begin's answer), with rowsOf and pixels as
// Record takes them. draw must be trivially copyable: it is copied as bytes.
template <typename F>
void QueueDraw(bool record, int left, int top, int right, int bottom, const F& draw,
               queue::RowsOfFn rowsOf = nullptr, int64_t pixels = -1) {
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>);
    if (!record) {
        draw(Band{});
        return;
    }
    queue::Record(left, top, right, bottom, &queue::Invoke<F>, &draw, sizeof(F), alignof(F), rowsOf, pixels);
}

// QueueDraw of a draw that also tells its band's rows as draw.Rows(Band, BlendedRows*) (queue::RowsOfFn).
template <typename F>
void QueueRowsDraw(bool record, int left, int top, int right, int bottom, const F& draw) {
    QueueDraw(record, left, top, right, bottom, draw, &queue::InvokeRows<F>);
}

// Finishes the queue, then runs part(i) for every i in [0, parts), shared among the drawing threads
// and the calling thread (or on the calling thread alone, for a kind of parts that costs it less so:
// see queue::PartsAlone), and returns once all are done. Parts must not draw.
template <typename F>
void RunParts(int parts, const F& part) {
    queue::RunParts(
        parts, [](void* ctx, int i) { (*static_cast<const F*>(ctx))(i); },
        const_cast<void*>(static_cast<const void*>(&part)));
}

// Finishes every queued draw (the pixels are then final). Cheap when nothing is queued.
void FlushDraws();
// Leaves what is queued to the drawing threads to finish while the calling thread goes on (a frame
// shown once drawn, while the game updates the next one): the queue takes no more draws, and the
// next draw or FlushDraws waits for what is left. Nothing with one drawing thread, or while the
// queue is too small to be handed to the workers.
void LeaveDrawsToThreads();
// The number of threads that draw: VG_DRAW_THREADS, or by default half the cores the process may
// run on, at most 4; at least 1.
int DrawThreads();
// Sets it (tests, benchmarks); 0 goes back to the default. Finishes the queue first.
void SetDrawThreads(int n);
// Finishes the queue and stops the workers (platform shutdown); later draws start them again.
void StopDrawThreads();
// The program is ending: drops what is queued, stops the workers, and draws on the calling thread
// from then on. Called before the pictures the queued draws use are freed.
void RetireDraws();

}  // namespace plat::gfx
