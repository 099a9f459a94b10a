// The tokeniser: one token from the current character on. It never moves past the text's zero
// byte (so reading past the end gives token 0 again and again) and never writes more than the
// token text holds: an over-long string is reported and the rest of it read and dropped; an
// over-long page is cut, told once in a box.
#include <algorithm>
#include <cstring>
#include <string>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"
#include "core/util/sjis.h"

namespace {

bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 && u != 10;
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == ':' || c == '@';
}

constexpr const char* kTooLong = "文字列が長すぎます";
constexpr const char* kMissingQuote = "'\"'がありません";

// Appends to the token text while it has room; false (once) when it overflows.
struct TextWriter {
    char* out;
    size_t used = 0;
    bool overflowed = false;
    bool Put(char c) {
        if (used + 1 >= CAdvScript::kTokenTextSize) {
            const bool first = !overflowed;
            overflowed = true;
            return !first;
        }
        out[used++] = c;
        out[used] = '\0';
        return true;
    }
};

}  // namespace

void CAdvScript::ScanFrom(const char* position) {
    const char* start = text_.data();
    const char* end = start + textLength_;
    if (position < start) position = start;
    if (position > end) position = end;
    readPtr_ = position;
    Advance();
    Scan();
}

int32_t CAdvScript::Scan() {
    tokenText_[0] = '\0';
    while (IsBlank(current_)) Advance();
    if (current_ == '#' || (current_ == '/' && next_ == '/')) {
        while (current_ != '\n' && current_ != '\0') Advance();
    }

    const char c = current_;
    if (IsLetter(c) || c == '_' || c == ':') {
        ScanName();
    } else if (c == '@') {
        token_ = tok::kMacroCall;
        Advance();
    } else if (IsDigit(c)) {
        ScanNumber();
    } else if (c == '"') {
        ScanString();
    } else if (IsSjisLeadByte(static_cast<unsigned char>(c))) {
        ScanMessage();
    } else if (c == '\0') {
        token_ = tok::kEnd;
    } else {
        token_ = static_cast<int8_t>(c);
        Advance();
    }
    return token_;
}

void CAdvScript::ScanName() {
    size_t n = 0;
    bool label = false;
    while (IsNameChar(current_)) {
        if (n < kNameSignificant) tokenText_[n++] = AsciiUpper(current_);
        label = label || current_ == ':';
        Advance();
    }
    tokenText_[n] = '\0';
    if (label) {
        token_ = tok::kEnd;
        return;
    }
    token_ = FindSymbol(std::string_view(tokenText_.data(), n), kFindOrCreate)->code;
}

void CAdvScript::ScanNumber() {
    token_ = tok::kNumber;
    double value = 0.0;
    while (IsDigit(current_)) {
        value = value * 10.0 + (current_ - '0');
        Advance();
    }
    if (current_ == '.') {
        Advance();
        double scale = 1.0;
        while (IsDigit(current_)) {
            scale *= 10.0;
            value += (current_ - '0') / scale;
            Advance();
        }
    }
    tokenValue_ = value;
}

void CAdvScript::ScanString() {
    token_ = tok::kString;
    Advance();  // the opening quote
    TextWriter w{tokenText_.data()};
    for (;;) {
        if (current_ == '"') {
            Advance();
            return;
        }
        if (current_ == '\n' || current_ == '\0') {
            ReportError(kMissingQuote);
            if (current_ == '\n') Advance();
            return;
        }
        if (!w.Put(current_)) ReportError(kTooLong);
        Advance();
    }
}

// Steps over the line end the current character stands on: CR LF, a lone LF, or a lone CR.
void CAdvScript::StepOverLineEnd() {
    if (current_ == '\r' && next_ == '\n') {
        Advance();
        Advance();
    } else if (current_ == '\r' || current_ == '\n') {
        Advance();
    }
}

void CAdvScript::ScanMessage() {
    token_ = tok::kMessage;
    paragraphStart_ = readPtr_ - 1;
    TextWriter w{tokenText_.data()};
    for (;;) {
        // One line, up to its line end or the end of the text; a double-byte character is copied
        // whole, but never past the text's zero byte. A page longer than the token text holds is
        // cut there, on a whole character, and the rest of it read and dropped.
        while (current_ != '\r' && current_ != '\n' && current_ != '\0') {
            const bool lead = IsSjisLeadByte(static_cast<unsigned char>(current_)) && next_ != '\0';
            if (lead && w.used + 2 >= kTokenTextSize) w.overflowed = true;
            if (!w.overflowed) w.Put(current_);
            Advance();
            if (lead) {
                if (!w.overflowed) w.Put(current_);
                Advance();
            }
        }
        if (!w.overflowed) w.Put('\n');
        StepOverLineEnd();
        const bool emptyLine = current_ == '\n' || (current_ == '\r' && next_ == '\n');
        if (emptyLine || current_ == '\0') break;
    }
    // The paragraph ends without its last line feed; the empty line's line feed becomes the
    // current character, so the next token ends the statement.
    if (w.used > 0 && tokenText_[w.used - 1] == '\n') tokenText_[--w.used] = '\0';
    if (current_ == '\r') Advance();
    paragraphEnd_ = readPtr_;
    if (w.overflowed) ReportLongPage();
}

// Told once for each page, when the scenario is first scanned, with where it starts: the line of
// its first byte (the line feeds before it, plus one).
void CAdvScript::ReportLongPage() {
    const uint32_t offset = uint32_t(paragraphStart_ - text_.data());
    if (!longPagesTold_.insert(offset).second) return;
    const auto feedsBefore =
        std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), offset) - lineFeeds_.begin();
    std::string file;
    const int32_t line = LocateLine(int32_t(feedsBefore) + 1, file);
    ShowInformation("%s(%d行目)\nページが%zuバイトを超えています。超えた分は表示されません。", file.c_str(), line,
                    kTokenTextSize - 1);
}
