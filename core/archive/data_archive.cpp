/*
 * Reads data archives through an IArchiveStream. Open loads and unscrambles the header and header
 * block, then Check decodes the file and directory tables and verifies every offset before any
 * lookup. Lookups step through directory records from currentDir_, comparing search-name records,
 * and put currentDir_ back afterwards. Reads unscramble either a range of a stored entry or a
 * whole compressed entry, which is then decoded in memory. The entries, directory records and
 * per-entry maps built by Check index into each other, and lookups rely on Check having passed.
 */
#include "core/archive/data_archive.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

// Marks a folder entry-free: an entry with no directory record, an entry in no directory's range,
// or a directory no entry names.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// a + b <= limit without overflow.
bool FitsIn(uint64_t a, uint64_t b, uint64_t limit) {
    // The form never computes a + b, so a = 2^64 − 1 with b = 1 fails instead of wrapping to 0.
    return a <= limit && b <= limit - a;
}

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

bool IsSjisLeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

// Any range past the end is refused, while a zero-length read at the very end succeeds.
bool CMemoryArchiveStream::ReadAt(uint64_t offset, void* buf, size_t n) {
    if (!FitsIn(offset, n, bytes_.size())) return false;
    if (n) std::memcpy(buf, bytes_.data() + offset, n);
    return true;
}

// Any failure returns nullptr with error set, including bad_alloc while loading, so an oversized
// headSize cannot throw out of Open.
std::unique_ptr<CDataArchive> CDataArchive::Open(std::unique_ptr<IArchiveStream> stream,
                                                 const char* keyString, std::string* error) {
    if (!stream) {
        Fail(error, "no archive file");
        return nullptr;
    }
    std::unique_ptr<CDataArchive> a(new CDataArchive());
    a->stream_ = std::move(stream);
    try {
        if (!a->Load(keyString, error)) return nullptr;
    } catch (const std::bad_alloc&) {
        Fail(error, "no memory for the header block");
        return nullptr;
    }
    return a;
}

// The key is chosen by unscrambling the first four bytes with the key-string key and checking the
// two magic bytes. If they differ the fallback key is tried, so archives packed with either key
// open. The version in bytes 2–3 gives the header size, and only then is the whole header read.
bool CDataArchive::Load(const char* keyString, std::string* error) {
    uint8_t head[48];
    if (!stream_->ReadAt(0, head, 4)) return Fail(error, "file shorter than an archive header");
    key_ = MakeArchiveKey(keyString);
    uint8_t probe[4];
    std::memcpy(probe, head, 4);
    ScrambleArchiveBytes(probe, 4, key_, 0);
    if (probe[0] != uint8_t(kArchiveMagic) || probe[1] != uint8_t(kArchiveMagic >> 8)) {
        key_ = MakeFallbackArchiveKey();
        std::memcpy(probe, head, 4);
        ScrambleArchiveBytes(probe, 4, key_, 0);
        if (probe[0] != uint8_t(kArchiveMagic) || probe[1] != uint8_t(kArchiveMagic >> 8))
            return Fail(error, "not an archive (magic)");
    }
    uint16_t version = uint16_t(probe[2] | (probe[3] << 8));
    size_t hsize = ArchiveHeaderSize(version);
    if (hsize == 0) return Fail(error, "unknown archive version");
    if (!stream_->ReadAt(0, head, hsize)) return Fail(error, "archive header cut short");
    // head is read again from the stream here, so the whole header is unscrambled from offset 0 in
    // one pass.
    ScrambleArchiveBytes(head, hsize, key_, 0);
    if (!ParseArchiveHeader(head, hsize, header_)) return Fail(error, "bad archive header");
    codePage_ = ArchiveNameCodePage(header_);

    const uint64_t fileSize = stream_->Size();
    // The header block must lie wholly in the file, but dataStart only needs to fall inside it,
    // since Check tests each entry's own range.
    if (!FitsIn(header_.nameTableStart, header_.headSize, fileSize))
        return Fail(error, "header block outside the file");
    if (header_.dataStart > fileSize) return Fail(error, "data area outside the file");
    block_.resize(header_.headSize);
    if (!stream_->ReadAt(header_.nameTableStart, block_.data(), block_.size()))
        return Fail(error, "header block cut short");
    // Same key offset as the packer used for the block.
    ScrambleArchiveBytes(block_.data(), block_.size(), key_, ArchiveBlockKeyOffset(header_));
    if (!Check(error)) return false;
    // Lookups start at directory record 0, the root.
    currentDir_ = 0;
    return true;
}

