// Fuzz target: compressed stored bytes of an archive file, decoded into a buffer of the size
// they claim (capped), and into one byte less.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/archive_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int64_t unpacked = DecodeArchiveData(data, size, nullptr, 0);
    if (unpacked < 0 || !ArchiveUnpackedSizePlausible(uint64_t(unpacked), size) || unpacked > (16 << 20))
        return 0;
    std::vector<uint8_t> out(static_cast<size_t>(unpacked));
    DecodeArchiveData(data, size, out.data(), out.size());
    if (unpacked > 0) DecodeArchiveData(data, size, out.data(), out.size() - 1);
    return 0;
}
