// Helpers shared by the test programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vgtest {

// The sanitizer build: tests that play long runs play a shorter span there, each saying what of it
// stays covered under the sanitizers; the normal build plays everything.
#if defined(VG_SANITIZE)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // disk path, no trailing '/'
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Path of a fixture under tests/data/.
std::string DataPath(const std::string& name);

// Whole file as bytes; empty when missing. Writes a file, creating its folders; a folder already
// on the disk under another case is written into, as the engine would read it (also for
// WritePngFile).
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Writes 0xAARRGGBB pixels, row by row, as a PNG file; false on failure.
bool WritePngFile(const std::string& path, const std::vector<uint32_t>& px, int w, int h);

// UTF-8 text written as a u8"" literal, as plain bytes (u8 literals are char8_t in C++20).
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// CRC-32 (the zip polynomial) bit by bit, apart from the engine's table: golden trailers of the
// save formats are derived with it.
inline uint32_t BitwiseCrc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A disk path in the engine's internal form: every '/' becomes '\'.
inline std::string EngineForm(std::string disk) {
    for (char& c : disk)
        if (c == '/') c = '\\';
    return disk;
}

}  // namespace vgtest
