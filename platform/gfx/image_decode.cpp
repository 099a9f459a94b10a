// Picture decoding from memory: the format is taken from the first bytes, never from a name.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/gfx/image.h"
#include "platform/sys/lazy_library.h"

namespace plat::gfx {
namespace {

using R = Result<DecodedImage>;

// Only a positive size within both the side limit and the pixel limit passes. The product is taken
// in 64 bits, so 16384 by 16384 (268435456 pixels) is refused against 16777216 rather than
// overflowing.
bool SizeOk(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// Most any decoder may hold at once besides the picture itself: a picture of the largest size with
// 16-bit samples and an alpha channel fits.
constexpr uint64_t kMaxDecoderBytes = uint64_t(kMaxImagePixels) * 16;

}  // namespace

// libpng's simplified reader works in two steps. The begin call reads the header only, so the size
// and room checks refuse a picture before any pixel memory is made; the finish call then writes
// straight into the output. Every return after a successful begin frees the png_image.
Result<DecodedImage> DecodePngWithLibpng(const uint8_t* b, size_t n, int64_t roomPixels) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, b, n)) return R::Fail(std::string("PNG: ") + img.message);
    if (!SizeOk(img.width, img.height)) {
        png_image_free(&img);
        return R::Fail("PNG: bad size");
    }
    // Example: a 2000 by 1000 picture needs 2000000 pixels, so with roomPixels 1500000 it fails
    // with kNoRoomForPicture. That exact text is what the loader compares against to tell the cap
    // from a damaged file.
    if (int64_t(img.width) * img.height > roomPixels) {
        png_image_free(&img);
        return R::Fail(kNoRoomForPicture);
    }
    DecodedImage out;
    out.width = int(img.width);
    out.height = int(img.height);
    // Palette with tRNS and colour types with alpha report an alpha channel.
    out.hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // BGRA bytes read as one little-endian uint32 give 0xAARRGGBB, so rows land in the packed
    // layout unchanged; the stride passed is width times 4 bytes.
    img.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB
    out.pixels.resize(size_t(img.width) * img.height);
    if (!png_image_finish_read(&img, nullptr, out.pixels.data(), int(img.width * 4), nullptr)) {
        // The message is copied before png_image_free, since the error text is built from it
        // afterwards.
        std::string msg = img.message;
        png_image_free(&img);
        return R::Fail("PNG: " + msg);
    }
    // Pictures without alpha get 255 in the top byte of every pixel, whatever libpng wrote there.
    if (!out.hasAlpha)
        for (uint32_t& p : out.pixels) p |= 0xFF000000u;
    return R::Ok(std::move(out));
}

namespace {

// When the direct reader answers false, libpng decodes the whole file again, and its pixels or its
// error are what is returned; the partly filled out is dropped.
R DecodePng(const uint8_t* b, size_t n, int64_t roomPixels) {
    DecodedImage out;
    if (DecodePngDirect(b, n, &out, roomPixels)) return R::Ok(std::move(out));
    return DecodePngWithLibpng(b, n, roomPixels);
}

// mgr comes first, so the err pointer the library holds, which points at mgr, can be cast back to
// the whole JpegError in JpegFail.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces the library's fatal-error exit. It formats the message into the buffer and jumps back
// to the setjmp in DecodeJpegInto, so no library call returns after a fatal error.
void JpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, e->message);
    std::longjmp(e->jump, 1);
}
// Warnings and trace messages are dropped.
void JpegQuiet(j_common_ptr, int) {}

