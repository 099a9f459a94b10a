/*
 * Loads a whole file into one allocated block that ends in an extra zero byte, then hands it out
 * through a cursor, either as copies of a given length or as lines ending in CR LF. Load closes
 * and frees first, so a failed load leaves the object empty. Read and ReadLine keep the cursor
 * between data and data + size. The free functions reject null paths, and WriteWholeFile and
 * DeleteFileByPath also reject empty ones and normalise the path before calling the platform.
 */
#include "core/file/cfile.h"

#include <cstring>
#include <limits>

#include "core/memory/allocator.h"
#include "core/util/paths.h"
#include "platform/sys/sys.h"

CFile::~CFile() {
    Free();
    Close();
}

void CFile::Free() {
    FreeMemory(data);
    data = nullptr;
    cursor = nullptr;
    size = 0;
}

void CFile::Close() {
    if (handle) plat::FileClose(handle);
    handle = 0;
}

bool CFile::Load(const char* path, bool preload) {
    (void)preload;
    Close();
    Free();
    if (!path) return true;
    const int64_t fileSize = plat::FileSize(path);
    // The limit keeps size + 1 within int32_t, so both the size field and the terminating byte
    // fit. The largest file accepted is 2147483646 bytes, which gives a block of 2147483647.
    if (fileSize < 0 || fileSize > std::numeric_limits<int32_t>::max() - 1) return true;
    handle = plat::FileOpen(path);
    if (!handle) return true;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(size_t(fileSize) + 1));
    if (!block) {
        Close();
        return true;
    }
    size_t got = 0;
    // A read may return fewer bytes than asked, so this loops until every byte has arrived. A zero
    // return ends the loop early, and the size check below then fails the load.
    while (got < size_t(fileSize)) {
        size_t r = plat::FileRead(block + got, size_t(fileSize) - got, handle);
        if (r == 0) break;
        got += r;
    }
    Close();
    if (got != size_t(fileSize)) {
        FreeMemory(block);
        return true;
    }
    // Text readers can treat the data as a C string because of this byte; LoadReplayFile scans its
    // magic text this way.
    block[fileSize] = 0;
    data = block;
    size = int32_t(fileSize);
    cursor = data;
    loaded = 1;
    return false;
}

int CFile::Read(void* dst, size_t n) {
    if (!data) return 2;
    const size_t pos = size_t(cursor - data);
    if (pos >= size_t(size)) return 1;
    // Comparing n with the bytes that remain, rather than adding n to pos, cannot overflow for a
    // huge n.
    if (n > size_t(size) - pos) return 1;
    std::memcpy(dst, cursor, n);
    cursor += n;
    return 0;
}

int CFile::ReadLine(char* buffer) {
    if (!data) return 3;
    size_t pos = size_t(cursor - data);
    const size_t end = size_t(size);
    if (pos >= end) return 1;
    size_t n = 0;
    // Only a CR followed by an LF inside the file ends a line. For "ab\r\ncd" the first call gives
    // "ab" and moves the cursor to 4, the second gives "cd" with the cursor at 6, and the third
    // returns 1.
    while (pos < end && !(data[pos] == '\r' && pos + 1 < end && data[pos + 1] == '\n')) {
        if (n == kLineBufferSize - 1) {
            buffer[n] = 0;
            cursor = data + pos;
            return 2;
        }
        buffer[n++] = char(data[pos++]);
    }
    buffer[n] = 0;
    cursor = data + (pos + 2 < end ? pos + 2 : end);  // over the CR LF (never past the end)
    return 0;
}

int WriteWholeFile(const char* path, const void* data, size_t n) {
    if (!path || !*path) return 1;
    return plat::WriteWholeFile(NormalizePath(path), data, n);
}

bool FileExists(const char* path) {
    // Only the reported size is tested, so a zero-length file exists.
    return path && plat::FileSize(path) >= 0;
}

bool DeleteFileByPath(const char* path) {
    if (!path || !*path) return false;
    // The platform result is inverted, so a zero result from the platform returns false.
    return !plat::DeleteFile(NormalizePath(path));
}
