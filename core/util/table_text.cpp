/*
 * Turns table text into rows of fields, reads integer fields and gathers per-line problems into
 * one message per file. ReadTableFile supplies the text, and ForEachTableRow walks its lines,
 * handing each line number and its SplitTableFields result to the caller's callback. That callback
 * reads numbers with ParseTableInt and records faults in a TableProblems, whose Take result then
 * goes to TellTableProblems.
 */
#include "core/util/table_text.h"

#include <algorithm>

#include "core/base/messages.h"
#include "platform/files/files.h"
#include "platform/text/encoding.h"

std::vector<std::string> SplitTableFields(const std::string& line) {
    // Starts with one empty field, so n separators always give n+1 fields: "a,,b" gives "a", ""
    // and "b", and an empty line gives one empty field.
    std::vector<std::string> fields(1);
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ',' || line[i] == '\t') {
            fields.emplace_back();
            ++i;
        } else if (plat::IsSjisLead(uint8_t(line[i])) && i + 1 < line.size() &&
                   plat::IsSjisTrail(uint8_t(line[i + 1]))) {
            fields.back().append(line, i, 2);
            i += 2;
        } else {
            fields.back() += line[i++];
        }
    }
    return fields;
}

bool ParseTableInt(const std::string& field, int32_t& out) {
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size()) {
        out = 0;
        return true;
    }
    bool negative = false;
    if (field[i] == '-' || field[i] == '+') negative = field[i++] == '-';
    const size_t digitsFrom = i;
    int64_t v = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9')
        v = std::min<int64_t>(v * 10 + (field[i++] - '0'), int64_t(INT32_MAX) + 1);
    if (i == digitsFrom) return false;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i != field.size()) return false;
    // For example, "-99999999999" holds v = 2147483648 and becomes INT32_MIN, and "+3000000000"
    // becomes 2147483647.
    out = int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
    return true;
}

void TableProblems::Tell(int lineNumber, const char* what) {
    constexpr size_t kKept = 10;
    if (kept_.size() < kKept)
        kept_.push_back("line " + std::to_string(lineNumber) + ": " + what);
    else
        ++untold_;
}

std::vector<std::string> TableProblems::Take() {
    std::vector<std::string> all = std::move(kept_);
    // Take leaves the object empty again, so the same TableProblems can collect for another table
    // afterwards.
    if (untold_ > 0) all.push_back("and " + std::to_string(untold_) + " more lines");
    kept_.clear();
    untold_ = 0;
    return all;
}

void ForEachTableRow(const std::string& text,
                     const std::function<bool(int, const std::vector<std::string>&)>& row) {
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // When the last line has no LF, end is size and pos passes it, so the loop stops after
        // handling that line.
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!row(lineNumber, SplitTableFields(line))) return;
    }
}

std::string ReadTableFile(const std::string& path, size_t limit, const char* what) {
    auto file = plat::ReadWholeFile(path, limit);
    if (!file.ok()) {
        // Only a file whose size can be read gets a message, so an absent file (FileSize below 0)
        // quietly gives an empty text.
        if (plat::FileSize(path) >= 0)
            ShowInformationOnce(std::string(what) + " " + path, "%s: 読み込めませんでした (%s)",
                                ShownPath(path).c_str(), file.error.c_str());
        return std::string();
    }
    return std::string(file.value.begin(), file.value.end());
}

void TellTableProblems(const std::string& path, const char* what, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::string listing;
    // Each problem goes on its own line after the shown path.
    for (const std::string& p : problems) listing += "\n" + p;
    ShowInformationOnce(std::string(what) + " " + path + listing, "%s: 読み飛ばした行があります%s",
                        ShownPath(path).c_str(), listing.c_str());
}
