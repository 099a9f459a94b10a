// The file layer under every read of game data: for each path it finds the outermost folder
// that has an archive ("<folder>.<extension>") and serves the path from that archive, or else
// from the disk. A path under an archived folder is never read from the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/archive/data_archive.h"
#include "platform/files/files.h"

class CArchiveReader : public plat::FileSource {
public:
    static constexpr size_t kMaxArchives = 4096;
    static constexpr size_t kMaxHandles = 0x8000;
    static constexpr size_t kPathCacheMax = 3072;
    static constexpr size_t kNoArchiveCacheMax = 4096;
    static constexpr plat::FileHandle kHandleBits = 0xF0000000u;
    static constexpr const char kDefaultExtension[] = "DXA";

    CArchiveReader();
    ~CArchiveReader() override;
    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    // Extension of archive files without the dot (fewer than 64 characters; nullptr or "" puts
    // back "DXA"). Key string of the archive key (nullptr: no key string).
    void SetArchiveExtension(const char* ext);
    void SetArchiveKeyString(const char* key);

    plat::FileHandle Open(const plat::SjisString& path, bool async) override;  // 0 on failure
    int Close(plat::FileHandle h) override;                                    // -1: empty slot
    int64_t Tell(plat::FileHandle h) override;
    int Seek(plat::FileHandle h, int64_t offset, int origin) override;
    // Whole elements read; 0 for an empty slot (the count is unsigned).
    size_t Read(void* buf, size_t elemSize, size_t count, plat::FileHandle h) override;
    int Eof(plat::FileHandle h) override;   // -1 once a read met the end, else 0
    int Idle(plat::FileHandle h) override;  // reads are synchronous: 1
    int64_t Size(const plat::SjisString& path) override;

    // The layer's start and end calls: close every archive that no handle uses.
    void CloseUnusedArchives();

    // Absolute, upper-cased, '\'-joined form of a path with "." and ".." resolved; relative
    // paths join the current directory (plat::GetCurrentDir) unless cwd is given.
    static std::string MakeFullPath(const std::string& path, const std::string* cwd = nullptr);

    // Archive slot standing for the path (its reference count raised) and the path inside it in
    // the archive's code page; -1 when no folder of the path has an archive that opens.
    int ResolveArchivePath(const plat::SjisString& path, std::string& inner);
    void ReleaseArchive(int slot);

    size_t OpenHandleCount() const { return handleCount_; }
    size_t OpenArchiveCount() const { return archiveCount_; }

private:
    struct EntryReader {
        size_t index = 0;
        ArchiveFileEntry entry;
        std::vector<uint8_t> decoded;
        bool hasDecoded = false;
        uint64_t pos = 0;
    };
    struct HandleSlot {
        bool used = false;
        bool eof = false;
        plat::FileHandle disk = 0;
        int archive = -1;
        std::unique_ptr<EntryReader> entry;
    };
    struct ArchiveSlot {
        int refs = 0;
        std::unique_ptr<CDataArchive> archive;
        std::string path;  // full path of the archive file
    };

    int OpenArchive(const std::string& fullPath, int hint);
    void CloseArchiveSlot(int slot);
    HandleSlot* Slot(plat::FileHandle h);
    size_t ReadArchiveEntry(HandleSlot& s, void* buf, size_t n);

    std::mutex mu_;
    std::string extension_ = kDefaultExtension;
    std::string keyString_;
    bool keySet_ = false;
    std::vector<HandleSlot> handles_;    // grows as handles are opened, up to kMaxHandles
    std::vector<uint32_t> freeHandles_;  // closed slots, the last closed last
    size_t handleCount_ = 0;
    std::vector<ArchiveSlot> archives_;  // grows as archives are opened, up to kMaxArchives
    size_t archiveCount_ = 0;
    // Path cache: the last archive found and the folder prefix it stands for.
    std::string cachePrefix_;
    int cacheSlot_ = -1;
    // Folders (full paths) found to have no archive beside them. Every file change the engine
    // makes empties it (plat::PathCacheGeneration), so a folder or archive made later is found.
    std::unordered_set<std::string> noArchive_;
    uint64_t noArchiveGeneration_ = 0;
};

// The reader the kit's file layer uses; InstallArchiveReader registers it with the platform.
CArchiveReader& GetArchiveReader();
void InstallArchiveReader();
void SetArchiveExtension(const char* ext);
void SetArchiveKeyString(const char* key);
