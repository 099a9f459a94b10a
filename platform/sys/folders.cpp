// User folders (XDG), the temporary folder and the working folder, in the engine's path form.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/encoding.h"

namespace plat {

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is unset or holds a relative path is treated as absent.
    if (!v || v[0] != '/') return {};
    return v;
}

std::string StripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string HomeDir() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return StripTrailingSlashes(home);
    struct passwd pw;
    struct passwd* found = nullptr;
    // If getpwuid_r fails, including when this 16 KiB buffer is too small, no home folder is
    // returned.
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return StripTrailingSlashes(found->pw_dir);
    return {};
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text: "$HOME/..." or an absolute path.
std::string DocumentsFromUserDirs(const std::string& text, const std::string& home) {
    std::string result;
    size_t pos = 0;
    // Every line is scanned, and each usable match overwrites result, so the last valid entry in
    // the file wins.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        static const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(i, key.size(), key) != 0) continue;
        std::string value = line.substr(i + key.size());
        // Trailing CR, spaces and tabs are trimmed before the quote check, so CRLF files still
        // parse.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (size_t k = 0; k < value.size(); ++k) {
            // A backslash keeps the character after it. A lone backslash at the end is kept as is.
            if (value[k] == '\\' && k + 1 < value.size()) ++k;
            unescaped.push_back(value[k]);
        }
        // Only "$HOME" on its own or followed by '/' is expanded: "$HOME/Docs" with home "/home/u"
        // gives "/home/u/Docs", but "$HOMEX" is ignored.
        if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/')) {
            // Without a home folder the line is skipped, and any earlier result stands.
            if (home.empty()) continue;
            result = home + unescaped.substr(5);
        } else if (!unescaped.empty() && unescaped[0] == '/') {
            result = unescaped;
        }
    }
    return result.empty() ? result : StripTrailingSlashes(result);
}

std::string ReadSmallFile(const std::string& path, size_t limit) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while (out.size() < limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace

namespace detail {

SjisString EngineFolderForm(const std::string& diskUtf8, bool trailingSeparator) {
    std::string disk = StripTrailingSlashes(diskUtf8);
    if (disk.empty()) return {};
    // The root maps to a single backslash, because the stripped form of "/" would otherwise just
    // become "\".
    if (disk == "/") return "\\";
    SjisString s = Utf8ToSjis(disk);
    for (char& c : s)  // '/' is never a trail byte, so a plain replace is safe
        if (c == '/') c = '\\';
    // Only the temporary and working folders ask for the trailing backslash; the app data and
    // documents folders are returned without it.
    if (trailingSeparator) s.push_back('\\');
    return s;
}

}  // namespace detail

SjisString GetAppDataDir() {
    std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    if (dir.empty()) {
        std::string home = HomeDir();
        if (home.empty()) return {};
        dir = home + "/.local/share";
    }
    return detail::EngineFolderForm(StripTrailingSlashes(dir), false);
}

SjisString GetDocumentsDir() {
    std::string home = HomeDir();
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::string dir;
    // Lookup order: user-dirs.dirs under the config folder, then the XDG_DOCUMENTS_DIR variable,
    // then home/Documents. If all of these fail, the result is empty.
    if (!config.empty()) dir = DocumentsFromUserDirs(ReadSmallFile(config + "/user-dirs.dirs", 65536), home);
    if (dir.empty()) dir = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (dir.empty() && !home.empty()) dir = home + "/Documents";
    return detail::EngineFolderForm(StripTrailingSlashes(dir), false);
}

SjisString GetTempDir() {
    std::string dir = AbsoluteEnv("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    return detail::EngineFolderForm(dir, true);
}

SjisString GetCurrentDir() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        // The buffer doubles from 4 KiB, and the largest size tried is 2 MiB. Any error other than
        // ERANGE, or needing more than that, returns the root "\".
        if (errno != ERANGE || buf.size() > (1u << 20)) return "\\";
        buf.resize(buf.size() * 2);
    }
    return detail::EngineFolderForm(buf.data(), true);
}

}  // namespace plat