// Decodes the tables and checks that every reference stays inside its table and every file's
// bytes inside the archive file, so that lookups and reads need no further trust.
bool CDataArchive::Check(std::string* error) {
    const uint16_t v = header_.version;
    const uint64_t blockSize = block_.size();
    const uint64_t fileTab = header_.fileTableOffset;
    const uint64_t dirTab = header_.dirTableOffset;
    if (!(fileTab <= dirTab && dirTab <= blockSize))
        return Fail(error, "table offsets outside the header block");
    const size_t esz = ArchiveFileEntrySize(v);
    const size_t dsz = ArchiveDirRecordSize(v);
    // Counts come from the table spans, and a remainder shorter than a record is ignored. Example:
    // fileTab 100, dirTab 300 and esz 40 give 5 entries.
    const size_t entryCount = size_t((dirTab - fileTab) / esz);
    const size_t dirCount = size_t((blockSize - dirTab) / dsz);
    if (dirCount == 0) return Fail(error, "no root directory");

    entries_.resize(entryCount);
    for (size_t i = 0; i < entryCount; ++i)
        entries_[i] = DecodeArchiveFileEntry(&block_[fileTab + i * esz], v);
    dirs_.resize(dirCount);
    for (size_t i = 0; i < dirCount; ++i) dirs_[i] = DecodeArchiveDirRecord(&block_[dirTab + i * dsz], v);

    const uint64_t fileSize = stream_->Size();
    entryDir_.assign(entryCount, kNone);
    entryParent_.assign(entryCount, kNone);
    dirEntry_.assign(dirCount, kNone);
    for (size_t i = 0; i < entryCount; ++i) {
        const ArchiveFileEntry& e = entries_[i];
        // The name record lies in the name table, the part of the block before the file table.
        if (!FitsIn(e.nameOffset, 4, fileTab)) return Fail(error, "name offset outside the name table");
        const uint8_t* rec = &block_[e.nameOffset];
        // units counts the name's 4-byte units. After a 4-byte head the record holds the search
        // name and then the stored name, each units * 4 bytes, so units * 8 bytes must fit. A zero
        // count is refused.
        uint64_t units = uint64_t(rec[0] | (rec[1] << 8));
        if (units == 0 || !FitsIn(e.nameOffset + 4, units * 8, fileTab))
            return Fail(error, "name record outside the name table");
        if (e.IsDirectory()) {
            // A folder entry's dataAddress must be a whole record offset inside the directory
            // table, and dirEntry_ maps that record back to the entry naming it.
            if (e.dataAddress % dsz != 0 || e.dataAddress / dsz >= dirCount)
                return Fail(error, "directory entry without a directory record");
            entryDir_[i] = size_t(e.dataAddress / dsz);
            dirEntry_[entryDir_[i]] = i;
            continue;
        }
        if (!FitsIn(header_.dataStart, e.dataAddress, fileSize))
            return Fail(error, "file data outside the archive");
        const uint64_t at = header_.dataStart + e.dataAddress;
        // Versions without compression force every entry to stored, whatever the field held.
        if (!ArchiveVersionCompresses(v)) entries_[i].compressedSize = kArchiveStored;
        if (entries_[i].IsCompressed()) {
            // Compressed entries need their packed bytes inside the file, an unpacked size within
            // kArchiveMaxUnpacked and a pass from ArchiveUnpackedSizePlausible, which bounds what
            // LoadWhole allocates.
            if (!FitsIn(at, e.compressedSize, fileSize) || e.dataSize > kArchiveMaxUnpacked ||
                !ArchiveUnpackedSizePlausible(e.dataSize, e.compressedSize))
                return Fail(error, "compressed file sizes do not fit");
        } else if (!FitsIn(at, e.dataSize, fileSize)) {
            return Fail(error, "file data outside the archive");
        }
    }
    dirFirst_.assign(dirCount, 0);
    for (size_t d = 0; d < dirCount; ++d) {
        const ArchiveDirRecord& r = dirs_[d];
        // r.first is a byte offset into the file table and must fall on an entry boundary.
        // Comparing count against entryCount minus the first index avoids overflowing first +
        // count.
        if (r.first % esz != 0 || r.first / esz > entryCount || r.count > entryCount - r.first / esz)
            return Fail(error, "directory entries outside the file table");
        dirFirst_[d] = size_t(r.first / esz);
        // Ranges of different directories never share an entry; this also keeps the work
        // linear in the number of entries however the records are forged.
        for (size_t k = 0; k < r.count; ++k) {
            size_t& parent = entryParent_[dirFirst_[d] + k];
            if (parent != kNone) return Fail(error, "directory ranges overlap");
            parent = d;
        }
    }
    return true;
}

// Length and parity words are compared first, so a difference there skips the memcmp of the search
// name.
bool CDataArchive::NameMatches(const ArchiveFileEntry& e, const ArchiveNameKey& key) const {
    const uint8_t* rec = &block_[e.nameOffset];  // checked in Check
    uint16_t units = uint16_t(rec[0] | (rec[1] << 8));
    uint16_t parity = uint16_t(rec[2] | (rec[3] << 8));
    return units == key.units && parity == key.parity &&
           std::memcmp(rec + 4, key.search.data(), key.search.size()) == 0;
}

