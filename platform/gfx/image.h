// Images: the handle table, drawable targets, loaders, derived views, soft and rule images.
//
// Handles are tagged int32 values: kind in bits 28-30, generation in bits 16-27, slot in bits
// 0-15. A valid handle is > 0; -1 reports failure. A deleted handle never aliases a later image
// (the generation changes), so stale handles fail safely.
//
// Pixels are 32-bit 0xAARRGGBB, non-premultiplied, top-down rows, stride in pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/sys/large_block.h"
#include "platform/types.h"

namespace plat {

// ---- image table ----

// A drawable image, all zero (transparent black with alpha, black without). -1 on failure
// (non-positive or oversized dimensions). Targets without alpha keep their stored alpha at 255.
int CreateTarget(int w, int h, bool alpha = false);
// A blank opaque image (black, alpha 255), e.g. for CaptureRegion.
int CreateImage(int w, int h);
// Loads a picture through the file layer; the format is taken from the content (PNG, JPEG,
// BMP incl. RLE8, TIFF). -1 on failure.
int LoadImage(const SjisString& path);
int LoadImageFromMemory(const void* bytes, size_t n);
// A view of a rectangle of img that shares its pixels. -1 when the rectangle is not inside.
int DeriveImage(int img, int x, int y, int w, int h);
// 0 and the size, or -1 on a bad handle (w and h untouched).
int GetImageSize(int img, int* w, int* h);
// A bad handle is ignored. Deleting the current render target leaves no target set.
void DeleteImage(int img);
bool IsImageValid(int img);
// The pixel at (x, y) as 0xAARRGGBB (alpha 255 on images without alpha). False and 0 outside the
// image or on a bad handle.
bool GetImagePixel(int img, int x, int y, uint32_t* argb);
// How many times the image has been written (drawn into, cleared, written through its pixels) so
// far: unchanged between two calls means nothing touched it. 0 on a bad handle.
uint64_t GetImageWrites(int img);
// Every image, soft image and rule image is released (platform shutdown).
void DeleteAllImages();

// ---- decoded pictures ----

// Every picture decoded for the game (LoadImage, LoadSoftImage, LoadRuleImage and their forms from
// memory) is counted while it lives. A load of a file whose picture an earlier load still holds
// (the same engine path, ASCII case and '/' or '\' aside, through the same file source, with no file
// written since) shares its pixels read-only and reads and decodes nothing; a write into a loaded
// picture (a draw onto it, a filter or a paste into it) first gives that load a copy of its own.
// Pixels no load holds any more are freed. All of them together take at most
// kMaxDecodedPictureBytes: a load or copy that would pass it is refused (the load fails as for a
// damaged file, the write does not happen), before any of its pixels are made.
constexpr int64_t kMaxDecodedPictureBytes = int64_t(1) << 30;
// Bytes of decoded pixels alive now.
int64_t DecodedPictureBytes();
// Whether the last picture load failed for want of room under the cap (false after one that
// succeeded or failed for its file).
bool LastImageLoadHadNoRoom();
// Why the last picture load of this thread (LoadImage, LoadSoftImage, LoadRuleImage and their forms
// from memory) failed, and in whose words: the file layer's, the decoder's ("PNG: IDAT: CRC error")
// or the cap's. kNone and "" after one that succeeded.
enum class ImageLoadFailure {
    kNone,
    kFileMissing,     // no such file
    kFileUnreadable,  // the file is there but does not read (too large, not opened, cut short)
    kNotAPicture,     // its content is no picture format the engine decodes, nor a movie
    kDamaged,         // a picture format whose content does not decode (or a movie that does not play)
    kNoRoom,          // refused under kMaxDecodedPictureBytes
};
ImageLoadFailure LastImageLoadFailure();
const std::string& LastImageLoadError();

// ---- render target ----

// All later drawing goes to img; resets the clip rectangle to the whole target. -1 on a bad
// handle (the target is unchanged), else 0.
int SetRenderTarget(int img);
int GetRenderTarget();  // -1 when none
// Fills the current target with the clear colour (alpha 0 on alpha targets, 255 otherwise).
void SetClearColor(int r, int g, int b);
void ClearTarget();

// Copies [x1,x2) x [y1,y2) of the current target into dstImg at (0,0), alpha 255. -1 when
// there is no target or dstImg is bad; parts outside the target are left untouched.
int CaptureRegion(int x1, int y1, int x2, int y2, int dstImg);
// Writes [x1,x2) x [y1,y2) of the current target as a 24-bit bottom-up BMP through
// WriteWholeFile. 0 on success, -1 on failure.
int SaveRegionBmp(int x1, int y1, int x2, int y2, const SjisString& path);

// ---- soft (CPU) images ----

int LoadSoftImage(const SjisString& path);
int LoadSoftImageFromMemory(const void* bytes, size_t n);
// false and zeros outside the image or on a bad handle.
bool GetSoftPixel(int h, int x, int y, int* r, int* g, int* b, int* a);
int GetSoftImageSize(int h, int* w, int* hgt);
void DeleteSoftImage(int h);

// ---- colour values ----

// The kit's colour value: 0x00RRGGBB.
inline uint32_t MakeColor(int r, int g, int b) {
    return (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

namespace gfx {

// Direct pixel access for the platform's own code (present, frame dumps, filters, fonts).
struct Surface {
    uint32_t* pixels;  // first pixel of the image (a derived image points into its parent)
    int width, height;
    int stride;  // in pixels
    bool hasAlpha;
    uint8_t spare[3] = {};  // no padding: queued draws holding a surface are compared as bytes
};
// nullptr on a bad handle. The pointer stays valid until the image is deleted. This is the
// reading way to the pixels, which finishes the draws still queued (any image's) first: code that
// keeps the pointer across later draws calls it again before reading. Code that writes the pixels
// through it calls NoteWrite (gfx_internal.h) after, or the renderer may keep drawing a cached
// copy of the old pixels.
const Surface* LookupSurface(int handle);
// The writing way: the same, once pixels the picture shares with other loads of its file are its
// own (see "decoded pictures"), with the write counted (as NoteWrite does); nullptr on a bad handle
// or when its copy would pass the cap, and then nothing may be written.
Surface* LookupSurfaceForWriting(int handle);

// Pixel memory starts on a cache line, so the vector kernels' rows of a picture whose width is a
// multiple of 16 never straddle two lines (a plain large allocation starts 16 bytes past a page);
// large pictures are whole 2 MB pages (platform/sys/large_block.h). Growing a buffer without a
// value (resize(n)) leaves the new pixels unset: a decoder that writes every pixel pays no clearing
// first; the buffers the image table makes are filled.
template <typename T>
using CacheLineAllocator = BlockAllocator<T>;
using PixelBuffer = std::vector<uint32_t, CacheLineAllocator<uint32_t>>;

// Decoded picture: tightly packed 0xAARRGGBB rows (every pixel written by the decoder).
struct DecodedImage {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    PixelBuffer pixels;
};
// Pictures with a side over 16384 or more than 16M pixels are refused.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;
// The error of a decoder given room for fewer pixels than a picture within those limits has: it
// reads the header only and makes no pixel.
inline constexpr char kNoRoomForPicture[] = "no room for the picture's pixels";
// The error of DecodeImage for content that starts as no format it decodes.
inline constexpr char kNotAPictureFormat[] = "not a PNG, JPEG, BMP or TIFF picture";
Result<DecodedImage> DecodeImage(const uint8_t* bytes, size_t n, int64_t roomPixels = kMaxImagePixels);
// PNG: the common form (8-bit RGB or RGBA, not interlaced, no colour-changing chunk) is read by our
// own reader over libdeflate, which answers false for any other form and for any flaw; DecodeImage
// then decodes the file with libpng, whose pixels or error stand.
bool DecodePngDirect(const uint8_t* bytes, size_t n, DecodedImage* out, int64_t roomPixels = kMaxImagePixels);
Result<DecodedImage> DecodePngWithLibpng(const uint8_t* bytes, size_t n,
                                         int64_t roomPixels = kMaxImagePixels);
// Our BMP reader (uncompressed 1/4/8/24/32 bits, RLE8), and the BMP writer of SaveRegionBmp.
Result<DecodedImage> DecodeBmp(const uint8_t* bytes, size_t n, int64_t roomPixels = kMaxImagePixels);
std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, int w, int h, int stride);

}  // namespace gfx
}  // namespace plat
