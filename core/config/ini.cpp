/*
 * Parses INI text into an ordered list of sections, each a byte-ordered map of keys, and writes
 * the store back as text. Parse cuts the text into lines, and ParseLine adds each key line to the
 * section whose header came last, tracked by currentIndex_. Key lines before any header are
 * dropped. Find and Set look a section up by name and take the first section with that name; Set
 * appends a missing section. The typed getters leave the caller's variable unchanged when the key
 * is missing.
 */
#include "core/config/ini.h"

#include <climits>

void CIniFile::Parse(std::string_view text) {
    // Reset, so that key lines before this text's first header are dropped even when an earlier
    // Parse ended inside a section.
    currentIndex_ = SIZE_MAX;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        // A last line without LF is still parsed.
        if (lf == std::string_view::npos) {
            ParseLine(text.substr(pos));
            break;
        }
        size_t end = lf;
        // The end > pos test keeps an empty line from looking before its own start.
        if (end > pos && text[end - 1] == '\r') --end;
        ParseLine(text.substr(pos, end - pos));
        pos = lf + 1;
    }
    currentIndex_ = SIZE_MAX;
}

void CIniFile::ParseLine(std::string_view line) {
    if (line.empty()) return;
    // A line starting with "//" is a comment; a lone "/" is not.
    if (line.size() >= 2 && line[0] == '/' && line[1] == '/') return;
    const size_t eq = line.find('=');
    if (line[0] == '[' && eq == std::string_view::npos) {
        const size_t close = line.find(']');
        // The first ']' must be the last character, so "[A]x" and "[A]]" are ignored, and the key
        // lines after them still go to the previous section. A repeated header adds a second
        // section with the same name.
        if (close != std::string_view::npos && close == line.size() - 1) {
            sections_.push_back(Section{std::string(line.substr(1, close - 1)), {}});
            currentIndex_ = sections_.size() - 1;
        }
        return;
    }
    // A line "=x" gives the empty key.
    if (eq == std::string_view::npos || currentIndex_ == SIZE_MAX) return;
    // emplace keeps the first value of a repeated key.
    sections_[currentIndex_].keys.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
}

std::string CIniFile::Serialize() const {
    // On reload, the first line is skipped as a comment and the blank lines are ignored.
    std::string out = "//- vestrigal2.0 config\r\n\r\n";
    for (const Section& s : sections_) {
        out += '[';
        out += s.name;
        out += "]\r\n";
        for (const auto& [k, v] : s.keys) {
            out += k;
            out += '=';
            out += v;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

CIniFile::Section* CIniFile::FindSection(std::string_view name) {
    for (Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const CIniFile::Section* CIniFile::FindSection(std::string_view name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

bool CIniFile::Find(std::string_view section, std::string_view key, std::string& value) const {
    const Section* s = FindSection(section);
    if (!s) return false;
    auto it = s->keys.find(std::string(key));
    if (it == s->keys.end()) return false;
    value = it->second;
    return true;
}

void CIniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    // operator[] replaces an existing value, unlike the emplace used while parsing.
    s->keys[std::string(key)] = std::string(value);
}

int32_t CIniFile::ParseInt(std::string_view text) {
    size_t i = 0;
    auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The value stops at 2^31, so "-2147483648" gives INT32_MIN exactly, and a longer digit
        // string such as "99999999999" clamps to INT32_MAX.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // saturate; sign applied below
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int32_t(v);
}

void CIniFile::GetInt(std::string_view section, std::string_view key, int32_t& value) const {
    std::string text;
    if (Find(section, key, text)) value = ParseInt(text);
}

void CIniFile::SetInt(std::string_view section, std::string_view key, int32_t value) {
    Set(section, key, std::to_string(value));
}

void CIniFile::GetBool(std::string_view section, std::string_view key, uint8_t& value) const {
    std::string text;
    // Anything but exactly "0" reads as 1, including "" and "false".
    if (Find(section, key, text)) value = text == "0" ? 0 : 1;
}

void CIniFile::SetBool(std::string_view section, std::string_view key, uint8_t value) {
    // Only 1 writes "1": a value of 2 is saved as "0".
    Set(section, key, value == 1 ? "1" : "0");
}

void CIniFile::GetUuid(char* buf, size_t bufSize) const {
    std::string text;
    if (bufSize == 0 || !Find("SYSTEM", "UUID", text)) return;
    // The copy is cut to bufSize - 1 bytes to leave room for the terminator.
    const size_t n = text.size() < bufSize - 1 ? text.size() : bufSize - 1;
    text.copy(buf, n);
    buf[n] = 0;
}

void CIniFile::SetUuid(std::string_view uuid) {
    Set("SYSTEM", "UUID", uuid);
}
