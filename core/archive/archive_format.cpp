/*
 * Reads and writes the data-archive format: little-endian records, key scrambling, search names
 * and the LZ codec. Each of the header, file-entry and directory records has one transfer routine
 * driven by RecordIo, which either reads fields into the struct or writes them out, so the field
 * order for both directions is kept in one place. Version 6 widens offsets and sizes from 32 to 64
 * bits. The codec emits a 9-byte header (unpacked size, packed size, escape byte), then literals
 * and escape-prefixed back-references, and the decoder checks every length and distance against
 * both buffers.
 */
#include "core/archive/archive_format.h"

#include <algorithm>
#include <cstring>

#include "core/archive/archive_key.h"

namespace {

uint16_t Rd16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t Rd64(const uint8_t* p) {
    return uint64_t(Rd32(p)) | (uint64_t(Rd32(p + 4)) << 32);
}
void Wr16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Wr64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
// A 32-bit field of the older versions; all ones stands for the 64-bit all ones.
uint64_t Widen(uint32_t v) {
    return v == 0xFFFFFFFFu ? ~uint64_t(0) : v;
}
// Inverse of Widen: 64-bit all ones writes as 0xFFFFFFFF, and any other value keeps only its low
// 32 bits.
uint32_t Narrow(uint64_t v) {
    return v == ~uint64_t(0) ? 0xFFFFFFFFu : uint32_t(v);
}

// One routine per record serves both directions: it walks the record's fields in file order
// and either reads each one into the record or writes it from the record.
struct RecordIo {
    uint8_t* p;
    bool writing;
    // Byte offset of the next field; ParseArchiveHeader starts it at 8 to skip the magic, version
    // and head size.
    size_t at = 0;

