// The kit's file layer: the disk and memory sources, the current source and the raw disk calls.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/text/encoding.h"

namespace plat {

namespace {

// Open disk files, by handle. Handles count up from 1 and are never reused.
struct DiskFile {
    // The descriptor, switched back to blocking reads once the open has confirmed a regular file.
    int fd;
    // This handle's own read position. Reads go through pread at this offset, so the descriptor's
    // offset is never used. A seek may leave it past the end of the file.
    int64_t pos;
};

// Guards g_disk and g_nextDisk. Every Disk* call, and the disk source's Read and Eof, hold it for
// the whole lookup and use of an entry.
std::mutex g_diskMutex;
std::unordered_map<FileHandle, DiskFile> g_disk;
// Starts at 1 because 0 is the failed-open value that FileRead, FileSeek, FileTell and FileClose
// turn away.
FileHandle g_nextDisk = 1;

// The caller must hold g_diskMutex. The pointer stays good only until DiskClose erases that
// handle, so it is used only while the lock is held.
DiskFile* FindDisk(FileHandle h) {
    auto it = g_disk.find(h);
    return it == g_disk.end() ? nullptr : &it->second;
}

// Taken fresh on each call, so a file that grows or shrinks after opening is seen. Returns -1 when
// fstat fails.
int64_t FdSize(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// New position for a seek, or -1 when it would fall before the start.
int64_t SeekTarget(int64_t pos, int64_t size, int64_t offset, int origin) {
    // Origin 0 counts from the start, 1 from pos and 2 from size. Any other origin fails. Example:
    // pos 10, origin 1, offset -4 gives 6, while offset -20 gives -1.
    int64_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = pos;
            break;
        case 2:
            base = size;
            break;
        default:
            return -1;
    }
    // A negative base is a size that could not be read (-1 from FdSize).
    if (base < 0) return -1;
    // Keeps base + offset from overflowing for a large positive offset.
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    int64_t target = base + offset;
    return target < 0 ? -1 : target;
}

// Reads up to n bytes at pos, retrying short reads; the count read.
size_t ReadAt(int fd, int64_t pos, void* buf, size_t n) {
    // The count is short only at end of file (pread returns 0) or on an error other than EINTR,
    // which is retried.
    size_t done = 0;
    char* out = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = pread(fd, out + done, n - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

// Serves the kit calls while no source has been set. g_source is not owned here.
DiskFileSource g_defaultSource;
FileSource* g_source = nullptr;

// Only A–Z is folded, so bytes at 0x80 and above pass through unchanged.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// ---- raw disk ----

FileHandle DiskOpen(const SjisString& path) {
    // An empty path, or one that ToDiskPath cannot map, fails with handle 0.
    if (path.empty()) return 0;
    std::string disk = ToDiskPath(path);
    if (disk.empty()) return 0;
    // Non-blocking open, so a FIFO or device under a data name cannot stall the program; only
    // regular files are served.
    int fd = open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    // Reads on the opened regular file block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only the table update is locked, so the open and fstat run outside the lock.
    std::lock_guard<std::mutex> lock(g_diskMutex);
    FileHandle h = g_nextDisk++;
    g_disk.emplace(h, DiskFile{fd, 0});
    return h;
}

size_t DiskRead(void* buf, size_t size, FileHandle h) {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    DiskFile* f = FindDisk(h);
    if (!f || size == 0 || !buf) return 0;
    size_t n = ReadAt(f->fd, f->pos, buf, size);
    f->pos += static_cast<int64_t>(n);
    return n;
}

int DiskSeek(FileHandle h, int64_t offset, int origin) {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    DiskFile* f = FindDisk(h);
    if (!f) return -1;
    // The size is asked for only for origin 2. For the other origins the 0 passed is unused.
    int64_t target = SeekTarget(f->pos, origin == 2 ? FdSize(f->fd) : 0, offset, origin);
    if (target < 0) return -1;
    f->pos = target;
    return 0;
}

int64_t DiskTell(FileHandle h) {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    DiskFile* f = FindDisk(h);
    return f ? f->pos : -1;
}

int64_t DiskSize(FileHandle h) {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    DiskFile* f = FindDisk(h);
    return f ? FdSize(f->fd) : -1;
}

int DiskClose(FileHandle h) {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    auto it = g_disk.find(h);
    if (it == g_disk.end()) return -1;
    // The entry is erased even when close fails, and the call then returns -1.
    int rc = close(it->second.fd);
    g_disk.erase(it);
    return rc == 0 ? 0 : -1;
}

// ---- disk source ----

FileHandle DiskFileSource::Open(const SjisString& path, bool) {
    // The bool is ignored, as it is in the memory source.
    return DiskOpen(path);
}
int DiskFileSource::Close(FileHandle h) {
    return DiskClose(h);
}
int64_t DiskFileSource::Tell(FileHandle h) {
    return DiskTell(h);
}
int DiskFileSource::Seek(FileHandle h, int64_t offset, int origin) {
    return DiskSeek(h, offset, origin);
}

size_t DiskFileSource::Read(void* buf, size_t elemSize, size_t count, FileHandle h) {
    if (elemSize == 0 || count == 0) return 0;
    // Turns away an elemSize * count that would wrap around.
    if (count > SIZE_MAX / elemSize) return 0;
    std::lock_guard<std::mutex> lock(g_diskMutex);
    DiskFile* f = FindDisk(h);
    if (!f || !buf) return 0;
    size_t n = ReadAt(f->fd, f->pos, buf, elemSize * count);
    // Example: elemSize 4, count 3 and 10 bytes read give 2 whole elements, and the position moves
    // on by 10.
    size_t whole = n / elemSize;
    // Like fread: the position moves over what was read, partial element included.
    f->pos += static_cast<int64_t>(n);
    return whole;
}

int DiskFileSource::Eof(FileHandle h) {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    DiskFile* f = FindDisk(h);
    if (!f) return 1;
    // An unknown handle, or a size that cannot be read (-1), also counts as end of file.
    return f->pos >= FdSize(f->fd) ? 1 : 0;
}

// Sizes the file by its path, without opening it. Anything that is not a regular file is -1.
int64_t DiskFileSource::Size(const SjisString& path) {
    if (path.empty()) return -1;
    std::string disk = ToDiskPath(path);
    struct stat st;
    if (disk.empty() || stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

// ---- memory source ----

std::string MemoryFileSource::Key(const SjisString& path) {
    // Folds ASCII case and turns '/' into '\\', so that "Data/BG.png" and "data\\bg.png" are the
    // same key. The byte after a Shift-JIS lead byte is copied untouched, because trail bytes can
    // fall on ASCII letters or on '\\'.
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (IsSjisLead(static_cast<uint8_t>(c)) && i + 1 < path.size()) {
            out.push_back(c);
            out.push_back(path[++i]);
            continue;
        }
        out.push_back(c == '/' ? '\\' : FoldAscii(c));
    }
    return out;
}

namespace {
// Bumped on every Add, Remove and SetFileSource, so a reader that compares it with a saved value
// knows the files may have changed.
std::atomic<uint64_t> g_sourceGeneration{0};
}  // namespace

void MemoryFileSource::Add(const SjisString& path, std::vector<uint8_t> bytes) {
    // The bytes are shared, so a handle already open keeps reading the old contents after this
    // path is replaced or removed.
    files_[Key(path)] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    g_sourceGeneration.fetch_add(1);
}

void MemoryFileSource::Remove(const SjisString& path) {
    files_.erase(Key(path));
    g_sourceGeneration.fetch_add(1);
}

MemoryFileSource::OpenFile* MemoryFileSource::Find(FileHandle h) {
    auto it = open_.find(h);
    return it == open_.end() ? nullptr : &it->second;
}

FileHandle MemoryFileSource::Open(const SjisString& path, bool) {
    auto it = files_.find(Key(path));
    if (it == files_.end()) return 0;
    FileHandle h = next_++;
    // The open file holds its own reference to the bytes, starting at position 0.
    open_.emplace(h, OpenFile{it->second, 0});
    return h;
}

int MemoryFileSource::Close(FileHandle h) {
    // An unknown handle, or one already closed, gives -1.
    return open_.erase(h) ? 0 : -1;
}

int64_t MemoryFileSource::Tell(FileHandle h) {
    OpenFile* f = Find(h);
    return f ? f->pos : -1;
}

int MemoryFileSource::Seek(FileHandle h, int64_t offset, int origin) {
    OpenFile* f = Find(h);
    if (!f) return -1;
    int64_t target = SeekTarget(f->pos, static_cast<int64_t>(f->data->size()), offset, origin);
    if (target < 0) return -1;
    f->pos = target;
    return 0;
}

size_t MemoryFileSource::Read(void* buf, size_t elemSize, size_t count, FileHandle h) {
    OpenFile* f = Find(h);
    if (!f || !buf || elemSize == 0 || count == 0 || count > SIZE_MAX / elemSize) return 0;
    int64_t size = static_cast<int64_t>(f->data->size());
    // A position at or past the end, for example after a seek beyond it, reads nothing.
    if (f->pos >= size) return 0;
    size_t avail = static_cast<size_t>(size - f->pos);
    size_t n = std::min(avail, elemSize * count);
    std::memcpy(buf, f->data->data() + f->pos, n);
    f->pos += static_cast<int64_t>(n);
    // As on disk, a partial element still moves the position, but it is not counted in the return.
    return n / elemSize;
}

int MemoryFileSource::Eof(FileHandle h) {
    OpenFile* f = Find(h);
    return (!f || f->pos >= static_cast<int64_t>(f->data->size())) ? 1 : 0;
}

int64_t MemoryFileSource::Size(const SjisString& path) {
    auto it = files_.find(Key(path));
    return it == files_.end() ? -1 : static_cast<int64_t>(it->second->size());
}

// ---- the current source and the kit calls ----

void SetFileSource(FileSource* source) {
    // The pointer is not owned. Null goes back to the disk source. Each kit call uses whichever
    // source is current at the moment it is made.
    g_source = source;
    g_sourceGeneration.fetch_add(1);
}

uint64_t FileSourceGeneration() {
    return g_sourceGeneration.load();
}

FileSource& CurrentFileSource() {
    return g_source ? *g_source : g_defaultSource;
}

int64_t FileSize(const SjisString& path) {
    return CurrentFileSource().Size(path);
}

FileHandle FileOpen(const SjisString& path) {
    return CurrentFileSource().Open(path, false);
}

size_t FileRead(void* buf, size_t size, FileHandle h) {
    // Handle 0, the failed-open value, never reaches a source.
    if (h == 0) return 0;
    // With an element size of 1, the return is a byte count.
    return CurrentFileSource().Read(buf, 1, size, h);
}

int FileSeek(FileHandle h, int64_t offset, int origin) {
    if (h == 0) return -1;
    return CurrentFileSource().Seek(h, offset, origin);
}

int64_t FileTell(FileHandle h) {
    return h == 0 ? -1 : CurrentFileSource().Tell(h);
}

int FileClose(FileHandle h) {
    return h == 0 ? -1 : CurrentFileSource().Close(h);
}

Result<std::vector<uint8_t>> ReadWholeFile(const SjisString& path, size_t maxSize) {
    using R = Result<std::vector<uint8_t>>;
    FileSource& src = CurrentFileSource();
    int64_t size = src.Size(path);
    // A size below 0 means the source has no such file.
    if (size < 0) return R::Fail("file not found");
    if (static_cast<uint64_t>(size) > maxSize) return R::Fail("file too large");
    FileHandle h = src.Open(path, false);
    if (h == 0) return R::Fail("cannot open file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file needs no read, and a read with a count of 0 would return 0 anyway.
    size_t got = bytes.empty() ? 0 : src.Read(bytes.data(), 1, bytes.size(), h);
    // A file that grew after its size was taken is read up to the size taken.
    src.Close(h);
    // A file that shrank after its size was taken fails here.
    if (got != bytes.size()) return R::Fail("file shorter than its size");
    return R::Ok(std::move(bytes));
}

}  // namespace plat
