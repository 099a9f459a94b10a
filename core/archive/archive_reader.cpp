/*
 * Serves the platform's file calls either from disk or from data archives that sit beside folders.
 * A path is made absolute and upper-cased, then ResolveArchivePath finds the outermost folder with
 * an archive file beside it, helped by a one-entry prefix cache and a set of folders known to lack
 * one. Open archives live in reference-counted slots shared by all handles. A handle holds either
 * a disk handle or an entry reader, and a compressed entry is decoded whole at open. The handle
 * calls take mu_, while ResolveArchivePath, ReleaseArchive and the private helpers take no lock
 * and are called here with it held.
 */
#include "core/archive/archive_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/archive/archive_key.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

namespace {

bool IsSep(char c) {
    return c == '\\' || c == '/';
}
bool IsLead(char c) {
    return plat::IsSjisLead(uint8_t(c));
}

// An archive file on disk, read through the platform's raw disk calls.
class CDiskArchiveStream : public IArchiveStream {
public:
    // size_ keeps DiskSize's signed result, and a negative value reads as an empty file through
    // Size.
    explicit CDiskArchiveStream(plat::FileHandle h) : h_(h), size_(plat::DiskSize(h)) {}
    ~CDiskArchiveStream() override { plat::DiskClose(h_); }
    uint64_t Size() const override { return size_ < 0 ? 0 : uint64_t(size_); }
    // pos_ follows the disk position so back-to-back reads skip the seek, and after a failed seek
    // it is set to all ones so the next read seeks. DiskRead is looped because one call may return
    // fewer bytes; a zero return ends the loop and the read fails.
    bool ReadAt(uint64_t offset, void* buf, size_t n) override {
        if (offset > Size() || n > Size() - offset) return false;
        if (pos_ != offset) {
            if (plat::DiskSeek(h_, int64_t(offset), 0) != 0) {
                pos_ = ~uint64_t(0);
                return false;
            }
            pos_ = offset;
        }
        size_t got = 0;
        while (got < n) {
            size_t r = plat::DiskRead(static_cast<uint8_t*>(buf) + got, n - got, h_);
            if (r == 0) break;
            got += r;
        }
        // pos_ advances by the bytes actually read even on a short read, keeping it matched to the
        // disk position.
        pos_ += got;
        return got == n;
    }

private:
    plat::FileHandle h_;
    int64_t size_;
    uint64_t pos_ = 0;
};

// Messages for the error log when the handle limit is reached and when an entry reader cannot be
// allocated.
const char kMsgTooManyFiles[] = "同時に開けるファイルの数が限界を超えました";
const char kMsgNoMemory[] = "ファイルの情報を格納するメモリの確保に失敗しました";

}  // namespace

// Starts with the default key string set, so archives opened before SetArchiveKeyString use it.
CArchiveReader::CArchiveReader() : keyString_(archive_key::kDefaultKeyString), keySet_(true) {}

// Archive slots close through their unique_ptrs, but disk handles are plain values and must be
// closed here.
CArchiveReader::~CArchiveReader() {
    for (HandleSlot& s : handles_) {
        if (s.used && s.disk) plat::DiskClose(s.disk);
    }
}

// Clears the prefix cache and the no-archive set, because both were filled using the old
// extension.
void CArchiveReader::SetArchiveExtension(const char* ext) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!ext || !*ext || std::strlen(ext) >= 64) {
        extension_ = kDefaultExtension;
    } else {
        extension_ = ext;
    }
    cachePrefix_.clear();
    cacheSlot_ = -1;
    noArchive_.clear();
}

void CArchiveReader::SetArchiveKeyString(const char* key) {
    std::lock_guard<std::mutex> lock(mu_);
    // At most the first 12 characters are kept, so two key strings differing only after the
    // twelfth act the same.
    keySet_ = key && *key;
    keyString_ = keySet_ ? std::string(key, strnlen(key, 12)) : std::string();
}

