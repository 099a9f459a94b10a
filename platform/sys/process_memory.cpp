// Starting a program, opening a web address, and read-write memory for the engine allocator.
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/sys/test_hooks.h"
#include "platform/text/encoding.h"

extern char** environ;

namespace plat {

namespace {

constexpr size_t kGranularity = 64 * 1024;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

constexpr size_t kWebAddressesKept = 1000;
std::mutex g_webMutex;
std::vector<SjisString> g_webAddresses;

// "http://" or "https://" (ASCII letters in any case) followed by at least one byte, and no
// space, control character or DEL anywhere.
bool IsWebAddress(const SjisString& a) {
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    const auto startsWith = [&](const char* scheme) {
        size_t i = 0;
        for (; scheme[i]; ++i) {
            if (i >= a.size()) return false;
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return a.size() > i;
    };
    return startsWith("http://") || startsWith("https://");
}

// The programs started here that have not been waited for yet. Only these are waited for, never
// any child of the process, so a child someone else started keeps its exit status.
std::mutex g_childMutex;
std::vector<pid_t> g_children;

void TrackChild(pid_t pid) {
    std::lock_guard<std::mutex> lock(g_childMutex);
    g_children.push_back(pid);
}

}  // namespace

void ReapChildProcesses() {
    std::lock_guard<std::mutex> lock(g_childMutex);
    std::erase_if(g_children, [](pid_t pid) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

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
    if (ok) TrackChild(pid);
    return ok;
}

bool OpenWebAddress(const SjisString& address) {
    if (!IsWebAddress(address)) return false;
    if (Options.headless) {
        detail::WriteStderrLine("[www] ", address);
        std::lock_guard<std::mutex> lock(g_webMutex);
        g_webAddresses.push_back(address);
        if (g_webAddresses.size() > kWebAddressesKept) g_webAddresses.erase(g_webAddresses.begin());
        return true;
    }
    std::string url = address;  // printable ASCII or Shift-JIS bytes, passed as they are
    std::string opener = "xdg-open";
    char* argv[] = {opener.data(), url.data(), nullptr};
    pid_t pid = 0;
    ReapChildProcesses();
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    TrackChild(pid);
    return true;
}

namespace test {

std::vector<SjisString> OpenedWebAddresses() {
    std::lock_guard<std::mutex> lock(g_webMutex);
    return g_webAddresses;
}

void ClearOpenedWebAddresses() {
    std::lock_guard<std::mutex> lock(g_webMutex);
    g_webAddresses.clear();
}

}  // namespace test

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
