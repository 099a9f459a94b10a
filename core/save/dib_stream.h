// One Windows bitmap in memory: read from a BMP file (uncompressed or 8-bit run-length), shrunk
// to the save-slot thumbnail size, written back as a bottom-up BMP. Every size, colour count
// and run is checked against the file and the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

class DibStream {
public:
    static constexpr int kThumbnailWidth = 137;
    static constexpr int kThumbnailHeight = 77;
    // Largest pixel block accepted (a 4096 x 4096 32-bit picture).
    static constexpr size_t kMaxImageBytes = size_t(64) << 20;

    virtual ~DibStream() = default;

    // Reads a BMP through the kit's file layer (archives included). The previous bitmap is
    // dropped first. False (and no bitmap) for a missing, damaged or unsupported file.
    bool Load(const plat::SjisString& path);
    bool LoadFromMemory(const uint8_t* bytes, size_t size);
    // Replaces the pixels by a 137 x 77 picture of the same depth, colours and row order.
    bool MakeThumbnail();
    // Writes the bitmap as a bottom-up BMP file through the atomic writer.
    bool Save(const plat::SjisString& path) const;
    // The bytes Save writes (empty without a bitmap).
    std::vector<uint8_t> Serialize() const;

    bool loaded() const { return !header_.empty(); }
    int32_t width() const;
    int32_t height() const;  // negative: rows stored top-down
    int bitsPerPixel() const;
    uint32_t colours() const;
    size_t stride() const { return Stride(bitsPerPixel(), width()); }
    const std::vector<uint8_t>& header() const { return header_; }  // 40 bytes + colour table
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // rows as stored
    std::string error() const { return error_; }

    static size_t Stride(int bpp, int32_t width) {
        return ((size_t(bpp) * size_t(width) + 31) / 8) & ~size_t(3);
    }

private:
    bool Fail(std::string why);
    void Clear();

    std::vector<uint8_t> header_;
    std::vector<uint8_t> pixels_;
    std::string error_;
};
