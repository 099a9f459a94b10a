// Fuzz target: an archive file image. Opening checks the header and tables; every entry the
// archive lists is then looked up by its path and read whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/archive/archive_key.h"
#include "core/archive/data_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    auto archive = CDataArchive::Open(std::make_unique<CMemoryArchiveStream>(std::move(bytes)),
                                      archive_key::kDefaultKeyString);
    if (!archive) return 0;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < archive->EntryCount() && i < 4096; ++i) {
        const ArchiveFileEntry& e = archive->Entry(i);
        int64_t found = archive->FindArchiveEntry(archive->EntryPath(i));
        if (e.IsDirectory()) {
            archive->ChangeArchiveDirectory(archive->EntryName(i));
            archive->ResetDirectory();
            continue;
        }
        if (found >= 0 && archive->Entry(size_t(found)).dataSize <= (64u << 20)) {
            archive->LoadWhole(archive->Entry(size_t(found)), out);
        }
        uint8_t piece[64];
        if (!e.IsCompressed() && e.dataSize > 0) archive->ReadStored(e, e.dataSize - 1, piece, 1);
    }
    return 0;
}
