// File-system changes at the OS boundary: directories, deletes and whole-file writes.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/plat_test.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

namespace plat {

namespace {

constexpr const char* kTemporarySuffix = ".vgtmp";

// Set by InjectWriteFault. Only the next WriteWholeFile uses it, because that call clears it
// before anything else.
test::WriteFault g_fault = test::WriteFault::None;
size_t g_faultAfter = 0;

// Folder part of a disk path ("." for a bare name).
std::string ParentDir(const std::string& disk) {
    // For example, "a/b.txt" gives "a", "/x" gives "/", and "x" gives ".".
    size_t slash = disk.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return disk.substr(0, slash);
}

bool WriteAll(int fd, const void* data, size_t size, size_t faultAfter, bool fault) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        size_t chunk = size - done;
        // Each write call gets at most 1 GiB.
        if (chunk > (size_t(1) << 30)) chunk = size_t(1) << 30;
        if (fault) {
            if (done >= faultAfter) {
                errno = ENOSPC;
                return false;
            }
            // Under a write fault, chunks shrink so exactly faultAfter bytes reach the file. The
            // next pass then fails with ENOSPC: with size 100 and faultAfter 30, 30 bytes are
            // written before the failure.
            if (chunk > faultAfter - done) chunk = faultAfter - done;
        }
        ssize_t w = write(fd, p + done, chunk);
        // Interrupted writes are retried. A zero-byte write counts as failure, so the loop cannot
        // spin forever.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

void SyncDir(const std::string& dir) {
    // Syncing the folder makes the new or renamed entry itself durable, not just the file's data.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot sync a folder; the data is already in place, so this is best effort.
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ErrorLog("folder sync failed: %s", dir.c_str());
    close(fd);
}

}  // namespace

bool MakeDir(const SjisString& path) {
    if (path.empty()) return false;
    std::string disk = ToDiskPath(path);
    if (disk.empty()) return false;
    bool ok = mkdir(disk.c_str(), 0755) == 0;
    // The path cache is cleared whether or not mkdir succeeded.
    InvalidatePathCache();
    return ok;
}

bool RenameFile(const SjisString& from, const SjisString& to) {
    const std::string source = ToDiskPath(from), target = ToDiskPath(to);
    if (source.empty() || target.empty()) return false;
    // A hard link refuses an existing name where rename would replace it; a file system without
    // links gets the rename after the same check.
    bool ok = link(source.c_str(), target.c_str()) == 0;
    if (ok) {
        ok = unlink(source.c_str()) == 0;
    } else if (errno != EEXIST) {
        struct stat st {};
        ok = lstat(target.c_str(), &st) != 0 && rename(source.c_str(), target.c_str()) == 0;
    }
    InvalidatePathCache();
    if (ok) SyncDir(ParentDir(target));
    return ok;
}

bool DeleteFile(const SjisString& path) {
    if (path.empty()) return false;
    std::string disk = ToDiskPath(path);
    if (disk.empty()) return false;
    bool ok = unlink(disk.c_str()) == 0;
    InvalidatePathCache();
    return ok;
}

int WriteWholeFile(const SjisString& path, const void* data, size_t size) {
    // The fault is taken and cleared before any early return, so each injection affects one call
    // at most.
    test::WriteFault fault = g_fault;
    size_t faultAfter = g_faultAfter;
    g_fault = test::WriteFault::None;
    // Return codes: 1 when the write cannot start (bad arguments, bad path or open failure), 2
    // when writing fails, 3 when sync, close or rename fails, and 0 on success.
    if (path.empty() || (size > 0 && !data)) return 1;
    std::string disk = ToDiskPath(path);
    if (disk.empty() || disk.back() == '/') return 1;
    // The temporary file sits beside the target, so the final rename stays within one folder. The
    // target keeps its old contents until that rename.
    std::string tmp = TemporaryWritePath(disk);

    int fd = fault == test::WriteFault::Open
                 ? -1
                 : open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    int code = 0;
    if (!WriteAll(fd, data, size, faultAfter, fault == test::WriteFault::Write))
        code = 2;
    else if (fault == test::WriteFault::Sync || fsync(fd) != 0)
        code = 3;
    // A close failure only sets the code when no earlier step has already failed.
    if (close(fd) != 0 && code == 0) code = 3;
    if (code == 0 && (fault == test::WriteFault::Rename || rename(tmp.c_str(), disk.c_str()) != 0)) code = 3;
    // After any failure the temporary file is removed. The target is untouched, because rename is
    // the last step.
    if (code != 0) {
        unlink(tmp.c_str());
        InvalidatePathCache();
        return code;
    }
    SyncDir(ParentDir(disk));
    InvalidatePathCache();
    return 0;
}

std::string TemporaryWritePath(const std::string& diskTarget) {
    // For example, "/d/save.dat" in process 412 becomes "/d/save.dat.412.vgtmp".
    return diskTarget + "." + std::to_string(long(getpid())) + kTemporarySuffix;
}

int RemoveStaleWriteFiles(const SjisString& folder) {
    const std::string disk = ToDiskPath(folder);
    if (disk.empty()) return 0;
    DIR* dir = opendir(disk.c_str());
    if (!dir) return 0;
    int removed = 0;
    const std::string_view suffix = kTemporarySuffix;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
        // "<target>.<pid>": the digits after the last '.'.
        const std::string_view stem = name.substr(0, name.size() - suffix.size());
        const size_t dot = stem.rfind('.');
        // This skips names with no dot, an empty pid, or a pid longer than 10 digits; stem.size()
        // − dot counts the dot too. The length cap also keeps the pid accumulation within range.
        if (dot == std::string_view::npos || dot + 1 == stem.size() || stem.size() - dot > 11) continue;
        long pid = 0;
        bool digits = true;
        for (const char c : stem.substr(dot + 1)) {
            digits = digits && c >= '0' && c <= '9';
            pid = pid * 10 + (c - '0');
        }
        // Files tagged with this process's own pid are left alone, since it may still be writing
        // them.
        if (!digits || pid <= 0 || pid > 0x7fffffffL || pid == long(getpid())) continue;
        // Signal 0 only probes whether the process exists. Only ESRCH (no such process) lets the
        // file be removed; EPERM means it exists under another user.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // running, or not ours to judge
        const std::string path = disk + "/" + std::string(name);
        struct stat st {};
        // Using lstat means symlinks and anything other than regular files are skipped.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        removed += unlink(path.c_str()) == 0;
    }
    closedir(dir);
    if (removed > 0) InvalidatePathCache();
    return removed;
}

namespace test {

void InjectWriteFault(WriteFault fault, size_t afterBytes) {
    g_fault = fault;
    g_faultAfter = afterBytes;
}

}  // namespace test

}  // namespace plat
