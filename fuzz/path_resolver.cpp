// Engine paths of any bytes map to disk paths without crashing, with no '\' or NUL left, no
// doubled '/', and absolute paths staying absolute. The first byte picks a base: a small
// mixed-case tree, the root, or the working folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/plat.h"

namespace {

// The tree lives for the whole run and is removed at exit.
struct Tree {
    Tree();
    ~Tree() {
        std::error_code ec;
        if (made) std::filesystem::remove_all(root, ec);
    }
    std::string root = "/tmp";
    bool made = false;
};

Tree::Tree() {
    char tmpl[] = "/tmp/vgfuzz-path-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    root = tmpl;
    made = true;
    for (const char* d : {"/Data", "/Data/Images", "/SaveData", "/save", "/\xE3\x83\x87"})
        mkdir((root + d).c_str(), 0755);
    for (const char* f : {"/Data/Images/Title.PNG", "/Data/images.bin", "/SaveData/global.vgz", "/save/A"}) {
        if (FILE* fp = std::fopen((root + f).c_str(), "wb")) std::fclose(fp);
    }
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80                   ? 1
                   : (c >= 0xC2 && c <= 0xDF) ? 2
                   : (c >= 0xE0 && c <= 0xEF) ? 3
                   : (c >= 0xF0 && c <= 0xF4) ? 4
                                              : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tree tree;
    if (size == 0) return 0;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string base;
    switch (data[0] % 3) {
        case 0:
            base = tree.root;
            for (char& c : base)
                if (c == '/') c = '\\';
            break;
        case 1:
            base = "C:\\";
            break;
        default:
            break;
    }
    std::string path = base + input;
    std::string disk = plat::ToDiskPath(path);
    Check(disk.find('\\') == std::string::npos);
    Check(disk.find('\0') == std::string::npos);
    Check(disk.find("//") == std::string::npos);
    if (!base.empty()) Check(!disk.empty() && disk[0] == '/');
    // Any bytes convert; CP932 input always gives valid UTF-8, and back again gives CP932 that
    // converts to the same text.
    std::string utf8 = plat::SjisToUtf8(input);
    Check(ValidUtf8(utf8));
    Check(plat::SjisToUtf8(plat::Utf8ToSjis(utf8)) == utf8);
    Check(ValidUtf8(plat::SjisToUtf8(plat::Utf8ToSjis(input))));
    plat::MemoryFileSource mem;
    mem.Add(path, {1, 2, 3});
    Check(mem.Size(path) == 3);
    return 0;
}