    void U16(uint16_t& v) {
        if (writing) Wr16(p + at, v);
        else v = Rd16(p + at);
        at += 2;
    }
    void U32(uint32_t& v) {
        if (writing) Wr32(p + at, v);
        else v = Rd32(p + at);
        at += 4;
    }
    void U64(uint64_t& v) {
        if (writing) Wr64(p + at, v);
        else v = Rd64(p + at);
        at += 8;
    }
    // A field of 32 bits in versions up to 5 and of 64 bits from version 6. With `widen`, the
    // 32-bit all-ones value stands for the 64-bit all ones.
    void Sized(uint64_t& v, bool wide, bool widen = false) {
        if (wide) return U64(v);
        uint32_t narrow = widen ? Narrow(v) : uint32_t(v);
        U32(narrow);
        // Only a read stores back; the encoders still pass copies because the transfer routines
        // take non-const references.
        if (!writing) v = widen ? Widen(narrow) : narrow;
    }
};

// Header fields after magic, version and head size.
void TransferHeaderFields(RecordIo& io, ArchiveHeader& h) {
    // The header sizes follow from this: 8 + 4 x 4 = 24 bytes up to version 3, plus the code page
    // for 28 in versions 4 and 5, and 8 + 4 x 8 + 4 + 4 = 48 in version 6.
    bool wide = h.version > 5;
    io.Sized(h.dataStart, wide);
    io.Sized(h.nameTableStart, wide);
    io.Sized(h.fileTableOffset, wide);
    io.Sized(h.dirTableOffset, wide);
    if (h.version >= 4) io.U32(h.codePage);
    else if (!io.writing) h.codePage = 932;
    if (wide) io.U32(h.flags);
}

void TransferFileEntry(RecordIo& io, ArchiveFileEntry& e, uint16_t version) {
    bool wide = version > 5;
    io.Sized(e.nameOffset, wide);
    io.Sized(e.attributes, wide);
    io.U64(e.created);
    io.U64(e.accessed);
    io.U64(e.written);
    io.Sized(e.dataAddress, wide);
    io.Sized(e.dataSize, wide);
    // Entry sizes: 4+4+24+4+4 = 40 bytes for versions 0 and 1, 44 with the compressed size, and 8
    // x 8 = 64 in version 6. Older entries read as stored.
    if (version >= 2) io.Sized(e.compressedSize, wide, true);
    else if (!io.writing) e.compressedSize = kArchiveStored;
}

void TransferDirRecord(RecordIo& io, ArchiveDirRecord& d, uint16_t version) {
    bool wide = version > 5;
    io.Sized(d.own, wide);
    // Only the parent widens, so kArchiveNoParent survives a 32-bit record; 4 x 4 = 16 and 4 x 8 =
    // 32 bytes match ArchiveDirRecordSize.
    io.Sized(d.parent, wide, true);
    io.Sized(d.count, wide);
    io.Sized(d.first, wide);
}

uint8_t SwapNibbles(uint8_t b) {
    return uint8_t((b << 4) | (b >> 4));
}
uint8_t RotateLeft(uint8_t b, int n) {
    return uint8_t((b << n) | (b >> (8 - n)));
}

bool IsSjisLeadByte(uint8_t c) {
    // Shift_JIS lead-byte ranges; the byte after one is a trail byte, which can fall in the ASCII
    // letter range.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

ArchiveKey MakeArchiveKey(const char* keyString) {
    ArchiveKey k{};
    size_t len = keyString ? std::strlen(keyString) : 0;
    if (len == 0) {
        k.fill(archive_key::kNoKeyFill);
    } else {
        // A shorter string repeats to fill the 12 bytes, so "abc" becomes abcabcabcabc before the
        // per-position transforms below.
        for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(keyString[i % len]);
    }
    using namespace archive_key;
    k[0] = uint8_t(~k[0]);
    k[1] = SwapNibbles(k[1]);
    k[2] ^= kXor2;
    k[3] = uint8_t(~SwapNibbles(k[3]));
    k[4] = uint8_t(~k[4]);
    k[5] ^= kXor5;
    k[6] = uint8_t(~k[6]);
    k[7] = uint8_t(~RotateLeft(k[7], kRotate7));
    k[8] = RotateLeft(k[8], kRotate8);
    k[9] ^= kXor9;
    k[10] = uint8_t(SwapNibbles(k[10]) ^ kXor10);
    k[11] ^= kXor11;
    return k;
}

ArchiveKey MakeFallbackArchiveKey() {
    ArchiveKey k;
    k.fill(archive_key::kFallbackByte);
    return k;
}

void ScrambleArchiveBytes(uint8_t* data, size_t n, const ArchiveKey& key, uint64_t keyOffset) {
    // The key repeats every 12 bytes, so only keyOffset mod 12 matters; an offset of 25 starts at
    // key byte 1.
    size_t idx = size_t(keyOffset % 12);
    // Whole 24-byte runs take three 64-bit words of the key turned to the current offset.
    if (n >= 48) {
        uint8_t pattern[24];
        // 24 bytes are two full key periods starting at idx, so XORing three words gives the same
        // result as the byte loop; memcpy avoids unaligned access.
        for (size_t i = 0; i < 24; ++i) pattern[i] = key[(idx + i) % 12];
        uint64_t w[3];
        std::memcpy(w, pattern, sizeof w);
        size_t runs = n / 24;
        for (size_t r = 0; r < runs; ++r, data += 24) {
            uint64_t v[3];
            std::memcpy(v, data, sizeof v);
            v[0] ^= w[0];
            v[1] ^= w[1];
            v[2] ^= w[2];
            std::memcpy(data, v, sizeof v);
        }
        n -= runs * 24;  // 24 is a multiple of 12: the offset is where it was
    }
    // The tail, under 24 bytes (or all of a short input), continues from idx and wraps at 12.
    for (size_t i = 0; i < n; ++i) {
        data[i] ^= key[idx];
        if (++idx == 12) idx = 0;
    }
}

size_t ArchiveHeaderSize(uint16_t version) {
    if (version <= 3) return 24;
    if (version <= 5) return 28;
    if (version == 6) return 48;
    // Any version above 6 gives 0, which ParseArchiveHeader rejects as unknown.
    return 0;
}

size_t ArchiveFileEntrySize(uint16_t version) {
    return version <= 1 ? 40 : version <= 5 ? 44 : 64;
}
size_t ArchiveDirRecordSize(uint16_t version) {
    return version <= 5 ? 16 : 32;
}

bool ParseArchiveHeader(const uint8_t* b, size_t n, ArchiveHeader& h) {
    // The magic and version take 4 bytes, and they must be read before the version's header size
    // is known.
    if (n < 4) return false;
    h = ArchiveHeader{};
    h.magic = Rd16(b);
    h.version = Rd16(b + 2);
    size_t need = ArchiveHeaderSize(h.version);
    if (h.magic != kArchiveMagic || need == 0 || n < need) return false;
    h.headSize = Rd32(b + 4);
    RecordIo io{const_cast<uint8_t*>(b), false, 8};
    TransferHeaderFields(io, h);
    return true;
}

void EncodeArchiveHeader(const ArchiveHeader& h, uint8_t* out) {
    // out must hold ArchiveHeaderSize(h.version) bytes; the copy is needed because the transfer
    // routines take non-const references.
    std::memset(out, 0, ArchiveHeaderSize(h.version));
    ArchiveHeader copy = h;
    RecordIo io{out, true};
    io.U16(copy.magic);
    io.U16(copy.version);
    io.U32(copy.headSize);
    TransferHeaderFields(io, copy);
}

uint32_t ArchiveNameCodePage(const ArchiveHeader& h) {
    if (h.version < 4) return 932;
    // A non-zero version 6 flag word overrides the stored code page.
    if (h.version == 6 && h.flags != 0) return 932;
    // Of the code pages the format names, the engine reads 932 and 65001; the rest read as 932.
    return h.codePage == 65001 ? 65001 : 932;
}

uint64_t ArchiveBlockKeyOffset(const ArchiveHeader& h) {
    // Up to version 4 the header block is keyed by its file position; later versions start at key
    // byte 0.
    return h.version <= 4 ? h.nameTableStart : 0;
}

uint64_t ArchiveDataKeyOffset(const ArchiveHeader& h, uint64_t filePos, uint64_t dataSize) {
    // Up to version 4 the data is keyed by its file position; later versions key it by the file's
    // data size.
    return h.version <= 4 ? filePos : dataSize;
}

ArchiveFileEntry DecodeArchiveFileEntry(const uint8_t* p, uint16_t version) {
    ArchiveFileEntry e;
    RecordIo io{const_cast<uint8_t*>(p), false};
    TransferFileEntry(io, e, version);
    return e;
}

void EncodeArchiveFileEntry(const ArchiveFileEntry& e, uint16_t version, uint8_t* out) {
    ArchiveFileEntry copy = e;
    RecordIo io{out, true};
    TransferFileEntry(io, copy, version);
}

ArchiveDirRecord DecodeArchiveDirRecord(const uint8_t* p, uint16_t version) {
    ArchiveDirRecord d;
    RecordIo io{const_cast<uint8_t*>(p), false};
    TransferDirRecord(io, d, version);
    return d;
}

void EncodeArchiveDirRecord(const ArchiveDirRecord& d, uint16_t version, uint8_t* out) {
    ArchiveDirRecord copy = d;
    RecordIo io{out, true};
    TransferDirRecord(io, copy, version);
}

ArchiveNameKey MakeArchiveSearchName(std::string_view name, bool sjis) {
    ArchiveNameKey k;
    // A 7-byte name gives 7 / 4 + 1 = 2 units (8 bytes). A length that is a multiple of 4 still
    // gets a whole extra unit, so a zero always ends the search name.
    size_t units = name.size() / 4 + 1;
    k.units = uint16_t(units);  // names are one path component: far below 65535 x 4 bytes
    k.search.assign(units * 4, '\0');
    uint16_t sum = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        uint8_t c = uint8_t(name[i]);
        // The pair is copied unchanged, so its trail byte is never upper-cased. A lead byte in the
        // last position has no trail byte and takes the single-byte path.
        if (sjis && IsSjisLeadByte(c) && i + 1 < name.size()) {
            uint8_t t = uint8_t(name[i + 1]);
            k.search[i] = char(c);
            k.search[i + 1] = char(t);
            sum = uint16_t(sum + c + t);
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
        k.search[i] = char(c);
        sum = uint16_t(sum + c);
    }
    k.parity = sum;
    return k;
}

std::vector<uint8_t> MakeArchiveNameRecord(std::string_view name, bool sjis) {
    ArchiveNameKey k = MakeArchiveSearchName(name, sjis);
    // Layout: units, parity, the search name, then the original name zero-padded to another units
    // x 4 bytes; since name.size() < units x 4, the copy fits.
    std::vector<uint8_t> rec(4 + size_t(k.units) * 8, 0);
    Wr16(rec.data(), k.units);
    Wr16(rec.data() + 2, k.parity);
    std::memcpy(rec.data() + 4, k.search.data(), k.search.size());
    std::memcpy(rec.data() + 4 + k.search.size(), name.data(), name.size());
    return rec;
}

bool ArchiveUnpackedSizePlausible(uint64_t unpacked, uint64_t packed) {
    if (packed < kArchiveCodecHeader) return false;
    // Each code byte yields at most 8195 / 4 (rounded up) output bytes; a literal yields one.
    return unpacked <= (packed - kArchiveCodecHeader) * 2049;
}

int64_t DecodeArchiveData(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity) {
    if (!src || srcSize < kArchiveCodecHeader) return -1;
    // The packed size counts these 9 header bytes; bytes of src past it are ignored.
    uint32_t unpacked = Rd32(src);
    uint32_t packed = Rd32(src + 4);
    const uint8_t esc = src[8];
    if (packed < kArchiveCodecHeader || packed > srcSize) return -1;
    // A null dst is a size query, so only the packed size has been checked.
    if (!dst) return unpacked;
    if (unpacked > dstCapacity) return -1;
    const uint8_t* p = src + kArchiveCodecHeader;
    const uint8_t* const end = src + packed;
    uint8_t* o = dst;
    uint8_t* const oend = dst + unpacked;
    while (p < end) {
        if (*p != esc) {
            // A run of literals up to the next escape byte.
            const void* hit = std::memchr(p, esc, size_t(end - p));
            size_t run = hit ? size_t(static_cast<const uint8_t*>(hit) - p) : size_t(end - p);
            if (run > size_t(oend - o)) return -1;
            std::memcpy(o, p, run);
            o += run;
            p += run;
            continue;
        }
        // After an escape comes either the escape byte again (a literal escape) or a match code.
        ++p;
        if (p == end) return -1;
        unsigned a = *p++;
        if (a == esc) {
            if (o == oend) return -1;
            *o++ = esc;
            continue;
        }
        // The encoder stores codes at or above esc one higher so that they never equal esc; this
        // undoes that shift.
        if (a > esc) --a;
        // Bits 3-7 hold the low 5 bits of length-4, bit 2 flags an extension byte with the high
        // bits, and bits 0-1 hold the distance width minus one. An unshifted code of 9 means
        // length 5 with two distance bytes.
        size_t len = a >> 3;
        if (a & 4) {
            if (p == end) return -1;
            len |= size_t(*p++) << 5;
        }
        len += 4;
        unsigned width = a & 3;
        // Width 3 would mean four distance bytes, and the encoder never writes it.
        if (width == 3) return -1;
        if (size_t(end - p) < width + 1) return -1;
        size_t dist = p[0];
        if (width >= 1) dist |= size_t(p[1]) << 8;
        if (width == 2) dist |= size_t(p[2]) << 16;
        p += width + 1;
        // Distances are stored minus one, so a stored 0 copies the byte just written.
        dist += 1;
        if (dist > size_t(o - dst) || len > size_t(oend - o)) return -1;
        const uint8_t* from = o - dist;
        // When the distance is shorter than the length, the copy repeats output it has just
        // produced, so it must go forward byte by byte; distance 1 is a one-byte run and uses
        // memset.
        if (dist >= len) {
            std::memcpy(o, from, len);
        } else if (dist == 1) {
            std::memset(o, *from, len);
        } else {
            for (size_t i = 0; i < len; ++i) o[i] = from[i];
        }
        o += len;
    }
    // Output that stops short of the unpacked size is corrupt as well.
    if (o != oend) return -1;
    return unpacked;
}

namespace {

constexpr size_t kMinMatch = 4;
// 4 + 31 + 255 x 32 = 8195, the largest length that a 5-bit low part and an 8-bit extension byte
// can encode.
constexpr size_t kMaxMatch = 8195;
constexpr size_t kWindowBits = 18;
// prev is a ring of this size indexed by the low 18 bits of a position, so matches reach back at
// most kWindow - 1 bytes.
constexpr size_t kWindow = size_t(1) << kWindowBits;
constexpr size_t kHashBits = 16;
// Each position tries at most 24 earlier candidates, which bounds the search time.
constexpr int kChainDepth = 24;

inline uint32_t Hash4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

size_t DistanceWidth(size_t dist) {
    // The stored value is dist - 1, so distances up to 0x100 fit in one byte, up to 0x10000 in
    // two, and larger ones in three.
    return dist <= 0x100 ? 1 : dist <= 0x10000 ? 2 : 3;
}
size_t MatchCost(size_t len, size_t dist) {
    // The escape and code bytes, an optional extension byte and the distance bytes: length 36 at
    // distance 300 costs 2 + 1 + 2 = 5.
    return 2 + (len - 4 >= 32 ? 1 : 0) + DistanceWidth(dist);
}

}  // namespace

std::vector<uint8_t> EncodeArchiveData(const uint8_t* data, size_t n) {
    // The escape byte is the rarest byte value, so literals rarely need doubling.
    size_t freq[256] = {};
    for (size_t i = 0; i < n; ++i) ++freq[data[i]];
    uint8_t esc = 0;
    // Ties keep the lowest byte value, and an empty input picks 0.
    for (int b = 1; b < 256; ++b)
        if (freq[b] < freq[esc]) esc = uint8_t(b);

    std::vector<uint8_t> out(kArchiveCodecHeader);
    out.reserve(n / 2 + 64);
    // head maps a hash to the newest position that has it, and prev links each position to the
    // previous one with the same hash, giving a chain walked newest first.
    std::vector<int64_t> head(size_t(1) << kHashBits, -1);
    std::vector<int64_t> prev(kWindow, -1);
    auto insert = [&](size_t pos) {
        // The last three positions lack 4 bytes to hash and are never inserted.
        if (pos + kMinMatch > n) return;
        uint32_t h = Hash4(data + pos);
        prev[pos & (kWindow - 1)] = head[h];
        head[h] = int64_t(pos);
    };
    auto literal = [&](uint8_t c) {
        out.push_back(c);
        if (c == esc) out.push_back(c);
    };

    size_t i = 0;
    while (i < n) {
        size_t bestLen = 0, bestDist = 0;
        if (i + kMinMatch <= n) {
            size_t limit = std::min(kMaxMatch, n - i);
            int64_t cand = head[Hash4(data + i)];
            for (int depth = 0; depth < kChainDepth && cand >= 0; ++depth) {
                size_t c = size_t(cand);
                size_t dist = i - c;
                if (dist == 0 || dist > kWindow - 1) break;
                // A candidate can beat bestLen only if it also matches at offset bestLen, so this
                // byte screens it out early; the first candidate is always measured.
                if (data[c + bestLen] == data[i + bestLen] || bestLen == 0) {
                    size_t len = 0;
                    while (len < limit && data[c + len] == data[i + len]) ++len;
                    if (len > bestLen) {
                        bestLen = len;
                        bestDist = dist;
                        if (len == limit) break;
                    }
                }
                int64_t next = prev[c & (kWindow - 1)];
                if (next >= cand) break;  // overwritten ring slot
                cand = next;
            }
        }
        // A match is taken only when its code is shorter than the bytes it replaces: length 4 at
        // distance 300 costs 2 + 0 + 2 = 4, so those bytes go out as literals.
        if (bestLen >= kMinMatch && bestLen > MatchCost(bestLen, bestDist)) {
            size_t field = bestLen - 4;
            size_t d = bestDist - 1;
            size_t width = DistanceWidth(bestDist) - 1;
            unsigned a = unsigned(((field & 31) << 3) | (field >= 32 ? 4 : 0) | width);
            out.push_back(esc);
            // a is at most 31 x 8 + 4 + 2 = 254, so the shifted code still fits in a byte.
            out.push_back(uint8_t(a >= esc ? a + 1 : a));
            if (field >= 32) out.push_back(uint8_t(field >> 5));
            out.push_back(uint8_t(d));
            if (width >= 1) out.push_back(uint8_t(d >> 8));
            if (width == 2) out.push_back(uint8_t(d >> 16));
            // Every covered position is inserted so that later matches can refer to bytes inside
            // this one.
            for (size_t k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
        } else {
            literal(data[i]);
            insert(i);
            ++i;
        }
    }
    Wr32(out.data(), uint32_t(n));
    // The sizes are written last, once known; the packed size includes the 9 header bytes.
    Wr32(out.data() + 4, uint32_t(out.size()));
    out[8] = esc;
    return out;
}
