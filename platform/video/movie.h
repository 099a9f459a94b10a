// Movies as images: a movie file (Ogg Theora, or MP4, AVI, MPEG or WebM/Matroska read through
// FFmpeg) loaded through LoadImage becomes an image handle whose
// pixels are the current frame, decoded lazily on the main thread when the image is drawn or
// queried. Movie time is the platform clock since play started (virtual when headless) times
// the speed; the shown frame is floor(time * fps), clamped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Applies to movies opened next and stays set. On: the image is half the movie's width and its
// alpha is the luminance of the right half at the same place.
void SetMovieRightHalfAlpha(bool on);
bool MovieRightHalfAlpha();

// Starts or resumes at the current position. loop: wrap to frame 0 at the end; otherwise stop
// on the last frame and keep showing it. 0, or -1 when img is not a movie.
int MoviePlay(int img, bool loop);
int MoviePause(int img);
int MovieState(int img);  // 1 playing, 0 paused or ended, -1 not a movie
int MovieTellFrame(int img);
int MovieSeekFrame(int img, int frame);  // clamped to the movie
int MovieFrameCount(int img);
int64_t MovieTellMs(int img);
// The clock rate (1 normal). The soundtrack is muted while the rate is not 1.
int MovieSetSpeed(int img, double rate);
int MovieSetVolume(int img, int volume);  // 0..255, as for sounds

namespace detail {
// An image handle for a movie in memory, frame 0 decoded; -1 when it does not open as a movie.
int MovieLoadMemory(const uint8_t* bytes, size_t n);
// Whether any movie is loaded: most pictures looked up for drawing are none, and this spares them a call.
extern bool g_anyMovie;
// MovieRefresh once a movie is loaded.
void MovieRefreshLoaded(int img);
// Brings a movie image's pixels to the current time (no-op for other images).
inline void MovieRefresh(int img) {
    if (g_anyMovie) MovieRefreshLoaded(img);
}
// Frees the state and stops the soundtrack of movies whose images were deleted.
void MovieImagesDeleted();
void MovieShutdown();
}  // namespace detail

}  // namespace plat
