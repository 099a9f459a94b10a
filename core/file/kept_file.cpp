/*
 * Renames a file that cannot be read to a name beside it stamped with the local time, tries at
 * most 100 names, and logs the outcome on stderr.
 */
#include "core/file/kept_file.h"

#include <cstdio>

#include "core/base/messages.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"

std::string KeepUnreadableFile(const std::string& path) {
    const plat::LocalTimeValue t = plat::LocalTime();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    const std::string base = path + stamp;
    // Names that already exist are skipped. A failed rename stops the search at once rather than
    // trying the next name.
    for (int n = 1; n <= 100; ++n) {
        // The first try has no suffix, so the names run base, base-2 up to base-100.
        const std::string kept = n == 1 ? base : base + "-" + std::to_string(n);
        if (plat::FileSize(kept) >= 0) continue;
        if (!plat::RenameFile(path, kept)) break;
        std::fprintf(stderr, "[save] kept as: %s\n", ShownPathUtf8(kept).c_str());
        return kept;
    }
    std::fprintf(stderr, "[save] could not be kept before it is replaced: %s\n", ShownPathUtf8(path).c_str());
    return {};
}