// Scans only this directory's run of entries, and wantDir separates a file from a folder of the
// same name.
int64_t CDataArchive::FindInDir(size_t dir, const ArchiveNameKey& key, bool wantDir) const {
    const size_t first = dirFirst_[dir];
    const size_t count = size_t(dirs_[dir].count);
    for (size_t k = 0; k < count; ++k) {
        const ArchiveFileEntry& e = entries_[first + k];
        if (e.IsDirectory() == wantDir && NameMatches(e, key)) return int64_t(first + k);
    }
    return -1;
}

// Name comparison follows the SJIS rules only when the archive's code page is 932.
bool CDataArchive::ChangeArchiveDirectory(std::string_view name) {
    int64_t i = FindInDir(currentDir_, MakeArchiveSearchName(name, codePage_ == 932), true);
    if (i < 0) return false;
    currentDir_ = entryDir_[size_t(i)];
    return true;
}

// Splits on either separator, stepping over SJIS two-byte characters so a trail byte of 0x5C does
// not split. Each folder component moves currentDir_ and the last one is looked up as a file.
// Empty components are skipped, a trailing separator gives -1, and currentDir_ is restored.
// Example: IMG\A.PNG enters folder IMG and returns the entry of A.PNG there.
int64_t CDataArchive::FindArchiveEntry(std::string_view path) {
    const size_t saved = currentDir_;
    const bool sjis = codePage_ == 932;
    int64_t found = -1;
    size_t start = 0;
    bool ok = true;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && sjis && IsSjisLeadByte(uint8_t(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (i < path.size() && !IsSep(path[i])) continue;
        std::string_view comp = path.substr(start, i - start);
        start = i + 1;
        if (i == path.size()) {
            found = comp.empty() ? -1 : FindInDir(currentDir_, MakeArchiveSearchName(comp, sjis), false);
        } else if (!comp.empty() && !ChangeArchiveDirectory(comp)) {
            ok = false;
            break;
        }
    }
    currentDir_ = saved;
    return ok ? found : -1;
}

// The stored name follows the search name, and strnlen trims the zero padding at its end.
std::string CDataArchive::EntryName(size_t i) const {
    const uint8_t* rec = &block_[entries_[i].nameOffset];
    size_t units = size_t(rec[0] | (rec[1] << 8));
    const char* stored = reinterpret_cast<const char*>(rec + 4 + units * 4);
    return std::string(stored, strnlen(stored, units * 4));
}

// Climbs from the entry's directory toward the root through dirEntry_ and entryParent_, prefixing
// each folder's name. The root has no naming entry, so the climb stops there. The loop is also
// bounded by the directory count and a 32768-byte path length.
std::string CDataArchive::EntryPath(size_t i) const {
    std::string path = EntryName(i);
    size_t dir = entryParent_[i];
    for (size_t guard = 0; dir != kNone && guard < dirs_.size() && path.size() < 32768; ++guard) {
        size_t named = dirEntry_[dir];
        if (named == kNone) break;
        path = EntryName(named) + "\\" + path;
        dir = entryParent_[named];
    }
    return path;
}

// The range is checked against dataSize and directories are refused, then the bytes are
// unscrambled in place.
bool CDataArchive::ReadStored(const ArchiveFileEntry& e, uint64_t pos, void* buf, size_t n) {
    if (e.IsDirectory() || !FitsIn(pos, n, e.dataSize)) return false;
    const uint64_t at = header_.dataStart + e.dataAddress + pos;
    if (!stream_->ReadAt(at, buf, n)) return false;
    ScrambleArchiveBytes(static_cast<uint8_t*>(buf), n, key_,
                         ArchiveDataKeyOffset(header_, at, e.dataSize + pos));
    return true;
}

// On allocation failure, out is cleared and false is returned, as on bad data.
bool CDataArchive::LoadWhole(const ArchiveFileEntry& e, std::vector<uint8_t>& out) {
    try {
        return LoadWholeUnguarded(e, out);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

// Stored entries come in one ReadStored call. A compressed entry is read and unscrambled with the
// whole-entry key offset, then decoded twice. The first pass, with no output, must report exactly
// dataSize before out is sized, and the second decodes into out.
bool CDataArchive::LoadWholeUnguarded(const ArchiveFileEntry& e, std::vector<uint8_t>& out) {
    out.clear();
    if (e.IsDirectory()) return false;
    if (!e.IsCompressed()) {
        out.resize(size_t(e.dataSize));
        return ReadStored(e, 0, out.data(), out.size());
    }
    const uint64_t at = header_.dataStart + e.dataAddress;
    std::vector<uint8_t> packed(size_t(e.compressedSize));
    if (!stream_->ReadAt(at, packed.data(), packed.size())) return false;
    ScrambleArchiveBytes(packed.data(), packed.size(), key_, ArchiveDataKeyOffset(header_, at, e.dataSize));
    if (DecodeArchiveData(packed.data(), packed.size(), nullptr, 0) != int64_t(e.dataSize)) return false;
    out.resize(size_t(e.dataSize));
    if (DecodeArchiveData(packed.data(), packed.size(), out.data(), out.size()) != int64_t(e.dataSize)) {
        out.clear();
        return false;
    }
    return true;
}
