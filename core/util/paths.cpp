#include "core/util/paths.h"

#include "core/util/sjis.h"
#include "platform/plat.h"

namespace {

std::string g_WorkingDirectory;

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

// Length of the part of a folder text that ".." never removes: "\\server\" of a network path,
// "X:\" of a drive path, "\" of an absolute path; 0 when there is no such part.
size_t RootLength(std::string_view base) {
    if (base.size() >= 2 && IsSep(base[0]) && IsSep(base[1])) {
        size_t i = 2;
        while (i < base.size() && !IsSep(base[i])) i += SjisCharLen(base, i);
        return i < base.size() ? i + 1 : base.size();
    }
    size_t colon = std::string_view::npos;
    for (size_t i = 0; i < base.size(); i += SjisCharLen(base, i)) {
        if (base[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon != std::string_view::npos) {
        size_t end = colon + 1;
        return (end < base.size() && IsSep(base[end])) ? end + 1 : end;
    }
    return (!base.empty() && IsSep(base[0])) ? 1 : 0;
}

// Parent of a folder text ending in a separator: the text up to and including the separator
// before the last one, never shorter than its root.
void ToParent(std::string& base) {
    size_t root = RootLength(base);
    size_t lastSep = std::string::npos, prevSep = std::string::npos;
    for (size_t i = 0; i < base.size(); i += SjisCharLen(base, i)) {
        if (IsSep(base[i])) {
            prevSep = lastSep;
            lastSep = i;
        }
    }
    if (lastSep + 1 != base.size() || prevSep == std::string::npos) return;
    if (prevSep + 1 < root) return;
    base.resize(prevSep + 1);
}

bool StartsWith(std::string_view s, size_t at, char a, char b) {
    return s.size() >= at + 2 && s[at] == a && s[at + 1] == b;
}

}  // namespace

const std::string& WorkingDirectoryText() {
    if (g_WorkingDirectory.empty()) SetWorkingDirectoryText(plat::GetCurrentDir());
    return g_WorkingDirectory;
}

void SetWorkingDirectoryText(std::string_view dir) {
    g_WorkingDirectory.assign(dir);
    if (g_WorkingDirectory.empty()) return;
    // The last character decides; a trailing 0x5C that is a trail byte is not a separator.
    size_t last = 0;
    for (size_t i = 0; i < g_WorkingDirectory.size(); i += SjisCharLen(g_WorkingDirectory, i)) last = i;
    if (!(last + 1 == g_WorkingDirectory.size() && IsSep(g_WorkingDirectory[last])))
        g_WorkingDirectory += '\\';
}

std::string NormalizePath(std::string_view path) {
    std::string out;
    bool absolute =
        (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) || (!path.empty() && IsSep(path[0]));
    if (!absolute) {
        for (size_t i = 0; i < path.size(); i += SjisCharLen(path, i)) {
            if (path[i] == ':') {
                absolute = true;
                break;
            }
        }
    }
    if (absolute) {
        out.assign(path);
    } else {
        std::string base = WorkingDirectoryText();
        size_t pos = 0;
        for (;;) {
            if (path.size() >= pos + 3 && path[pos] == '.' && path[pos + 1] == '.' && IsSep(path[pos + 2])) {
                ToParent(base);
                pos += 3;
            } else if (StartsWith(path, pos, '.', '\\') || StartsWith(path, pos, '.', '/')) {
                pos += 2;
            } else if (pos < path.size() && IsSjisLeadByte(static_cast<unsigned char>(path[pos]))) {
                break;
            } else if (pos < path.size() && IsSep(path[pos])) {
                pos += 1;
            } else {
                break;
            }
        }
        out = base;
        out.append(path.substr(pos));
    }
    for (size_t i = 0; i < out.size(); i += SjisCharLen(out, i)) {
        if (out[i] == '/') out[i] = '\\';
    }
    return out;
}

namespace {

// Index of the last separator character, or npos.
size_t LastSeparator(std::string_view path) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < path.size(); i += SjisCharLen(path, i)) {
        if (IsSep(path[i])) found = i;
    }
    return found;
}

}  // namespace

std::string GetFileNamePart(std::string_view path) {
    size_t sep = LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string GetExtension(std::string_view path) {
    std::string name = GetFileNamePart(path);
    size_t dot = std::string::npos;
    for (size_t i = 0; i < name.size(); i += SjisCharLen(name, i)) {
        if (name[i] == '.') dot = i;
    }
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string GetDirectoryPart(std::string_view path) {
    size_t found = std::string_view::npos;
    bool prevWasSep = false;  // whether the character before `found` is a separator itself
    bool lastCharSep = false;
    for (size_t i = 0; i < path.size(); i += SjisCharLen(path, i)) {
        bool sep = IsSep(path[i]);
        if (sep) {
            found = i;
            prevWasSep = lastCharSep;
        }
        lastCharSep = sep;
    }
    if (found == std::string_view::npos) return std::string();
    std::string out(path.substr(0, found));
    if (!prevWasSep) out += '\\';
    return out;
}

bool StaysInsideFolder(std::string_view name) {
    if (!name.empty() && IsSep(name[0])) return false;
    size_t partStart = 0;
    const auto climbs = [&](size_t end) { return name.substr(partStart, end - partStart) == ".."; };
    // A lead byte takes the next byte only when that can be a second byte, as the conversion to
    // the disk's names does: a lead byte before ':', '/' or '.' stands alone there, so it must not
    // hide them here.
    const auto step = [&](size_t i) -> size_t {
        return IsSjisLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size() &&
                       IsSjisTrailByte(static_cast<unsigned char>(name[i + 1]))
                   ? 2
                   : 1;
    };
    for (size_t i = 0; i < name.size(); i += step(i)) {
        if (name[i] == ':') return false;  // a drive, or a stream of a file
        if (IsSep(name[i])) {
            if (climbs(i)) return false;
            partStart = i + 1;
        }
    }
    return !climbs(name.size());
}