// A relative path is joined to the base directory and resolved again with cwd set to the root.
// Otherwise the drive letter or '\\' prefix is kept and components are split on either separator.
// Empty and "." components are dropped, ".." pops one but never past the root, single-byte letters
// are upper-cased and SJIS two-byte characters are copied untouched. Example: "c:/a/./b/../x.txt"
// becomes C:\A\X.TXT.
std::string CArchiveReader::MakeFullPath(const std::string& path, const std::string* cwd) {
    std::string prefix;  // "X:" or "\\" for a network path; "" for the root of the current drive
    size_t i = 0;
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        prefix = "\\\\";
        i = 2;
    } else if (path.size() >= 2 && path[1] == ':' && !IsLead(path[0])) {
        char d = path[0];
        if (d >= 'a' && d <= 'z') d = char(d - 'a' + 'A');
        prefix = std::string(1, d) + ":";
        i = 2;
    } else if (path.empty() || !IsSep(path[0])) {
        std::string base = cwd ? *cwd : plat::GetCurrentDir();
        // A base that is neither rooted nor drive-qualified gets a leading '\', so the joined path
        // starts rooted in the second call.
        if (base.empty() || !(IsSep(base[0]) || (base.size() >= 2 && base[1] == ':'))) base = "\\" + base;
        if (!base.empty() && !IsSep(base.back())) base += '\\';
        static const std::string kRoot = "\\";
        return MakeFullPath(base + path, &kRoot);  // kRoot ends the recursion
    }
    std::vector<std::string> comps;
    std::string cur;
    auto flush = [&]() {
        if (cur.empty() || cur == ".") {
        } else if (cur == "..") {
            if (!comps.empty()) comps.pop_back();
        } else {
            comps.push_back(cur);
        }
        cur.clear();
    };
    for (; i < path.size(); ++i) {
        char c = path[i];
        if (IsLead(c) && i + 1 < path.size()) {
            cur += c;
            cur += path[++i];
        } else if (IsSep(c)) {
            flush();
        } else {
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            cur += c;
        }
    }
    flush();
    std::string out = prefix;
    // A network prefix already ends in separators; every other form gets one '\' before the first
    // component, so a path with no components comes out as the bare prefix plus '\'.
    if (prefix != "\\\\") out += '\\';
    for (size_t k = 0; k < comps.size(); ++k) {
        if (k) out += '\\';
        out += comps[k];
    }
    return out;
}

// Frees the archive and clears the path cache if it pointed here, since the slot number may later
// hold another archive. refs is not checked; the shown callers close only slots with none.
void CArchiveReader::CloseArchiveSlot(int slot) {
    ArchiveSlot& a = archives_[size_t(slot)];
    if (!a.archive) return;
    a.archive.reset();
    a.path.clear();
    a.refs = 0;
    --archiveCount_;
    if (cacheSlot_ == slot) {
        cacheSlot_ = -1;
        cachePrefix_.clear();
    }
}

void CArchiveReader::CloseUnusedArchives() {
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < archives_.size(); ++i)
        if (archives_[i].archive && archives_[i].refs < 1) CloseArchiveSlot(int(i));
}

// Finds an already-open archive by full path, first at the hint slot and then across all slots,
// and takes a reference. When kMaxArchives are open, unreferenced ones are closed first, and -1 is
// returned if none can be. A new archive is opened with the current key string, or nullptr when
// none is set.
int CArchiveReader::OpenArchive(const std::string& fullPath, int hint) {
    if (hint >= 0 && archives_[size_t(hint)].archive && archives_[size_t(hint)].path == fullPath) {
        ++archives_[size_t(hint)].refs;
        return hint;
    }
    for (size_t i = 0; i < archives_.size(); ++i) {
        if (archives_[i].archive && archives_[i].path == fullPath) {
            ++archives_[i].refs;
            return int(i);
        }
    }
    if (archiveCount_ >= kMaxArchives) {
        for (size_t i = 0; i < archives_.size(); ++i)
            if (archives_[i].archive && archives_[i].refs < 1) CloseArchiveSlot(int(i));
        if (archiveCount_ >= kMaxArchives) return -1;
    }
    plat::FileHandle fh = plat::DiskOpen(fullPath);
    if (!fh) return -1;
    std::unique_ptr<CDataArchive> archive =
        CDataArchive::Open(std::make_unique<CDiskArchiveStream>(fh), keySet_ ? keyString_.c_str() : nullptr);
    if (!archive) return -1;
    // The first empty slot, or a new one (fewer than kMaxArchives are open); the path is copied
    // first, as it may be a slot's own.
    std::string path = fullPath;
    size_t i = 0;
    while (i < archives_.size() && archives_[i].archive) ++i;
    if (i == archives_.size()) archives_.emplace_back();
    archives_[i].archive = std::move(archive);
    archives_[i].path = std::move(path);
    archives_[i].refs = 1;
    ++archiveCount_;
    return int(i);
}

