/*
 * Writes generated demo data to disk and builds the small pictures that the data writers share.
 * Picture runs a per-pixel colour function over a grid and encodes the result as PNG, and Box uses
 * it for a rimmed rectangle. Save creates the parent folders and then writes the bytes. OnDisk
 * maps a backslash-separated name onto an existing folder tree whose letter case may differ.
 */
#include "tools/democommon/demo_files.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <filesystem>

#include "platform/display/frame_dump.h"

namespace vgdemo {

bool Save(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A failure to create the folders is held in ec and not reported; it shows up instead as fopen
    // failing.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and both a short write and a failing close give false.
    return std::fclose(f) == 0 && ok;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    return Save(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> Picture(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = colour(x, y);
    plat::gfx::Surface s{px.data(), w, h, w, true};
    return plat::detail::EncodePng(s);
}

// The rim covers `rim` pixels on every side: Box(8, 6, 1, ...) gives a 6x4 fill inside a 1-pixel
// edge.
std::vector<uint8_t> Box(int w, int h, int rim, uint32_t fill, uint32_t edge) {
    return Picture(w, h, [=](int x, int y) {
        return (x < rim || y < rim || x >= w - rim || y >= h - rim) ? edge : fill;
    });
}

// `dir` is joined to the first part without a separator, so it should end in one. Each folder part
// is matched case-insensitively against the entries of the path built so far and replaced by its
// spelling on disk; a part with no match, or in a folder that cannot be opened, is kept as given.
// The last part is appended unmatched, so "SYSTEM\slider\a.png" under "data/" becomes
// "data/System/slider/a.png" when a folder System exists.
std::string OnDisk(const std::string& dir, const std::string& name) {
    std::string path = dir;
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('\\', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) return path + part;
        if (DIR* d = opendir(path.c_str())) {
            while (const dirent* e = readdir(d))
                if (strcasecmp(e->d_name, part.c_str()) == 0) {
                    part = e->d_name;
                    break;
                }
            closedir(d);
        }
        path += part + "/";
        start = slash + 1;
    }
}

}  // namespace vgdemo
