// The save container: a 24-byte header of six little-endian 32-bit fields ("vlz\0", 0, 0, the
// packed flag, the unpacked size, the stored size) followed by the record, LZSS-packed when
// that saves more than 8 bytes. Every save record (slots, the system save, replays) uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

constexpr size_t kContainerHeaderSize = 24;
// Largest record any reader accepts; a header that claims more is refused before allocating.
constexpr size_t kContainerMaxRecord = size_t(64) << 20;

struct ContainerHeader {
    uint32_t packed = 0;
    uint32_t unpackedSize = 0;
    uint32_t storedSize = 0;
};

enum class ContainerStatus {
    Ok,
    Missing,       // no file
    Damaged,       // bad magic, sizes beyond the file, a stream that ends early, ...
    SizeMismatch,  // a sound container of another record size (another version of the record)
};

struct ContainerRead {
    ContainerStatus status = ContainerStatus::Damaged;
    ContainerHeader header;
    std::vector<uint8_t> record;  // the unpacked record when status is Ok
    std::string error;            // what was wrong, for the log
    bool ok() const { return status == ContainerStatus::Ok; }
};

// Packs a record into container bytes (stored unchanged when packing does not pay).
std::vector<uint8_t> BuildContainer(const uint8_t* record, size_t size);

// Reads container bytes. expectedSize 0 accepts any unpacked size up to kContainerMaxRecord;
// otherwise a different unpacked size gives SizeMismatch (the header is still filled in).
ContainerRead ParseContainer(const uint8_t* bytes, size_t size, size_t expectedSize);

// A whole record, as the `head` of the readers below.
constexpr size_t kWholeRecord = SIZE_MAX;

// The head of a record: its first `head` bytes (all of a shorter record) in `record`, the header
// checked as ParseContainer checks it. `bytes` may hold only the file's first `size` bytes of its
// `fileSize`; ContainerHeadBytes(head) of them are always enough, and a record is not unpacked
// past its head.
ContainerRead ParseContainerHead(const uint8_t* bytes, size_t size, size_t fileSize, size_t expectedSize,
                                 size_t head);
// How many bytes of a file a head of `head` bytes can need: the header and a stream of literals.
size_t ContainerHeadBytes(size_t head);

// Writes a record as a container file through the atomic whole-file writer; the
// plat::WriteWholeFile result (0 on success).
int WriteContainerFile(const plat::SjisString& path, const uint8_t* record, size_t size);

// Loads and reads a container file (plain file through the kit's file layer); with a `head`, only
// the file's first ContainerHeadBytes(head) bytes are read and the record is that head.
ContainerRead LoadContainerFile(const plat::SjisString& path, size_t expectedSize, size_t head = kWholeRecord);
