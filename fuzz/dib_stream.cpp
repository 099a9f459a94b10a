// Bitmap files from untrusted bytes: reading, shrinking and writing stay inside their buffers,
// and what is written reads back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/save/dib_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibStream dib;
    if (!dib.LoadFromMemory(data, size)) return 0;
    std::vector<uint8_t> plain = dib.Serialize();
    DibStream again;
    if (!again.LoadFromMemory(plain.data(), plain.size()) || again.Serialize() != plain) std::abort();
    if (!dib.MakeThumbnail()) std::abort();
    std::vector<uint8_t> thumb = dib.Serialize();
    if (!again.LoadFromMemory(thumb.data(), thumb.size()) || again.width() != DibStream::kThumbnailWidth)
        std::abort();
    return 0;
}
