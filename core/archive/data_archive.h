// One open data archive: its header, its header block (name, file and directory tables) checked
// once at opening, lookups of paths inside it, and reads of its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_format.h"

// Random-access bytes of an archive file (a file on disk or a memory image).
class IArchiveStream {
public:
    virtual ~IArchiveStream() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool ReadAt(uint64_t offset, void* buf, size_t n) = 0;
};

class CMemoryArchiveStream : public IArchiveStream {
public:
    explicit CMemoryArchiveStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* buf, size_t n) override;

private:
    std::vector<uint8_t> bytes_;
};

class CDataArchive {
public:
    // Opens an archive: tries the key of the key string, then the fallback key. Every offset,
    // count and size of the header and the tables is checked against the block and the file;
    // any that does not fit makes the whole archive fail (nullptr, with the reason in error).
    static std::unique_ptr<CDataArchive> Open(std::unique_ptr<IArchiveStream> stream, const char* keyString,
                                              std::string* error = nullptr);

    const ArchiveHeader& Header() const { return header_; }
    uint32_t CodePage() const { return codePage_; }
    const ArchiveKey& Key() const { return key_; }

    // Entry index of a file (not a directory) by its path inside the archive, '\' or '/'
    // separated, in the archive's code page, any ASCII case; -1 when there is none. Folders
    // are walked from the current directory, which is restored afterwards.
    int64_t FindArchiveEntry(std::string_view path);
    // Moves the current directory into the sub-folder of that name; false when there is none.
    bool ChangeArchiveDirectory(std::string_view name);
    void ResetDirectory() { currentDir_ = 0; }

    size_t EntryCount() const { return entries_.size(); }
    const ArchiveFileEntry& Entry(size_t i) const { return entries_[i]; }
    // The stored name of an entry (its own case).
    std::string EntryName(size_t i) const;
    // Full path ('\' separated) of an entry, for listings and tests.
    std::string EntryPath(size_t i) const;

    // Reads n stored bytes of a stored file at pos (unscrambled). False on an I/O failure or
    // a range outside the file.
    bool ReadStored(const ArchiveFileEntry& e, uint64_t pos, void* buf, size_t n);
    // The whole content of a file, decoded when it is compressed. False when the stored bytes
    // cannot be read or do not decode to exactly the data size.
    bool LoadWhole(const ArchiveFileEntry& e, std::vector<uint8_t>& out);

private:
    CDataArchive() = default;
    bool Load(const char* keyString, std::string* error);
    bool Check(std::string* error);
    bool LoadWholeUnguarded(const ArchiveFileEntry& e, std::vector<uint8_t>& out);
    bool NameMatches(const ArchiveFileEntry& e, const ArchiveNameKey& key) const;
    int64_t FindInDir(size_t dir, const ArchiveNameKey& key, bool wantDir) const;

    std::unique_ptr<IArchiveStream> stream_;
    ArchiveHeader header_;
    ArchiveKey key_{};
    uint32_t codePage_ = 932;
    std::vector<uint8_t> block_;  // unscrambled header block
    std::vector<ArchiveFileEntry> entries_;
    std::vector<ArchiveDirRecord> dirs_;
    std::vector<size_t> dirFirst_;     // first entry index of each directory
    std::vector<size_t> entryDir_;     // directory index a directory entry opens (else SIZE_MAX)
    std::vector<size_t> entryParent_;  // directory index whose range holds the entry
    std::vector<size_t> dirEntry_;     // entry index that names a directory (root: SIZE_MAX)
    size_t currentDir_ = 0;
};
