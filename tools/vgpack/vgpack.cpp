// vgpack: packs a data folder into a keyed data archive, or lists an archive's files.
//
//   vgpack [options] FOLDER [ARCHIVE]   pack FOLDER (default archive: FOLDER.bin)
//   vgpack [--key TEXT | --no-key] --list ARCHIVE   list the files of an archive
//
// Options: --version N (0-6, default 6), --compress never|auto|always (default auto),
// --key TEXT (default the engine's default key), --no-key, --fallback-key,
// --codepage 932|65001 (versions 4-6; default 932).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_packer.h"
#include "core/archive/data_archive.h"
#include "platform/text/encoding.h"

namespace fs = std::filesystem;

namespace {

// Prints the usage text and returns 2, the usage-error exit code, so each caller in main can
// return its result directly.
int Usage() {
    std::fprintf(stderr,
                 "usage: vgpack [--version N] [--compress never|auto|always] [--key TEXT | --no-key |\n"
                 "              --fallback-key] [--codepage 932|65001] FOLDER [ARCHIVE]\n"
                 "       vgpack --list ARCHIVE\n");
    return 2;
}

// Reads the whole file into out. It returns false only when the file cannot be opened or a read
// sets badbit; an empty file gives true with out empty.
bool ReadFileBytes(const fs::path& p, std::vector<uint8_t>& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Windows file time (100 ns units since 1601) of a Unix time.
uint64_t FileTime(const struct timespec& t) {
    // 11644473600 is the number of seconds from 1601 to 1970. For example, tv_sec 0 and tv_nsec 0
    // give 116444736000000000, and each 100 ns of tv_nsec adds 1.
    return (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
}

// Recursively fills node.children with the folder's tree and stops at the first failure, which it
// describes in error. Entries that are neither directories nor regular files are left out.
bool Collect(const fs::path& dir, uint32_t codePage, ArchivePackNode& node, std::string& error) {
    std::vector<fs::directory_entry> items;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) items.push_back(e);
    if (ec) {
        error = "cannot list " + dir.string();
        return false;
    }
    // Sorting by path fixes the archive's entry order, since directory_iterator returns entries in
    // no set order.
    std::sort(items.begin(), items.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const auto& item : items) {
        ArchivePackNode child;
        std::string utf8 = item.path().filename().string();
        child.name = codePage == 65001 ? utf8 : plat::Utf8ToSjis(utf8);
        // The round trip rejects a name that Shift JIS cannot hold, because its converted form
        // would read back as a different name.
        if (codePage != 65001 && plat::SjisToUtf8(child.name) != utf8) {
            error = "name has no code page 932 form: " + item.path().string();
            return false;
        }
        struct stat st {};
        // If stat fails, the three times keep whatever defaults ArchivePackNode gives them, and
        // the entry is still packed.
        if (::stat(item.path().c_str(), &st) == 0) {
            child.created = FileTime(st.st_ctim);
            child.accessed = FileTime(st.st_atim);
            child.written = FileTime(st.st_mtim);
        }
        if (item.is_directory()) {
            child.directory = true;
            // A failure deep in the tree propagates straight up, and error keeps the innermost
            // message.
            if (!Collect(item.path(), codePage, child, error)) return false;
        } else if (item.is_regular_file()) {
            if (!ReadFileBytes(item.path(), child.data)) {
                error = "cannot read " + item.path().string();
                return false;
            }
        } else {
            continue;
        }
        node.children.push_back(std::move(child));
    }
    return true;
}

int List(const char* archivePath, const std::string& keyString) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(archivePath, bytes)) {
        std::fprintf(stderr, "vgpack: cannot read %s\n", archivePath);
        return 1;
    }
    std::string error;
    // An empty key string opens the archive with no key (nullptr), which is what --no-key
    // produces.
    auto archive = CDataArchive::Open(std::make_unique<CMemoryArchiveStream>(std::move(bytes)),
                                      keyString.empty() ? nullptr : keyString.c_str(), &error);
    if (!archive) {
        std::fprintf(stderr, "vgpack: %s: %s\n", archivePath, error.c_str());
        return 1;
    }
    std::printf("version %u, code page %u\n", archive->Header().version, archive->CodePage());
    for (size_t i = 0; i < archive->EntryCount(); ++i) {
        const ArchiveFileEntry& e = archive->Entry(i);
        std::string path = archive->EntryPath(i);
        // Names in a code page 932 archive are converted to UTF-8 only for printing.
        if (archive->CodePage() == 932) path = plat::SjisToUtf8(path);
        if (e.IsDirectory()) {
            // Directories show "<dir>" in the size column and a trailing backslash after the path.
            std::printf("%12s  %s\\\n", "<dir>", path.c_str());
        } else {
            std::printf("%12llu  %s%s\n", static_cast<unsigned long long>(e.dataSize), path.c_str(),
                        e.IsCompressed() ? "  (compressed)" : "");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ArchivePackOptions opt;
    std::vector<std::string> args;
    const char* listPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument by advancing i, or yields nullptr when the option is the last
        // argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--list") {
            listPath = value();
            if (!listPath) return Usage();
        } else if (a == "--version") {
            const char* v = value();
            if (!v) return Usage();
            opt.version = uint16_t(std::atoi(v));
        } else if (a == "--compress") {
            const char* v = value();
            if (!v) return Usage();
            std::string m = v;
            if (m == "never")
                opt.compress = ArchiveCompress::Never;
            else if (m == "auto")
                opt.compress = ArchiveCompress::IfSmaller;
            else if (m == "always")
                opt.compress = ArchiveCompress::Always;
            else
                return Usage();
        } else if (a == "--key") {
            const char* v = value();
            if (!v) return Usage();
            opt.keyString = v;
        } else if (a == "--no-key") {
            // --key and --no-key both write keyString, so whichever comes later on the command
            // line wins.
            opt.keyString.clear();
        } else if (a == "--fallback-key") {
            opt.fallbackKey = true;
        } else if (a == "--codepage") {
            const char* v = value();
            if (!v) return Usage();
            opt.codePage = uint32_t(std::atoi(v));
            if (opt.codePage != 932 && opt.codePage != 65001) return Usage();
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            args.push_back(a);
        }
    }
    // Listing takes no positional arguments. Of the other options, only the key affects it.
    if (listPath) return args.empty() ? List(listPath, opt.keyString) : Usage();
    if (args.empty() || args.size() > 2) return Usage();
    fs::path folder = args[0];
    // Strips trailing separators, so "data/" becomes "data" and the default output is "data.bin"
    // rather than "data/.bin".
    while (folder.has_filename() == false && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    fs::path out = args.size() == 2 ? fs::path(args[1]) : fs::path(folder.string() + ".bin");
    if (!fs::is_directory(folder)) {
        std::fprintf(stderr, "vgpack: %s is not a folder\n", folder.string().c_str());
        return 1;
    }
    ArchivePackNode root;
    root.directory = true;
    std::string error;
    // Archives below version 4 always store names in code page 932, whatever --codepage says.
    uint32_t namePage = opt.version >= 4 ? opt.codePage : 932;
    if (!Collect(folder, namePage, root, error)) {
        std::fprintf(stderr, "vgpack: %s\n", error.c_str());
        return 1;
    }
    auto packed = PackArchive(root, opt);
    if (!packed.ok()) {
        std::fprintf(stderr, "vgpack: %s\n", packed.error.c_str());
        return 1;
    }
    // The archive is first written to a ".tmp" file and renamed only after a complete write, so an
    // existing archive at out is replaced only by a fully written one.
    fs::path tmp = out.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename. The trailing flush lets the stream
        // state report a failed write.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(packed.value.data()), std::streamsize(packed.value.size()));
        f.flush();
        if (!f) {
            std::fprintf(stderr, "vgpack: cannot write %s\n", tmp.string().c_str());
            return 1;
        }
    }
    std::error_code ec;
    // On a failed rename the temporary file stays on disk.
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "vgpack: cannot write %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
