// Whole-file loading through the kit's file layer (loose files and archive members alike), and
// the plain file operations on the real file system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/files.h"

class CFile {
public:
    static constexpr size_t kLineBufferSize = 1024;

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Loads the whole file. Returns true on FAILURE (missing file, read error, file of 2 GiB or
    // more, no memory); the object is then empty and `loaded` keeps its value. The block is one
    // byte longer than the file and that byte is 0. The preload flag does not change the result.
    bool Load(const char* path, bool preload = false);
    uint8_t* GetData() { return data; }
    // Copies n bytes at the cursor and advances it: 0 done, 1 fewer than n bytes remain
    // (nothing copied, cursor kept), 2 nothing loaded.
    int Read(void* dst, size_t n);
    // One line ending in CR LF into a buffer of kLineBufferSize bytes: 0 a line, 1 at the end,
    // 2 a line longer than 1023 bytes (cut; the cursor on the next unread byte), 3 nothing loaded.
    // A lone CR or LF does not end a line.
    int ReadLine(char* buffer);
    void Close();

    uint8_t loaded = 0;
    uint8_t* data = nullptr;  // from the allocator's main space
    int32_t size = 0;
    plat::FileHandle handle = 0;
    uint8_t* cursor = nullptr;

private:
    void Free();
};

// Writes a whole buffer through a temporary file, fsync and rename, so a failure leaves the
// previous file as it was: 0 success, 1 cannot open, 2 write failed, 3 closing failed.
int WriteWholeFile(const char* path, const void* data, size_t n);
// True when the kit's file layer reports a size for the path (archive members exist too).
bool FileExists(const char* path);
// Deletes a real file; true on FAILURE; false for an empty path without trying.
bool DeleteFileByPath(const char* path);
