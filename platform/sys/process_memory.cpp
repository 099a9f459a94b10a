// Starting a program, and read-write memory for the engine allocator.
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

extern char** environ;

namespace plat {

namespace {

constexpr size_t kGranularity = 64 * 1024;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

bool StartProcess(const SjisString& path, const SjisString& workDir) {
    if (path.empty()) return false;
    std::string program = ToDiskPath(path);
    std::string dir = workDir.empty() ? std::string() : ToDiskPath(workDir);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ok = dir.empty() || posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0;
    pid_t pid = 0;
    if (ok) {
        char* argv[] = {program.data(), nullptr};
        // The program's own path; nothing is looked up in PATH and no shell is involved.
        ok = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

void* ReserveCommit(size_t size) {
    if (size == 0 || size > SIZE_MAX - 2 * kGranularity) return nullptr;
    size_t page = PageSize();
    size_t want = RoundUp(size, page);
    // Over-reserve, then trim so the block starts on the 64 KiB granularity.
    size_t span = want + kGranularity;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = RoundUp(start, kGranularity);
    if (aligned > start) munmap(raw, aligned - start);
    size_t tail = (start + span) - (aligned + want);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + want), tail);
    return reinterpret_cast<void*>(aligned);
}

void Release(void* p, size_t size) {
    if (!p || size == 0) return;
    munmap(p, RoundUp(size, PageSize()));
}

size_t PageSize() {
    static const size_t page = [] {
        long v = sysconf(_SC_PAGESIZE);
        return v > 0 ? static_cast<size_t>(v) : size_t(4096);
    }();
    return page;
}

size_t AllocGranularity() {
    return kGranularity;
}

}  // namespace plat
