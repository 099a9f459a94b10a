/*
 * Turns a surface of packed 32-bit pixels into PNG bytes with libpng's simplified write API and
 * stores them as numbered files in a dump folder. Two helpers append one line per frame to
 * plain-text logs. WriteFrameDump calls EncodePng first and writes nothing when encoding fails.
 * Each file is opened, written and closed within one call, so nothing is kept between calls.
 */
#include "platform/display/frame_dump.h"

#include <png.h>
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace plat::detail {

std::vector<uint8_t> EncodePng(const gfx::Surface& s) {
    if (s.pixels == nullptr || s.width <= 0 || s.height <= 0 || s.stride < s.width) return {};
    const int channels = s.hasAlpha ? 4 : 3;
    // Rows are packed with no padding because the write call below is given a row stride of 0,
    // which libpng takes as width times channels.
    std::vector<uint8_t> rows(static_cast<size_t>(s.width) * s.height * channels);
    uint8_t* out = rows.data();
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* in = s.pixels + static_cast<size_t>(y) * s.stride;
        for (int x = 0; x < s.width; ++x) {
            // Red is in bits 16-23, green in 8-15, blue in 0-7 and alpha in 24-31. For example,
            // 0x80112233 becomes the bytes 11 22 33, followed by 80 when there is alpha.
            uint32_t p = in[x];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
            if (channels == 4) *out++ = static_cast<uint8_t>(p >> 24);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(s.width);
    image.height = static_cast<png_uint_32>(s.height);
    image.format = s.hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // One pass into a buffer of the largest size the image can take, rather than a first pass
    // that only measures.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rows.data(), 0, nullptr) || size == 0) {
        png_image_free(&image);
        return {};
    }
    png.resize(size);
    return png;
}

bool WriteFrameDump(const std::string& dir, int presentCount, const gfx::Surface& s, std::string* error) {
    std::vector<uint8_t> png = EncodePng(s);
    if (png.empty()) {
        if (error) *error = "cannot encode the frame";
        return false;
    }
    std::error_code ec;
    std::filesystem::path folder(dir.empty() ? std::string(".") : dir);
    // A failure here is ignored; it shows up when the fopen below fails.
    std::filesystem::create_directories(folder, ec);
    char name[32];
    // The name uses six zero-padded digits: a count of 42 gives "frame-000042.png".
    std::snprintf(name, sizeof name, "frame-%06d.png", presentCount);
    std::filesystem::path path = folder / name;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    bool ok = f && std::fwrite(png.data(), 1, png.size(), f.get()) == png.size();
    // Closing is checked too, because buffered bytes may fail only when flushed at close; release
    // keeps the deleter from closing the file a second time.
    if (f && std::fclose(f.release()) != 0) ok = false;
    if (!ok && error) *error = "cannot write " + path.string();
    return ok;
}

void LogDumpedFrame(const std::string& dir, int frame, bool presented) {
    std::error_code ec;
    std::filesystem::path folder(dir.empty() ? std::string(".") : dir);
    std::filesystem::create_directories(folder, ec);
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen((folder / "frames.txt").c_str(), "a"), &std::fclose);
    if (f) std::fprintf(f.get(), "%d %s\n", frame, presented ? "presented" : "kept");
}

void LogPresent(const std::string& path, int presentCount) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t us = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    // If the log cannot be opened, the line is dropped without any report.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "a"), &std::fclose);
    if (f) std::fprintf(f.get(), "%d %" PRId64 "\n", presentCount, us);
}

}  // namespace plat::detail
