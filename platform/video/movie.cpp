/*
 * Gives movies loaded as images their playback: a map from image handle to Movie holds each
 * movie's clock, play state and soundtrack handle, and Show copies the frame for the current time
 * into the image's surface. Every public call goes through Find, which also sweeps out movies
 * whose images were deleted; most then call Show, which runs Advance to wrap a loop or end a
 * once-play before picking the frame. Movie time is baseMs plus elapsed ticks times rate, so any
 * change of state, position or rate first re-bases baseMs and startTicks, then re-aligns the
 * soundtrack with SyncSound. g_anyMovie mirrors whether the map has entries.
 */
#include "platform/video/movie.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/sys/sys.h"
#include "platform/video/movie_file.h"

namespace plat {

namespace {

struct Movie {
    std::unique_ptr<video::MovieFile> file;
    // A handle above 0 is a live mixer sound; -1 means no soundtrack, and each sound call below
    // checks for > 0 first.
    int sound = -1;
    int soundRate = 0;
    bool playing = false;
    bool loop = false;
    double rate = 1.0;
    double baseMs = 0;        // movie time when play started (or the paused time)
    uint32_t startTicks = 0;  // platform clock when play started
    int shown = -1;           // frame whose pixels are in the image
};

// Built on first use and keyed by image handle; std::map keeps references to entries valid while
// others are added or erased.
std::map<int, Movie>& Movies() {
    static std::map<int, Movie> m;
    return m;
}
// Keeps detail::g_anyMovie up to date after movies are added or dropped.
void NoteMovies() {
    detail::g_anyMovie = !Movies().empty();
}
bool g_rightHalfAlpha = false;

// Frame-exact frame index of a movie time (the epsilon absorbs the rounding of frame starts).
int FrameOf(const video::MovieFile& f, double ms) {
    if (ms <= 0) return 0;
    // Example at 24000/1001 fps: StartOf(5) is 208.5416… ms, and converting that back can give
    // 4.9999999, so the 1e-7 keeps it on frame 5; times past the end clamp to the last frame.
    double frame = std::floor(ms * f.FpsNum() / (f.FpsDen() * 1000.0) + 1e-7);
    return frame >= f.FrameCount() - 1 ? f.FrameCount() - 1 : static_cast<int>(frame);
}
double StartOf(const video::MovieFile& f, int frame) {
    return frame * 1000.0 * f.FpsDen() / f.FpsNum();
}
double Duration(const video::MovieFile& f) {
    // The start of the frame one past the last: 300 frames at 30/1 fps gives 10000 ms.
    return StartOf(f, f.FrameCount());
}

void DropDeleted() {
    for (auto it = Movies().begin(); it != Movies().end();) {
        if (!gfx::FindEntry(it->first)) {
            if (it->second.sound > 0) SoundDelete(it->second.sound);
            // erase returns the next entry, and NoteMovies after each drop clears g_anyMovie once
            // the last movie goes.
            it = Movies().erase(it);
            NoteMovies();
        } else {
            ++it;
        }
    }
}

Movie* Find(int img) {
    auto it = Movies().find(img);
    if (it == Movies().end()) return nullptr;
    if (!gfx::FindEntry(img)) {
        // The image is gone, so its movie and any other stale ones are swept together rather than
        // this entry alone.
        DropDeleted();
        return nullptr;
    }
    return &it->second;
}

double Now(const Movie& m) {
    if (!m.playing) return m.baseMs;
    // The cast keeps the elapsed count modulo 2^32, so a wrapped clock still yields the small
    // elapsed value, which is then scaled by the speed.
    return m.baseMs + static_cast<uint32_t>(Ticks() - m.startTicks) * m.rate;
}

void SyncSound(Movie& m, double ms) {
    if (m.sound <= 0) return;
    // The position is in sample frames: 1500 ms at 44100 Hz gives 66150.
    detail::SoundSetPosition(m.sound, static_cast<int64_t>(ms * m.soundRate / 1000.0));
    if (m.playing)
        SoundPlay(m.sound, PlayType::Once, false);
    else
        SoundStop(m.sound);
}

// Advances the clock state (loop wrap, end of a once-play) and returns the frame to show.
int Advance(Movie& m) {
    double t = Now(m);
    double total = Duration(*m.file);
    if (m.playing && t >= total) {
        // Looping: a time of 10250 ms in a 10000 ms movie wraps to 250, and the clock and sound
        // restart there; a once-play instead freezes at the end and shows the last frame.
        if (m.loop && total > 0) {
            t = std::fmod(t, total);
            m.baseMs = t;
            m.startTicks = Ticks();
            SyncSound(m, t);
        } else {
            m.playing = false;
            m.baseMs = total;
            if (m.sound > 0) SoundStop(m.sound);
            return m.file->FrameCount() - 1;
        }
    }
    return FrameOf(*m.file, t);
}

void Show(int img, Movie& m) {
    int frame = Advance(m);
    // Decoding and copying happen only when the frame to show changes.
    if (frame == m.shown) return;
    m.file->DecodeFrame(frame);
    m.shown = frame;
    gfx::ImageEntry* e = gfx::LookupEntry(img);
    if (!e) return;
    const auto& px = m.file->Pixels();
    // Copied row by row because the surface stride may be wider than the movie's width.
    for (int y = 0; y < m.file->Height(); ++y)
        std::memcpy(e->surf.pixels + static_cast<size_t>(y) * e->surf.stride,
                    px.data() + static_cast<size_t>(y) * m.file->Width(), sizeof(uint32_t) * m.file->Width());
}

}  // namespace

void SetMovieRightHalfAlpha(bool on) {
    g_rightHalfAlpha = on;
}
bool MovieRightHalfAlpha() {
    return g_rightHalfAlpha;
}

int MoviePlay(int img, bool loop) {
    Movie* m = Find(img);
    if (!m) return -1;
    // Advance first, so a once-play that ran out is already paused at the full duration and the
    // next line sends it back to 0.
    Advance(*m);
    m->baseMs = Now(*m);
    // A once-played movie at its end starts again from the beginning.
    if (!m->playing && m->baseMs >= Duration(*m->file)) m->baseMs = 0;
    m->loop = loop;
    m->playing = true;
    m->startTicks = Ticks();
    SyncSound(*m, m->baseMs);
    Show(img, *m);
    return 0;
}

int MoviePause(int img) {
    Movie* m = Find(img);
    if (!m) return -1;
    // Show runs before the clock is frozen so the picture matches the paused time.
    Show(img, *m);
    m->baseMs = Now(*m);
    m->playing = false;
    if (m->sound > 0) SoundStop(m->sound);
    return 0;
}

int MovieState(int img) {
    Movie* m = Find(img);
    if (!m) return -1;
    Show(img, *m);
    return m->playing ? 1 : 0;
}

int MovieTellFrame(int img) {
    Movie* m = Find(img);
    if (!m) return -1;
    Show(img, *m);
    return m->shown;
}

int MovieSeekFrame(int img, int frame) {
    Movie* m = Find(img);
    if (!m) return -1;
    if (frame < 0) frame = 0;
    if (frame >= m->file->FrameCount()) frame = m->file->FrameCount() - 1;
    // Starts the clock from the chosen frame's start time without changing whether the movie
    // plays.
    m->baseMs = StartOf(*m->file, frame);
    m->startTicks = Ticks();
    SyncSound(*m, m->baseMs);
    Show(img, *m);
    return 0;
}

int MovieFrameCount(int img) {
    Movie* m = Find(img);
    return m ? m->file->FrameCount() : -1;
}

int64_t MovieTellMs(int img) {
    Movie* m = Find(img);
    if (!m) return -1;
    Show(img, *m);
    return static_cast<int64_t>(std::floor(Now(*m) + 1e-7));
}

int MovieSetSpeed(int img, double rate) {
    Movie* m = Find(img);
    // A NaN rate fails the >= 0 test and is refused.
    if (!m || !(rate >= 0) || !std::isfinite(rate)) return -1;
    // Time already elapsed at the old rate is folded into baseMs before the rate changes.
    m->baseMs = Now(*m);
    m->startTicks = Ticks();
    m->rate = rate;
    if (m->sound > 0) {
        detail::SoundSetMuted(m->sound, rate != 1.0);
        SyncSound(*m, m->baseMs);
    }
    return 0;
}

int MovieSetVolume(int img, int volume) {
    Movie* m = Find(img);
    if (!m) return -1;
    if (m->sound > 0) SoundSetVolume(m->sound, volume);
    return 0;
}

namespace detail {

bool g_anyMovie = false;

int MovieLoadMemory(const uint8_t* bytes, size_t n) {
    DropDeleted();
    auto opened = video::OpenMovieFile(bytes, n, g_rightHalfAlpha);
    if (!opened.ok()) return -1;
    Movie m;
    m.file = std::move(opened.value);
    int img = gfx::AddImage(m.file->Width(), m.file->Height(), g_rightHalfAlpha, 0xFF000000u, false);
    // On failure the movie file is freed with m as it goes out of scope; no sound has been made
    // yet.
    if (img < 0) return -1;
    auto src = m.file->OpenSound();
    if (src.ok()) {
        m.soundRate = src.value->Rate();
        m.sound = SoundAddSource(std::move(src.value));
    }
    // Show runs on the stored copy, whose address in the map stays fixed, so its shown frame is
    // kept.
    Movie& stored = Movies()[img] = std::move(m);
    NoteMovies();
    Show(img, stored);
    return img;
}

void MovieRefreshLoaded(int img) {
    auto it = Movies().find(img);
    if (it != Movies().end()) {
        Show(img, it->second);
        return;
    }
    // A view derived from a movie shares its pixels: bring that movie up to date.
    const gfx::ImageEntry* e = gfx::FindEntry(img);
    if (!e) return;
    for (auto& [movieImg, m] : Movies()) {
        const gfx::ImageEntry* me = gfx::FindEntry(movieImg);
        // A view counts as belonging to the movie when both entries point at the same pixel
        // buffer.
        if (me && me->buffer == e->buffer) Show(movieImg, m);
    }
}

void MovieImagesDeleted() {
    if (!Movies().empty()) DropDeleted();
}

void MovieShutdown() {
    // Sounds are deleted for every movie, whether or not its image still exists.
    for (auto& [img, m] : Movies())
        if (m.sound > 0) SoundDelete(m.sound);
    Movies().clear();
    NoteMovies();
}

}  // namespace detail

}  // namespace plat
