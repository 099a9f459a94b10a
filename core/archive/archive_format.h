// The data-archive file format: the 12-byte scrambling key, the header of versions 0 to 6, the
// name, file and directory records, and the byte-oriented LZ compression of stored files.
// Everything here works on memory and checks every size it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint16_t kArchiveMagic = 0x5844;  // "DX"
inline constexpr uint16_t kArchiveMaxVersion = 6;
inline constexpr uint64_t kArchiveStored = ~uint64_t(0);  // compressed size of a stored file
inline constexpr uint64_t kArchiveNoParent = ~uint64_t(0);
inline constexpr uint64_t kArchiveAttrDirectory = 0x10;
inline constexpr size_t kArchiveCodecHeader = 9;  // unpacked size, packed size, escape byte
// Largest unpacked size of a compressed file the reader decodes (whole files load into blocks
// of at most this size).
inline constexpr uint64_t kArchiveMaxUnpacked = 0x7FFFFFFF;

using ArchiveKey = std::array<uint8_t, 12>;

// The key of a key string (nullptr or "": no key string, every byte the fixed fill value).
// At most 12 bytes of the string count.
ArchiveKey MakeArchiveKey(const char* keyString);
ArchiveKey MakeFallbackArchiveKey();

// XORs n bytes with the key starting at key byte (keyOffset mod 12). Its own inverse.
void ScrambleArchiveBytes(uint8_t* data, size_t n, const ArchiveKey& key, uint64_t keyOffset);

struct ArchiveHeader {
    uint16_t magic = kArchiveMagic;
    uint16_t version = 6;
    uint32_t headSize = 0;         // length of the header block (name, file, directory tables)
    uint64_t dataStart = 0;        // file offset of the data area
    uint64_t nameTableStart = 0;   // file offset of the header block
    uint64_t fileTableOffset = 0;  // within the block
    uint64_t dirTableOffset = 0;   // within the block
    uint32_t codePage = 932;       // versions 4 to 6
    uint32_t flags = 0;            // version 6: non-zero forces code page 932
};

// Size of the header of a version (0 for a version that does not exist).
size_t ArchiveHeaderSize(uint16_t version);
size_t ArchiveFileEntrySize(uint16_t version);
size_t ArchiveDirRecordSize(uint16_t version);
// Versions 0 and 1 know no compression.
inline bool ArchiveVersionCompresses(uint16_t version) {
    return version >= 2;
}

// Reads an unscrambled header; false when the magic or version is wrong or n is too short.
bool ParseArchiveHeader(const uint8_t* bytes, size_t n, ArchiveHeader& out);
// Writes ArchiveHeaderSize(h.version) bytes, unscrambled.
void EncodeArchiveHeader(const ArchiveHeader& h, uint8_t* out);

// The code page names are read in: 65001 when the header says so (and a version 6 flag word
// does not force 932), else 932.
uint32_t ArchiveNameCodePage(const ArchiveHeader& h);

// Key offsets of the ranges of an archive file.
uint64_t ArchiveBlockKeyOffset(const ArchiveHeader& h);
// Key offset of the first stored byte of a file entry whose stored bytes begin at filePos.
uint64_t ArchiveDataKeyOffset(const ArchiveHeader& h, uint64_t filePos, uint64_t dataSize);

struct ArchiveFileEntry {
    uint64_t nameOffset = 0;
    uint64_t attributes = 0;
    uint64_t created = 0;
    uint64_t accessed = 0;
    uint64_t written = 0;
    uint64_t dataAddress = 0;  // directory: offset of its record in the directory table
    uint64_t dataSize = 0;
    uint64_t compressedSize = kArchiveStored;
    bool IsDirectory() const { return (attributes & kArchiveAttrDirectory) != 0; }
    bool IsCompressed() const { return compressedSize != kArchiveStored; }
};

struct ArchiveDirRecord {
    uint64_t own = 0;
    uint64_t parent = kArchiveNoParent;
    uint64_t count = 0;
    uint64_t first = 0;
};

// Decoding reads ArchiveFileEntrySize / ArchiveDirRecordSize bytes; encoding writes them.
// 32-bit versions widen all-ones values (compressed size, parent) to 64-bit all-ones.
ArchiveFileEntry DecodeArchiveFileEntry(const uint8_t* p, uint16_t version);
void EncodeArchiveFileEntry(const ArchiveFileEntry& e, uint16_t version, uint8_t* out);
ArchiveDirRecord DecodeArchiveDirRecord(const uint8_t* p, uint16_t version);
void EncodeArchiveDirRecord(const ArchiveDirRecord& d, uint16_t version, uint8_t* out);

// Search key of one path component: n = length / 4 + 1 units, the 16-bit byte sum of the
// upper-cased name, and the upper-cased name zero-padded to n x 4 bytes. With sjis set, the
// second byte of a double-byte character is never case-folded.
struct ArchiveNameKey {
    uint16_t units = 0;
    uint16_t parity = 0;
    std::string search;  // units * 4 bytes
};
ArchiveNameKey MakeArchiveSearchName(std::string_view name, bool sjis);
// Whole name record (4 + 2 x units x 4 bytes) for a stored name.
std::vector<uint8_t> MakeArchiveNameRecord(std::string_view name, bool sjis);

// Decodes compressed stored bytes. Returns the unpacked size, or -1 when the input is corrupt:
// sizes that do not fit, a distance before the start of the output, a length past the unpacked
// size, the unused distance width, codes cut short, or codes that leave the output incomplete.
// With dst == nullptr only the header is checked and the unpacked size returned.
int64_t DecodeArchiveData(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity);
// True when a compressed file of this packed size can honestly claim this unpacked size
// (the longest match takes four code bytes for 8195 output bytes).
bool ArchiveUnpackedSizePlausible(uint64_t unpacked, uint64_t packed);

// Compresses data into the format DecodeArchiveData reads (header included).
std::vector<uint8_t> EncodeArchiveData(const uint8_t* data, size_t n);
