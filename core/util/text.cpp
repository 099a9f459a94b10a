/*
 * Case folding, replacement and cursor readers over Shift-JIS byte text. Every routine steps by
 * SjisCharLen, so the second byte of a double-byte character is never tested as a letter or a
 * delimiter. The cursor readers take a pointer by reference into zero-terminated text and move it
 * only as far as they have read. The Parse functions return small status codes with 0 for success,
 * while the 64-bit parsers return true on failure.
 */
#include "core/util/text.h"

#include <cstring>
#include <vector>

#include "core/util/sjis.h"

void ToLowerSjis(std::string& text) {
    // Only the first byte of each character is folded. A trail byte in 0x41-0x5A would otherwise
    // be taken for an ASCII capital and changed.
    for (size_t i = 0; i < text.size(); i += SjisCharLen(text, i)) text[i] = AsciiLower(text[i]);
}

void ToUpperSjis(std::string& text) {
    for (size_t i = 0; i < text.size(); i += SjisCharLen(text, i)) text[i] = AsciiUpper(text[i]);
}

namespace {

// Whether `from` stands in `text` at byte offset `at` (a character start).
bool MatchAt(std::string_view text, size_t at, std::string_view from, bool exact) {
    // This test comes first so the compare and the loop never read past the text; the only caller
    // passes `at` below the text's size.
    if (text.size() - at < from.size()) return false;
    if (exact) return text.compare(at, from.size(), from) == 0;
    size_t k = 0;
    while (k < from.size()) {
        size_t len = SjisCharLen(text, at + k);
        if (len == 2) {
            // A double-byte character must match byte for byte and must not be cut by the end of
            // `from`. Its trail byte is never upper-cased.
            if (k + 1 >= from.size() || text[at + k] != from[k] || text[at + k + 1] != from[k + 1])
                return false;
        } else if (AsciiUpper(text[at + k]) != AsciiUpper(from[k])) {
            return false;
        }
        k += len;
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void SkipBlanks(const char*& p) {
    while (*p != '\0' && IsBlank(*p)) ++p;
}

// Reads an optional sign and decimal digits; the value wraps in 32 bits. Returns 0 when a digit was
// read, 1 otherwise.
int ReadSignedDigits(const char*& p, int32_t& out) {
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        any = true;
        ++p;
    }
    // Negation in unsigned arithmetic wraps: "-2147483648" reads 2147483648, whose negation has
    // the bit pattern of INT32_MIN.
    if (negative) value = 0u - value;
    out = any ? static_cast<int32_t>(value) : 0;
    return any ? 0 : 1;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void ReplaceString(std::string& text, std::string_view from, std::string_view to, bool exact) {
    if (text.empty() || from.empty()) return;
    std::vector<size_t> matches;
    for (size_t i = 0; i < text.size();) {
        if (MatchAt(text, i, from, exact)) {
            matches.push_back(i);
            // Skipping the whole match keeps matches from overlapping: in "aaa", "aa" is found
            // only at 0, and the last "a" is kept.
            i += from.size();
        } else {
            i += SjisCharLen(text, i);
        }
    }
    if (matches.empty()) return;
    std::string out;
    // Each match removes from.size() bytes and adds to.size(), so the output never exceeds this
    // reserve.
    out.reserve(text.size() + matches.size() * to.size());
    size_t copied = 0;
    for (size_t m : matches) {
        out.append(text, copied, m - copied);
        out.append(to);
        copied = m + from.size();
    }
    // The tail after the last match.
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

bool MatchKeyword(const char*& cursor, std::string_view keyword) {
    const char* p = cursor;
    while (*p == ' ' || *p == '\t') ++p;
    size_t k = 0;
    while (k < keyword.size()) {
        if (p[k] == '\0') return false;
        size_t len = SjisCharLen(p + k);
        if (len == 2) {
            // This also fails when the keyword ends halfway through a double-byte character of the
            // text.
            if (k + 1 >= keyword.size() || p[k] != keyword[k] || p[k + 1] != keyword[k + 1]) return false;
        } else if (AsciiUpper(p[k]) != AsciiUpper(keyword[k])) {
            return false;
        }
        k += len;
    }
    // The matched bytes equal the keyword's length, because every step compared the same number of
    // bytes on both sides.
    cursor = p + keyword.size();
    return true;
}

int SkipPastToken(const char*& cursor, std::string_view token) {
    // Positions are tried only at character starts. With an empty token strncmp matches at once,
    // so 0 comes back with the cursor unchanged.
    for (const char* p = cursor; *p != '\0'; p += SjisCharLen(p)) {
        if (std::strncmp(p, token.data(), token.size()) == 0) {
            cursor = p + token.size();
            return 0;
        }
    }
    // An empty token also succeeds on an empty text, where the loop never runs.
    if (token.empty()) return 0;
    return 1;
}

int ReadUntilBracket(const char*& cursor, std::string& out) {
    for (const char* p = cursor; *p != '\0'; p += SjisCharLen(p)) {
        if (*p == ']') {
            // The bracket is left out of `out` and consumed.
            out.assign(cursor, p);
            cursor = p + 1;
            return 0;
        }
    }
    return 1;
}

namespace {
// ParseQuotedInt, the quotes taken only when `quoted`.
int ParseInt(const char*& cursor, int32_t& out, bool quoted) {
    const char* p = cursor;
    SkipBlanks(p);
    // Even at the end of the text, the cursor moves past the skipped blanks before -1 is returned.
    if (*p == '\0') {
        cursor = p;
        return -1;
    }
    // The opening and closing quotes are each optional, so "12", a quote then 12, and plain 12 all
    // read 12.
    if (quoted && *p == '"') ++p;
    int result = ReadSignedDigits(p, out);
    if (quoted && *p == '"') ++p;
    cursor = p;
    return result;
}
}  // namespace

int ParseQuotedInt(const char*& cursor, int32_t& out) {
    return ParseInt(cursor, out, true);
}

int ParseSignedInt(const char*& cursor, int32_t& out) {
    return ParseInt(cursor, out, false);
}

int ParseHexColor(const char*& cursor, uint32_t& out) {
    const char* p = cursor;
    SkipBlanks(p);
    if (*p == '\0') {
        cursor = p;
        return -1;
    }
    if (*p == '"') ++p;
    if (*p != '#') {
        cursor = p;
        // The cursor still moves past the blanks and an opening quote, so the caller stands where
        // the "#" was expected.
        return 3;
    }
    ++p;
    uint32_t value = 0;
    bool any = false;
    // Digits accumulate without a limit, so a run longer than eight keeps only its last eight hex
    // digits.
    for (int d; (d = HexDigit(*p)) >= 0; ++p) {
        value = (value << 4) | static_cast<uint32_t>(d);
        any = true;
    }
    if (*p == '"') ++p;
    cursor = p;
    // The low three bytes are swapped: "#112233" reads 0x112233 and is stored as 0x332211. Bits
    // above 24 are dropped.
    out = ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
    return any ? 0 : 1;
}

uint32_t ParseHexColor(const char* text) {
    if (!text) return 0;
    uint32_t value = 0;
    // Any status but 0 gives black, including a "#" with no digits after it.
    return ParseHexColor(text, value) == 0 ? value : 0;
}

uint32_t ParseHexColorRgb(const char* text) {
    const uint32_t bgr = ParseHexColor(text);
    // The same swap applied again restores the written order: "#112233" gives 0x112233.
    return (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu);
}

std::string ReadUntilChar(const char*& cursor, char delimiter) {
    const char* p = cursor;
    while (*p != '\0' && *p != delimiter) p += SjisCharLen(p);
    // The cursor is left on the delimiter, so the caller can tell whether the delimiter or the end
    // stopped the scan.
    std::string out(cursor, p);
    cursor = p;
    return out;
}

std::string ReadStringToken(const char*& cursor) {
    const char* p = cursor;
    SkipBlanks(p);
    const char* start;
    std::string out;
    if (*p == '"') {
        start = ++p;
        while (*p != '\0' && *p != '"') p += SjisCharLen(p);
        out.assign(start, p);
        // Without a closing quote, the token runs to the end of the text.
        if (*p == '"') ++p;
    } else {
        start = p;
        while (*p != '\0' && !IsBlank(*p)) p += SjisCharLen(p);
        out.assign(start, p);
    }
    cursor = p;
    return out;
}

std::string ReadCommaField(const char*& cursor) {
    std::string out = ReadUntilChar(cursor, ',');
    // ReadUntilChar leaves the cursor on a ',' or on the terminator, so this either consumes that
    // comma at once or finds nothing and leaves the cursor.
    SkipPastToken(cursor, ",");
    return out;
}

void Int64ToString(std::string& out, int64_t value) {
    // Magnitude in unsigned arithmetic so the most negative value needs no signed negation.
    uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // INT64_MIN has a magnitude of 2^63, which is 19 digits, so 24 bytes are enough.
    char digits[24];
    int n = 0;
    // A do-while loop, so zero still produces the single digit "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    out.clear();
    if (value < 0) out += '-';
    while (n > 0) out += digits[--n];
}

std::string IntToStringValue(int64_t value) {
    std::string out;
    Int64ToString(out, value);
    return out;
}

namespace {

// Reads decimal digits into a wrapping 64-bit value; false when there is none.
bool ReadDigits64(const char* p, uint64_t& value) {
    value = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10u + static_cast<uint64_t>(*p - '0');
        any = true;
    }
    return any;
}

}  // namespace

bool ParseInt64(const char* text, int64_t& out) {
    out = 0;
    // Only '-' counts as a sign here. A leading '+' is no digit, so it fails with out left at 0.
    bool negative = *text == '-';
    if (negative) ++text;
    uint64_t value;
    if (!ReadDigits64(text, value)) return true;
    if (negative) value = 0u - value;
    out = static_cast<int64_t>(value);
    return false;
}

bool ParseUInt64(const char* text, uint64_t& out) {
    out = 0;
    uint64_t value;
    if (!ReadDigits64(text, value)) return true;
    out = value;
    return false;
}

size_t SjisCutLength(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t step = SjisCharLen(text, i);
        // A double-byte character that would cross maxBytes is left out. With "a" followed by a
        // double-byte character and maxBytes 2, the steps reach 1, 1+2 = 3 is over the limit, and
        // the result is 1.
        if (i + step > maxBytes) break;
        i += step;
    }
    return i;
}
