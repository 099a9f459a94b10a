/*
 * Writes and reads the save container. BuildContainer writes the header fields with PutU32 ahead
 * of the LZSS stream or the raw record. ParseContainerHead checks the magic and the sizes against
 * the file before allocating, then unpacks or copies at most the requested head. ParseContainer
 * does the same for a whole buffer. Failures go through Fail, so only a size mismatch returns the
 * parsed header.
 */
#include "core/codec/container.h"

#include <algorithm>

#include "core/codec/lzss.h"

namespace {

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

ContainerRead Fail(ContainerStatus status, std::string error) {
    ContainerRead r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

}  // namespace

std::vector<uint8_t> BuildContainer(const uint8_t* record, size_t size) {
    std::vector<uint8_t> packed;
    // A zero result from LzssEncode selects the packed stream; any other result stores the record
    // unchanged. Example: a 100-byte record packed to 60 bytes gives 84 bytes with flag 1 and
    // sizes 100 and 60.
    const bool isPacked = LzssEncode(record, size, packed) == 0;
    const size_t stored = isPacked ? packed.size() : size;
    std::vector<uint8_t> out(kContainerHeaderSize + stored);
    out[0] = 'v';
    out[1] = 'l';
    out[2] = 'z';
    out[3] = 0;
    PutU32(&out[4], 0);
    PutU32(&out[8], 0);
    PutU32(&out[12], isPacked ? 1 : 0);
    PutU32(&out[16], uint32_t(size));
    PutU32(&out[20], uint32_t(stored));
    const uint8_t* data = isPacked ? packed.data() : record;
    if (stored) std::copy(data, data + stored, out.begin() + kContainerHeaderSize);
    return out;
}

ContainerRead ParseContainer(const uint8_t* bytes, size_t size, size_t expectedSize) {
    return ParseContainerHead(bytes, size, size, expectedSize, kWholeRecord);
}

size_t ContainerHeadBytes(size_t head) {
    // Example: head 16 needs 24 + 16 + 1 + 2 = 43 bytes. A head above the record limit is capped
    // at the largest valid container.
    if (head > kContainerMaxRecord) return kContainerHeaderSize + kContainerMaxRecord;
    // One flag byte for every eight literals, and one byte more: a back-reference whose first byte
    // ends the head still takes its two bytes.
    return kContainerHeaderSize + head + 1 + (head + 7) / 8;
}

ContainerRead ParseContainerHead(const uint8_t* bytes, size_t size, size_t fileSize, size_t expectedSize,
                                 size_t head) {
    // A buffer longer than the file is clamped, so the file's length governs every later check.
    if (size > fileSize) size = fileSize;
    if (size < kContainerHeaderSize)
        return Fail(ContainerStatus::Damaged, "shorter than the container header");
    if (bytes[0] != 'v' || bytes[1] != 'l' || bytes[2] != 'z' || bytes[3] != 0)
        return Fail(ContainerStatus::Damaged, "not a save container (bad magic)");
    ContainerHeader h;
    h.packed = GetU32(bytes + 12);
    h.unpackedSize = GetU32(bytes + 16);
    h.storedSize = GetU32(bytes + 20);
    // The mismatch is tested before the range check and keeps the header, so the caller still sees
    // the other record size.
    if (expectedSize != 0 && h.unpackedSize != expectedSize) {
        ContainerRead r =
            Fail(ContainerStatus::SizeMismatch, "record size " + std::to_string(h.unpackedSize) +
                                                    ", expected " + std::to_string(expectedSize));
        r.header = h;
        return r;
    }
    if (h.unpackedSize > kContainerMaxRecord)
        return Fail(ContainerStatus::Damaged, "record size out of range");
    // fileSize is at least the header size here, since size was clamped to it and then checked, so
    // the subtraction cannot wrap.
    if (h.storedSize > fileSize - kContainerHeaderSize)
        return Fail(ContainerStatus::Damaged, "stored size beyond the end of the file");
    ContainerRead r;
    r.header = h;
    const uint8_t* data = bytes + kContainerHeaderSize;
    // have is the stored data the buffer actually holds, which is less than storedSize when only
    // the file's start was read.
    const size_t have = std::min<size_t>(h.storedSize, size - kContainerHeaderSize);
    const size_t n = std::min<size_t>(h.unpackedSize, head);
    if (h.packed != 0) {
        if (h.unpackedSize == 0) return Fail(ContainerStatus::Damaged, "packed record of size 0");
        r.record.resize(n);
        // LzssDecode must fill all n bytes from the have input bytes. A stream cut short by a
        // partial read fails here as damage.
        if (n != 0 && LzssDecode(data, have, r.record.data(), n) != kLzssOk)
            return Fail(ContainerStatus::Damaged, "packed data ends early");
    } else {
        if (h.unpackedSize > h.storedSize)
            return Fail(ContainerStatus::Damaged, "stored data shorter than the record");
        if (n > have) return Fail(ContainerStatus::Damaged, "stored data shorter than the record");
        r.record.assign(data, data + n);
    }
    r.status = ContainerStatus::Ok;
    return r;
}
