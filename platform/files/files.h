// The kit's file layer: every read of game data goes through the registered FileSource, which
// the core's archive reader replaces at start-up. Kit file handles use 0 for "none".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

using FileHandle = uint64_t;  // 0: none

class FileSource {
public:
    virtual ~FileSource() = default;
    virtual FileHandle Open(const SjisString& path, bool async) = 0;  // 0 on failure
    virtual int Close(FileHandle h) = 0;
    virtual int64_t Tell(FileHandle h) = 0;
    virtual int Seek(FileHandle h, int64_t offset, int origin) = 0;  // origin 0 set, 1 cur, 2 end
    virtual size_t Read(void* buf, size_t elemSize, size_t count, FileHandle h) = 0;  // elements
    virtual int Eof(FileHandle h) = 0;
    virtual int Idle(FileHandle h) = 0;                // 1: no asynchronous read pending
    virtual int64_t Size(const SjisString& path) = 0;  // -1 when missing
};

// Plain files on disk, through ToDiskPath.
class DiskFileSource : public FileSource {
public:
    FileHandle Open(const SjisString& path, bool async) override;
    int Close(FileHandle h) override;
    int64_t Tell(FileHandle h) override;
    int Seek(FileHandle h, int64_t offset, int origin) override;
    size_t Read(void* buf, size_t elemSize, size_t count, FileHandle h) override;
    int Eof(FileHandle h) override;
    int Idle(FileHandle h) override { return 1; }
    int64_t Size(const SjisString& path) override;
};

// Files held in memory, for tests. Paths match ASCII-case-insensitively, '/' equals '\'.
// Replacing or removing a file does not disturb handles already open on it.
class MemoryFileSource : public FileSource {
public:
    void Add(const SjisString& path, std::vector<uint8_t> bytes);
    void Remove(const SjisString& path);
    FileHandle Open(const SjisString& path, bool async) override;
    int Close(FileHandle h) override;
    int64_t Tell(FileHandle h) override;
    int Seek(FileHandle h, int64_t offset, int origin) override;
    size_t Read(void* buf, size_t elemSize, size_t count, FileHandle h) override;
    int Eof(FileHandle h) override;
    int Idle(FileHandle h) override { return 1; }
    int64_t Size(const SjisString& path) override;

private:
    static std::string Key(const SjisString& path);
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    struct OpenFile {
        Bytes data;
        int64_t pos;
    };
    OpenFile* Find(FileHandle h);
    std::map<std::string, Bytes> files_;
    std::map<FileHandle, OpenFile> open_;
    FileHandle next_ = 1;
};

// The source the kit reads through (the disk source until one is registered; nullptr resets).
void SetFileSource(FileSource* source);
FileSource& CurrentFileSource();
// Counts the changes of what the sources give: a source set, a file added to or removed from a
// MemoryFileSource. What is kept of a file's content above this layer stays good while this count
// and PathCacheGeneration (files written) stay as they were.
uint64_t FileSourceGeneration();

// Kit file calls, through the current source.
int64_t FileSize(const SjisString& path);  // -1 when missing
FileHandle FileOpen(const SjisString& path);
size_t FileRead(void* buf, size_t size, FileHandle h);  // bytes read
int FileSeek(FileHandle h, int64_t offset, int origin);
int64_t FileTell(FileHandle h);
int FileClose(FileHandle h);
// Reads a whole file through the current source. Files over maxSize are refused.
Result<std::vector<uint8_t>> ReadWholeFile(const SjisString& path, size_t maxSize = size_t(1) << 30);

// Raw disk access for the archive reader (never through the registered source). Handles are
// never reused; a closed or unknown handle makes every call fail (0 bytes, -1).
FileHandle DiskOpen(const SjisString& path);
size_t DiskRead(void* buf, size_t size, FileHandle h);
int DiskSeek(FileHandle h, int64_t offset, int origin);
int64_t DiskTell(FileHandle h);
int64_t DiskSize(FileHandle h);
int DiskClose(FileHandle h);

}  // namespace plat