// Drops one reference. At zero the archive stays open until CloseUnusedArchives or a full
// OpenArchive closes it. Out-of-range slots are ignored.
void CArchiveReader::ReleaseArchive(int slot) {
    if (slot < 0 || size_t(slot) >= archives_.size()) return;
    ArchiveSlot& a = archives_[size_t(slot)];
    if (a.refs > 0) --a.refs;
}

// The cached prefix is tried first, when the path continues past it with a separator. Otherwise
// each folder prefix is tested from the shortest up, so the outermost archive wins. Example: with
// C:\DATA.DXA present, C:\DATA\IMG\A.PNG resolves to that archive's slot with inner set to
// IMG\A.PNG.
int CArchiveReader::ResolveArchivePath(const plat::SjisString& path, std::string& inner) {
    const std::string full = MakeFullPath(path);
    int slot = -1;
    size_t prefixLen = 0;
    if (cacheSlot_ >= 0 && !cachePrefix_.empty() && full.size() > cachePrefix_.size() &&
        full.compare(0, cachePrefix_.size(), cachePrefix_) == 0 && full[cachePrefix_.size()] == '\\') {
        // Passing the cached slot as hint makes the usual case one path comparison;
        // CloseArchiveSlot clears the cache when that slot closes.
        slot = OpenArchive(archives_[size_t(cacheSlot_)].path, cacheSlot_);
        prefixLen = cachePrefix_.size();
    }
    if (slot < 0) {
        // Every folder from the outermost in; the last component is the file name. A folder
        // already found without an archive is not looked up again until the engine changes a
        // file: each look-up lists folders case-insensitively, for every folder of every path.
        const uint64_t generation = plat::PathCacheGeneration();
        // The no-archive set is dropped when the platform's path generation changes or when it
        // reaches kNoArchiveCacheMax folders, which bounds its size.
        if (generation != noArchiveGeneration_ || noArchive_.size() >= kNoArchiveCacheMax) {
            noArchive_.clear();
            noArchiveGeneration_ = generation;
        }
        plat::DiskFileSource disk;
        // For a network path the leading "\\" is skipped, so its separators are not taken as
        // folder ends.
        size_t start = full.compare(0, 2, "\\\\") == 0 ? 2 : 0;
        for (size_t i = start + 1; i < full.size(); ++i) {
            if (IsLead(full[i]) && i + 1 < full.size()) {
                ++i;
                continue;
            }
            if (full[i] != '\\') continue;
            std::string folder = full.substr(0, i);
            // Drive prefixes such as "C:" and the bare root are never tested for an archive.
            if (folder.empty() || folder.back() == ':' || folder == "\\") continue;
            if (noArchive_.count(folder)) continue;
            std::string archivePath = folder + "." + extension_;
            // A negative size means no archive file exists for this folder.
            if (disk.Size(archivePath) < 0) {
                noArchive_.insert(std::move(folder));
                continue;
            }
            // An archive file that exists but fails to open is not recorded as missing, and the
            // search goes on to deeper folders.
            slot = OpenArchive(archivePath, -1);
            if (slot >= 0) {
                prefixLen = i;
                // Longer prefixes still resolve but are not cached.
                if (folder.size() <= kPathCacheMax) {
                    cachePrefix_ = folder;
                    cacheSlot_ = slot;
                }
                break;
            }
        }
    }
    if (slot < 0) return -1;
    inner = full.substr(prefixLen + 1);
    // The engine passes SJIS paths, so the inner path is converted when the archive stores UTF-8
    // names.
    if (archives_[size_t(slot)].archive->CodePage() == 65001) inner = plat::SjisToUtf8(inner);
    return slot;
}