// Kept free of objects with destructors: longjmp may leave it.
bool DecodeJpegInto(const uint8_t* b, size_t n, int64_t roomPixels, DecodedImage* out, std::string* err) {
    jpeg_decompress_struct cinfo;
    JpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = JpegFail;
    jerr.mgr.emit_message = JpegQuiet;
    jerr.message[0] = 0;
    // Reached again by longjmp from any library call below: header reading, start, scanline reads
    // or finish. The decompressor is destroyed, and the formatted message becomes the error.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        *err = jerr.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, b, static_cast<unsigned long>(n));
    // With TRUE, a stream holding only tables and no image is a fatal error, taken through the
    // jump.
    jpeg_read_header(&cinfo, TRUE);
    if (!SizeOk(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        *err = "bad size";
        return false;
    }
    if (int64_t(cinfo.image_width) * cinfo.image_height > roomPixels) {
        jpeg_destroy_decompress(&cinfo);
        *err = kNoRoomForPicture;
        return false;
    }
    // Any other component count is refused here, before decompression starts.
    if (cinfo.num_components != 1 && cinfo.num_components != 3 && cinfo.num_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        *err = "unsupported component count";
        return false;
    }
    // Progressive pictures keep every coefficient: the library stops at the bound with an error.
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxDecoderBytes);
    // This colour space writes four bytes per pixel in B, G, R, A order, giving the same packed
    // layout as the PNG path.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    out->width = int(cinfo.output_width);
    out->height = int(cinfo.output_height);
    out->hasAlpha = false;
    out->pixels.resize(size_t(out->width) * size_t(out->height));
    // Reads one row per call, aimed straight at its place in the buffer; output_scanline advances
    // by the rows the library returns.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(out->pixels.data() + size_t(cinfo.output_scanline) * out->width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

R DecodeJpeg(const uint8_t* b, size_t n, int64_t roomPixels) {
    DecodedImage out;
    std::string err;
    if (!DecodeJpegInto(b, n, roomPixels, &out, &err))
        return R::Fail(err == kNoRoomForPicture ? err : "JPEG: " + err);
    // JPEG carries no alpha, so the top byte is set to 255.
    for (uint32_t& p : out.pixels) p |= 0xFF000000u;
    return R::Ok(std::move(out));
}

// libtiff client I/O over a memory buffer.
struct TiffMem {
    // The whole file; pos is the read offset, which TiffSeek keeps within size.
    const uint8_t* data;
    size_t size;
    size_t pos;
};
// Copies at most what remains after pos, and a negative length reads nothing. Example: with size
// 100, pos 90 and len 32, 10 bytes are copied and returned.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t len) {
    auto* m = static_cast<TiffMem*>(h);
    if (len < 0) return 0;
    size_t k = std::min<size_t>(size_t(len), m->size - std::min(m->pos, m->size));
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return tsize_t(k);
}
// The file is opened read-only ("rm"), so a write reports nothing written.
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
    return 0;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMem*>(h);
    // A seek is taken from the start, the current position or the end, then clamped to the size. A
    // seek past the end lands at the end, where reads return 0 bytes.
    uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
    uint64_t np = base + off;
    if (np > m->size) np = m->size;
    m->pos = size_t(np);
    return m->pos;
}
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<TiffMem*>(h)->size;
}
// Returning 0 means the buffer is not mapped, so libtiff reads through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff (and the codecs it pulls in) is loaded when the first TIFF picture is decoded.
#define VG_TIFF_FUNCTIONS(X)               \
    X(TIFFSetErrorHandler)                 \
    X(TIFFSetWarningHandler)               \
    X(TIFFOpenOptionsAlloc)                \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc) \
    X(TIFFClientOpenExt)                   \
    X(TIFFOpenOptionsFree)                 \
    X(TIFFGetField)                        \
    X(TIFFGetFieldDefaulted)               \
    X(TIFFClose)                           \
    X(TIFFIsTiled)                         \
    X(TIFFTileSize64)                      \
    X(TIFFStripSize64)                     \
    X(TIFFRGBAImageOK)                     \
    X(TIFFReadRGBAImageOriented)

// Holds one function pointer per name in VG_TIFF_FUNCTIONS.
struct TiffLibrary {
    std::string error;  // empty once every function is found
    VG_TIFF_FUNCTIONS(VG_LAZY_POINTER)
};

const TiffLibrary& Tiff() {
    // As a function-local static, the library is opened once, on the first TIFF decode. A failure
    // to load is kept in error and returned for every later TIFF.
    static const TiffLibrary tiff = [] {
        TiffLibrary f;
        const char* file = VG_TIFF_LIBRARY;
        void* lib = plat::OpenLazyLibrary(file, &f.error);
        VG_TIFF_FUNCTIONS(VG_LAZY_LOAD)
        if (f.error.empty()) {
            // Null handlers silence libtiff's messages; failures come back through return values
            // and emsg instead.
            f.TIFFSetErrorHandler(nullptr);
            f.TIFFSetWarningHandler(nullptr);
        }
        return f;
    }();
    return tiff;
}

