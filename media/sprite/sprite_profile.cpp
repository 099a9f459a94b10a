/*
 * Parses INI-style profile text into a global list of sections, each holding its key, value and
 * comment lines in file order, and answers lookups from that list. OpenProfile reads a file and
 * passes its bytes to OpenProfileText, which first closes any open profile and then appends one
 * section per header. GetProfileString and GetProfileKeyCount go through FindEntry, which compares
 * hashes first and then names ignoring case. Values are stored raw and are trimmed, unquoted and
 * cut only when looked up. After CloseProfile every lookup gives an empty string or the default.
 */
#include "media/sprite/sprite_profile.h"

#include <vector>

#include "core/file/cfile.h"
#include "core/util/sjis.h"

namespace {

struct ProfileEntry {
    std::string key;
    int32_t hash = 0;
    std::string value;
    bool comment = false;
};

struct ProfileSection {
    std::string name;
    int32_t hash = 0;
    std::vector<ProfileEntry> entries;
};

bool g_ProfileOpen = false;
std::vector<ProfileSection> g_ProfileSections;  // [0] collects the lines before the first header

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Cut to at most `limit` bytes without splitting a double-byte character.
std::string_view CutToChars(std::string_view s, size_t limit) {
    if (s.size() <= limit) return s;
    size_t i = 0;
    while (i < s.size()) {
        size_t n = SjisCharLen(s, i);
        // A character that would end past the limit is left out whole; with limit 3 and "ab"
        // followed by a two-byte character, 2 + 2 > 3, so the result is "ab".
        if (i + n > limit) break;
        i += n;
    }
    return s.substr(0, i);
}

// ASCII case-insensitive comparison that steps over double-byte characters.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        size_t n = SjisCharLen(a, i);
        // Double-byte characters must match byte for byte, so only single-byte letters compare
        // without case.
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

const ProfileEntry* FindEntry(const char* section, const char* key) {
    if (!g_ProfileOpen || !section || !key || !*section || !*key) return nullptr;
    const int32_t sh = HashProfileName(section);
    const int32_t kh = HashProfileName(key);
    // Starts at 1 because section 0 holds the lines before the first header, which are never
    // looked up.
    for (size_t s = 1; s < g_ProfileSections.size(); ++s) {
        const ProfileSection& sec = g_ProfileSections[s];
        // The hash only filters: blanks are skipped in it, so "a b" and "ab" share a hash, and
        // SameName has the final say.
        if (sec.hash != sh || !SameName(sec.name, section)) continue;
        for (const ProfileEntry& e : sec.entries) {
            if (!e.comment && e.hash == kh && SameName(e.key, key)) return &e;
        }
        return nullptr;  // the first section of that name answers
    }
    return nullptr;
}

std::string CleanValue(std::string_view v) {
    v = Trim(v);
    if (!v.empty() && v.front() == '"') v.remove_prefix(1);
    if (!v.empty() && v.back() == '"') v.remove_suffix(1);
    // Quotes are stripped after trimming, so `  "abc"  ` gives abc; the cut counts the bytes left
    // after that.
    return std::string(CutToChars(v, kProfileValueMax));
}

}  // namespace

int32_t HashProfileName(std::string_view name) {
    uint32_t h = 0;
    for (char ch : name) {
        if (ch == ' ') continue;
        int32_t c = static_cast<signed char>(ch);
        // Example: "Ab" gives 97 for 'a', then 2 * 97 + 98 = 292; bytes above 127 count as
        // negative.
        if (ch >= 'A' && ch <= 'Z') c += 32;
        h = 2u * h + static_cast<uint32_t>(c);
    }
    return static_cast<int32_t>(h);
}

void OpenProfileText(std::string_view text) {
    CloseProfile();
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    g_ProfileSections.reserve(10);
    g_ProfileSections.emplace_back();  // the unnamed section
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Skips the whole run of CR and LF, so blank lines never reach the parser.
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos) pos = text.size();
        if (line.empty()) continue;
        if (line.front() == '[') {
            // A header that does not end in "]" is dropped, and the lines after it join the
            // previous section.
            if (line.back() != ']' || line.size() < 2) continue;
            ProfileSection sec;
            sec.name = std::string(CutToChars(Trim(line.substr(1, line.size() - 2)), kProfileNameMax));
            sec.hash = HashProfileName(sec.name);
            g_ProfileSections.push_back(std::move(sec));
        } else if (line.front() == '#') {
            ProfileEntry e;
            e.key = std::string(CutToChars(line, kProfileNameMax));
            e.comment = true;
            // A comment stays in its section only to keep file order; FindEntry skips it.
            g_ProfileSections.back().entries.push_back(std::move(e));
        } else {
            ProfileEntry e;
            const size_t eq = line.find('=');
            std::string_view key = eq == std::string_view::npos ? line : line.substr(0, eq);
            e.key = std::string(CutToChars(Trim(key), kProfileNameMax));
            e.hash = HashProfileName(e.key);
            // The value keeps its blanks and length here; CleanValue trims and cuts it at lookup.
            if (eq != std::string_view::npos) e.value = std::string(line.substr(eq + 1));
            g_ProfileSections.back().entries.push_back(std::move(e));
        }
    }
    g_ProfileOpen = true;
}

bool OpenProfile(const char* path) {
    CloseProfile();
    CFile file;
    // A nonzero result from Load counts as failure, and the profile stays closed.
    if (!path || file.Load(path, true)) return false;
    OpenProfileText(
        std::string_view(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size)));
    return true;
}

void CloseProfile() {
    g_ProfileSections.clear();
    // Returns the memory as well as the entries.
    g_ProfileSections.shrink_to_fit();
    g_ProfileOpen = false;
}

bool IsProfileOpen() {
    return g_ProfileOpen;
}

std::string GetProfileString(const char* section, const char* key) {
    const ProfileEntry* e = FindEntry(section, key);
    return e ? CleanValue(e->value) : std::string();
}

int32_t GetProfileKeyCount(const char* section) {
    const ProfileEntry* e = FindEntry(section, "list_max");
    if (!e) return 100;
    const std::string v = CleanValue(e->value);
    size_t i = 0;
    bool negative = false;
    // One sign is accepted. "-12x" gives -12, and "abc" gives 0.
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    int64_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > INT32_MAX) n = INT32_MAX;  // saturate: an absurd count stays absurd, never wraps
    }
    // Negating the saturated INT32_MAX still fits in int32_t.
    return static_cast<int32_t>(negative ? -n : n);
}

std::string ResolveProfileFileName(std::string_view folder, std::string_view value) {
    std::string out(folder);
    for (size_t i = 0; i < value.size();) {
        // Example: folder "d/" and value "..\a.png": the first '.' is kept, ".\" is dropped, and
        // the result is "d/.a.png".
        if (value[i] == '.' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == '/')) {
            i += 2;
            continue;
        }
        // A double-byte character is copied whole, so its second byte is never read as '.'.
        const size_t n = SjisCharLen(value, i);
        out.append(value.substr(i, n));
        i += n;
    }
    return out;
}