// A handle is the slot index in the low 28 bits with kHandleBits above. Other top bits, an index
// past the table or an unused slot give nullptr. Example: handle 0xF0000005 is slot 5.
CArchiveReader::HandleSlot* CArchiveReader::Slot(plat::FileHandle h) {
    if ((h & ~plat::FileHandle(0x0FFFFFFF)) != kHandleBits) return nullptr;
    size_t i = size_t(h & 0x0FFFFFFF);
    if (i >= handles_.size() || !handles_[i].used) return nullptr;
    return &handles_[i];
}

// The slot index is taken from freeHandles_ but popped only once the open succeeds, so a failed
// open leaves it free. A path under an archived folder that the archive lacks fails without trying
// the disk. The archive reference from ResolveArchivePath stays with the handle until Close, or is
// released here on failure.
plat::FileHandle CArchiveReader::Open(const plat::SjisString& path, bool async) {
    std::lock_guard<std::mutex> lock(mu_);
    if (handleCount_ >= kMaxHandles) {
        plat::ErrorLog("%s\n", kMsgTooManyFiles);
        return 0;
    }
    // Slots are made as first needed: a closed slot is reused before a new one.
    if (freeHandles_.empty()) {
        freeHandles_.push_back(uint32_t(handles_.size()));
        handles_.emplace_back();
    }
    const uint32_t index = freeHandles_.back();
    HandleSlot& s = handles_[index];
    std::string inner;
    const int slot = ResolveArchivePath(path, inner);
    if (slot < 0) {
        plat::FileHandle fh = plat::DiskOpen(path);
        if (!fh) return 0;
        s.disk = fh;
        s.archive = -1;
    } else {
        CDataArchive& a = *archives_[size_t(slot)].archive;
        int64_t e = a.FindArchiveEntry(inner);
        if (e < 0) {
            ReleaseArchive(slot);
            return 0;
        }
        // nothrow new turns an allocation failure into a logged error instead of an exception.
        std::unique_ptr<EntryReader> r(new (std::nothrow) EntryReader);
        if (!r) {
            plat::ErrorLog("%s\n", kMsgNoMemory);
            ReleaseArchive(slot);
            return 0;
        }
        r->index = size_t(e);
        r->entry = a.Entry(size_t(e));
        if (r->entry.IsCompressed()) {
            // Decoded whole at open; reads then copy from memory.
            if (!a.LoadWhole(r->entry, r->decoded)) {
                ReleaseArchive(slot);
                return 0;
            }
            r->hasDecoded = true;
        }
        s.entry = std::move(r);
        s.archive = slot;
        s.disk = 0;
    }
    s.used = true;
    s.eof = false;
    freeHandles_.pop_back();
    ++handleCount_;
    return plat::FileHandle(index) | kHandleBits;
}

// Returns the index to freeHandles_ for the next Open to reuse, and drops the archive reference
// while leaving the archive open for CloseUnusedArchives.
int CArchiveReader::Close(plat::FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    HandleSlot* s = Slot(h);
    if (!s) return -1;
    if (s->disk) plat::DiskClose(s->disk);
    if (s->archive >= 0) ReleaseArchive(s->archive);
    *s = HandleSlot{};
    freeHandles_.push_back(uint32_t(h & 0x0FFFFFFF));
    --handleCount_;
    return 0;
}

int64_t CArchiveReader::Tell(plat::FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    HandleSlot* s = Slot(h);
    if (!s) return -1;
    if (s->disk) return plat::DiskTell(s->disk);
    return int64_t(s->entry->pos);
}