R DecodeTiff(const uint8_t* b, size_t n, int64_t roomPixels) {
    const TiffLibrary& t = Tiff();
    if (!t.error.empty()) return R::Fail("TIFF: " + t.error);
    TiffMem mem{b, n, 0};
    // Every single allocation of the library is bounded too, whatever the header says.
    TIFFOpenOptions* options = t.TIFFOpenOptionsAlloc();
    if (!options) return R::Fail("TIFF: no memory");
    t.TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecoderBytes));
    TIFF* tif = t.TIFFClientOpenExt("memory", "rm", &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                    TiffMap, TiffUnmap, options);
    t.TIFFOpenOptionsFree(options);
    if (!tif) return R::Fail("TIFF: cannot open");
    uint32_t w = 0, h = 0;
    uint16_t extra = 0, *extraTypes = nullptr, spp = 1, bps = 1;
    // A missing width or length field leaves 0, which SizeOk refuses.
    t.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    t.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    t.TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    t.TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    // This field yields a count and a pointer to the sample types; only the count is used below.
    t.TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    if (!SizeOk(w, h)) {
        t.TIFFClose(tif);
        return R::Fail("TIFF: bad size");
    }
    if (int64_t(w) * h > roomPixels) {
        t.TIFFClose(tif);
        return R::Fail(kNoRoomForPicture);
    }
    // Colour, alpha and a few extra channels at most, in the depths a picture has; the buffer
    // for one strip or tile stays within the decoder bound (a tile may claim any size).
    if (spp < 1 || spp > 8 || (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16)) {
        t.TIFFClose(tif);
        return R::Fail("TIFF: unsupported samples (" + std::to_string(spp) + " of " + std::to_string(bps) +
                       " bits)");
    }
    // Example: a tiled file claiming 65536 by 65536 tiles of four 16-bit samples would need 32 GB
    // per tile. That is over kMaxDecoderBytes (268435456), so it is refused before any pixel is
    // read.
    const uint64_t block = t.TIFFIsTiled(tif) ? t.TIFFTileSize64(tif) : t.TIFFStripSize64(tif);
    if (block == 0 || block > kMaxDecoderBytes) {
        t.TIFFClose(tif);
        return R::Fail("TIFF: strip or tile too large");
    }
    DecodedImage out;
    out.width = int(w);
    out.height = int(h);
    // Any extra sample is taken as alpha when a pixel has at least two samples.
    out.hasAlpha = extra > 0 && spp >= 2;
    out.pixels.resize(size_t(w) * h);
    char emsg[1024] = "";
    if (!t.TIFFRGBAImageOK(tif, emsg) ||
        !t.TIFFReadRGBAImageOriented(tif, w, h, out.pixels.data(), ORIENTATION_TOPLEFT, 0)) {
        t.TIFFClose(tif);
        return R::Fail(std::string("TIFF: cannot decode ") + emsg);
    }
    t.TIFFClose(tif);
    // libtiff packs R in the low byte (ABGR) and hands out premultiplied colour; we keep
    // straight alpha.
    bool assoc = out.hasAlpha;
    for (uint32_t& p : out.pixels) {
        // Example: alpha 128 with red 64 gives (64*255+64)/128 = 128. Adding a/2 rounds to the
        // nearest value, and min caps any channel that exceeds its alpha at 255.
        uint32_t r = p & 255, g = (p >> 8) & 255, bl = (p >> 16) & 255, a = p >> 24;
        if (!out.hasAlpha) a = 255;
        // Alpha 0 is skipped, avoiding a division by zero, and alpha 255 needs no change.
        if (assoc && a && a < 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            bl = std::min<uint32_t>(255, (bl * 255 + a / 2) / a);
        }
        // Repacks libtiff's low-byte-red order as 0xAARRGGBB.
        p = a << 24 | r << 16 | g << 8 | bl;
    }
    return R::Ok(std::move(out));
}

}  // namespace

Result<DecodedImage> DecodeImage(const uint8_t* b, size_t n, int64_t roomPixels) {
    // A null pointer or fewer than 4 bytes counts as no picture, so every check below may read
    // b[0] to b[3]; only PNG needs all 8 signature bytes.
    if (!b || n < 4) return R::Fail(kNotAPictureFormat);
    if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(b, n, roomPixels);
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return DecodeJpeg(b, n, roomPixels);
    if (b[0] == 'B' && b[1] == 'M') return DecodeBmp(b, n, roomPixels);
    // Accepts both the little-endian ("II") and the big-endian ("MM") TIFF header, each with the
    // value 42 in its own byte order.
    if ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
        (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42))
        return DecodeTiff(b, n, roomPixels);
    return R::Fail(kNotAPictureFormat);
}

}  // namespace plat::gfx
