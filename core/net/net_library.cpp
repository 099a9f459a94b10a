/*
 * Loads the network library once per process. Net keeps a function-local static built by
 * OpenNetLibrary, which tries the copy in the running program's folder first and then the bare
 * name, then resolves both entries. If either entry is missing, both are cleared, so a caller only
 * has to test one pointer to know the library is usable.
 */
#include "core/net/net_library.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "platform/plat.h"
#include "platform/sys/lazy_library.h"

namespace {

constexpr const char* kLibraryName = "libvgnet.so";

// The folder of the running program, with its final '/'; empty when it cannot be read.
std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length n rather than
    // read as C text.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string folder(path, size_t(n));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

namespace detail {

NetLibrary OpenNetLibrary(const std::string& folder) {
    NetLibrary net;
    const std::string beside = folder + kLibraryName;
    std::string ignored;
    // The error from the first attempt is thrown away; only the fallback's message can reach
    // net.error.
    void* lib = plat::OpenLazyLibrary(beside.c_str(), &ignored);
    if (!lib) lib = plat::OpenLazyLibrary(kLibraryName, &net.error);
    net.exchange =
        reinterpret_cast<NetExchangeFn>(plat::LazySymbol(lib, kLibraryName, "vg_net_exchange", &net.error));
    net.sha256Hex = reinterpret_cast<NetSha256HexFn>(
        plat::LazySymbol(lib, kLibraryName, "vg_net_sha256_hex", &net.error));
    // A half-loaded library counts as absent, and because Net caches the result, this log line
    // appears at most once.
    if (!net.exchange || !net.sha256Hex) {
        if (net.error.empty()) net.error = std::string(kLibraryName) + " cannot be loaded";
        net.exchange = nullptr;
        net.sha256Hex = nullptr;
        std::fprintf(stderr, "[net] %s: the ranking board and the updater's check are not available\n",
                     net.error.c_str());
    }
    return net;
}

}  // namespace detail

const NetLibrary& Net() {
    static const NetLibrary net = detail::OpenNetLibrary(ProgramFolder());
    return net;
}
