// Engine paths ('\', drive prefix, CP932) to disk paths ('/', UTF-8), resolving each component
// case-insensitively against the directory listings.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/encoding.h"

namespace plat {

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-8 names: every byte of a multi-byte sequence is >= 0x80, so ASCII folding is safe.
std::string FoldUtf8(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    bool racy = false;  // read while the folder was still changing: read it again next time
    std::unordered_set<std::string> exact;                // names present
    std::unordered_map<std::string, std::string> folded;  // folded name -> first name in byte order
};

constexpr size_t kMaxCachedDirs = 512;
constexpr size_t kMaxEntriesPerDir = 1 << 20;

std::mutex g_cacheMutex;
std::unordered_map<std::string, Listing> g_cache;
std::atomic<uint64_t> g_generation{0};

bool SameStamp(const Listing& l, const struct stat& st) {
    return !l.racy && l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The listing of a directory, read again when the directory changed since it was cached.
// Null when the directory cannot be read. With `racyOk`, a listing read while the folder was
// still changing is returned as long as its stamp holds: the caller confirms what it finds there
// on the disk and asks again without `racyOk` when it finds nothing.
const Listing* GetListing(const std::string& dir, bool racyOk = false) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto it = g_cache.find(dir);
    if (it != g_cache.end()) {
        Listing& cached = it->second;
        const bool stampHolds = cached.dev == st.st_dev && cached.ino == st.st_ino &&
                                cached.mtime.tv_sec == st.st_mtim.tv_sec && cached.mtime.tv_nsec == st.st_mtim.tv_nsec;
        if (SameStamp(cached, st) || (racyOk && stampHolds)) return &cached;
    }
    // File-system clocks are coarse (a few ms, or a second on some), so a change in the same tick
    // as the reading would keep the stamp. A listing read within a second of the folder's last
    // change is therefore not trusted for later lookups.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bool racy = st.st_mtim.tv_sec >= now.tv_sec - 1;
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        std::string name(e->d_name);
        if (name == "." || name == "..") continue;
        names.push_back(std::move(name));
        if (names.size() >= kMaxEntriesPerDir) break;
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    Listing l;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.racy = racy;
    for (const std::string& n : names) {
        l.exact.insert(n);
        l.folded.emplace(FoldUtf8(n), n);  // emplace keeps the first in byte order
    }
    if (g_cache.size() >= kMaxCachedDirs && it == g_cache.end()) g_cache.clear();
    Listing& slot = g_cache[dir];
    slot = std::move(l);
    return &slot;
}

// Splits an engine path into components at '\' and '/', stepping over double-byte characters
// (whose trail byte may be 0x5C). Stops at a NUL byte.
std::vector<std::string> SplitComponents(std::string_view p, bool& trailingSeparator) {
    std::vector<std::string> parts;
    std::string cur;
    trailingSeparator = false;
    for (size_t i = 0; i < p.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == 0) break;
        if (IsSjisLead(c) && i + 1 < p.size() && p[i + 1] != '\0') {
            cur.push_back(p[i]);
            cur.push_back(p[i + 1]);
            ++i;
            trailingSeparator = false;
            continue;
        }
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(std::move(cur));
            cur.clear();
            trailingSeparator = true;
            continue;
        }
        cur.push_back(static_cast<char>(c));
        trailingSeparator = false;
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

}  // namespace

std::string ToDiskPath(std::string_view enginePath) {
    std::string_view p = enginePath;
    // A drive prefix "X:" stands for the root ("X:\a" is "/a"); a bare "X:" is the working folder.
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
        p.remove_prefix(2);
    bool absolute = !p.empty() && (p[0] == '\\' || p[0] == '/');
    bool trailing = false;
    std::vector<std::string> parts = SplitComponents(p, trailing);
    for (std::string& part : parts) part = SjisToUtf8(part);

    // When the path exists as given, every component matched exactly.
    std::string given = absolute ? "/" : "";
    for (const std::string& part : parts) {
        if (!given.empty() && given.back() != '/') given.push_back('/');
        given += part;
    }
    if (trailing && !given.empty() && given.back() != '/') given.push_back('/');
    struct stat st;
    if (!given.empty() && lstat(given.c_str(), &st) == 0) return given;

    std::string out = absolute ? "/" : "";
    std::string dir = absolute ? "/" : ".";  // the folder the next component is looked up in
    bool resolving = true;                   // false once a component is missing
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name = parts[i];
        if (resolving && name != "." && name != "..") {
            // A name present as given needs no listing: the folder is read only to fold case.
            // (A busy folder such as /tmp changes every moment, and its listing is then read
            // again for every lookup.)
            std::string exact = out;
            if (!exact.empty() && exact.back() != '/') exact.push_back('/');
            exact += name;
            if (lstat(exact.c_str(), &st) != 0) {
                // A folder that keeps changing (a busy /tmp) would be read again for every
                // lookup: its last listing serves while the name it gives is still on the disk.
                std::string found;
                const std::string folded = FoldUtf8(name);
                for (bool racyOk : {true, false}) {
                    const Listing* l = GetListing(dir, racyOk);
                    if (!l) break;
                    auto f = l->folded.find(folded);
                    if (f == l->folded.end()) continue;
                    std::string onDisk = out;
                    if (!onDisk.empty() && onDisk.back() != '/') onDisk.push_back('/');
                    onDisk += f->second;
                    if (!racyOk || lstat(onDisk.c_str(), &st) == 0) {
                        found = f->second;
                        break;
                    }
                }
                if (found.empty())
                    resolving = false;
                else
                    name = found;
            }
        }
        if (!out.empty() && out.back() != '/') out.push_back('/');
        out += name;
        dir = out;
    }
    if (trailing && !out.empty() && out.back() != '/') out.push_back('/');
    if (out.empty() && p.size() != enginePath.size()) out.push_back('.');  // a bare drive prefix
    return out;
}

void InvalidatePathCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
    g_generation.fetch_add(1, std::memory_order_release);
}

uint64_t PathCacheGeneration() {
    return g_generation.load(std::memory_order_acquire);
}

}  // namespace plat