// Origin 1 counts from the current position, 2 from the end, any other value from the start. The
// target is clamped into 0..size, and an overflowing sum goes to the end matching the offset's
// sign. Every seek clears eof. Example: size 100, pos 40, Seek(-60, 1) gives pos 0.
int CArchiveReader::Seek(plat::FileHandle h, int64_t offset, int origin) {
    std::lock_guard<std::mutex> lock(mu_);
    HandleSlot* s = Slot(h);
    if (!s) return -1;
    s->eof = false;
    if (s->disk) return plat::DiskSeek(s->disk, offset, origin) == 0 ? 0 : -1;
    EntryReader& r = *s->entry;
    const int64_t size = int64_t(std::min<uint64_t>(r.entry.dataSize, uint64_t(INT64_MAX)));
    int64_t base = origin == 1 ? int64_t(r.pos) : origin == 2 ? size : 0;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
    r.pos = uint64_t(std::clamp<int64_t>(target, 0, size));
    return 0;
}

// Once eof is set, reads give 0 until a Seek clears it. The count is cut to the bytes left, so 10
// requested at pos 95 of 100 reads 5. Stored entries are read and unscrambled straight from the
// archive, and a failed stream read returns 0 without setting eof.
size_t CArchiveReader::ReadArchiveEntry(HandleSlot& s, void* buf, size_t n) {
    EntryReader& r = *s.entry;
    if (s.eof) return 0;
    if (r.pos >= r.entry.dataSize) {
        s.eof = true;
        return 0;
    }
    n = size_t(std::min<uint64_t>(n, r.entry.dataSize - r.pos));
    if (r.hasDecoded) {
        std::memcpy(buf, r.decoded.data() + r.pos, n);
    } else if (!archives_[size_t(s.archive)].archive->ReadStored(r.entry, r.pos, buf, n)) {
        return 0;
    }
    r.pos += n;
    s.eof = false;
    return n;
}

// The byte count is elemSize * count, or on overflow the largest whole number of elements that
// fits in size_t. Only whole elements are counted, so a partial last element still lands in buf
// uncounted. Disk reads set eof on any short read.
size_t CArchiveReader::Read(void* buf, size_t elemSize, size_t count, plat::FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    HandleSlot* s = Slot(h);
    if (!s || elemSize == 0 || count == 0) return 0;
    size_t n;
    if (__builtin_mul_overflow(elemSize, count, &n)) n = (SIZE_MAX / elemSize) * elemSize;
    size_t got;
    if (s->disk) {
        got = 0;
        while (got < n) {
            size_t r = plat::DiskRead(static_cast<uint8_t*>(buf) + got, n - got, s->disk);
            if (r == 0) break;
            got += r;
        }
        if (got < n) s->eof = true;
    } else {
        got = ReadArchiveEntry(*s, buf, n);
    }
    return got / elemSize;
}

int CArchiveReader::Eof(plat::FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    HandleSlot* s = Slot(h);
    if (!s) return -1;
    // An unknown handle also gives -1.
    return s->eof ? -1 : 0;
}

int CArchiveReader::Idle(plat::FileHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    return Slot(h) ? 1 : -1;
}

// As in Open, a path under an archived folder that the archive lacks gives -1 without a disk
// check. The reference taken is released before returning, and sizes above INT64_MAX are clamped.
int64_t CArchiveReader::Size(const plat::SjisString& path) {
    std::lock_guard<std::mutex> lock(mu_);
    std::string inner;
    const int slot = ResolveArchivePath(path, inner);
    if (slot < 0) {
        plat::DiskFileSource disk;
        return disk.Size(path);
    }
    CDataArchive& a = *archives_[size_t(slot)].archive;
    int64_t e = a.FindArchiveEntry(inner);
    int64_t size = e < 0 ? -1 : int64_t(std::min<uint64_t>(a.Entry(size_t(e)).dataSize, uint64_t(INT64_MAX)));
    ReleaseArchive(slot);
    return size;
}

// Function-local static, built on first use.
CArchiveReader& GetArchiveReader() {
    static CArchiveReader reader;
    return reader;
}

void InstallArchiveReader() {
    plat::SetFileSource(&GetArchiveReader());
}
void SetArchiveExtension(const char* ext) {
    GetArchiveReader().SetArchiveExtension(ext);
}
void SetArchiveKeyString(const char* key) {
    GetArchiveReader().SetArchiveKeyString(key);
}
