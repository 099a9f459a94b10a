#include "tests/support/test_support.h"

#include <dirent.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vgtest {

namespace {

// `path` with each folder that is not on the disk as named, but is under another case, named as
// the disk names it. The engine finds a data name's folders ignoring case (an exact match first),
// so a test's files must join the folder already there, never make a second one that differs
// only in case.
std::string JoinFoldersByCase(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (slash == std::string::npos) return out + path.substr(start);
        std::string part = path.substr(start, slash - start);
        struct stat st;
        if (!part.empty() && !out.empty() && stat((out + part).c_str(), &st) != 0) {
            if (DIR* d = opendir(out.c_str())) {
                while (const dirent* e = readdir(d))
                    if ((e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) && strcasecmp(e->d_name, part.c_str()) == 0) {
                        part = e->d_name;
                        break;
                    }
                closedir(d);
            }
        }
        out += part + "/";
        start = slash + 1;
    }
}

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vgtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string DataPath(const std::string& name) {
    return std::string(VG_TEST_DATA_DIR) + "/" + name;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = JoinFoldersByCase(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WritePngFile(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = uint32_t(w);
    img.height = uint32_t(h);
    img.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&img, JoinFoldersByCase(path).c_str(), 0, px.data(), w * 4, nullptr) != 0;
}

}  // namespace vgtest
