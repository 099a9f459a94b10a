// The item table of the game record, read from the data folder's item file: one item a line,
// six fields separated by commas or tabs (number, name, shop value, second text, kind, further
// value). The file comes from outside: every line is checked, and a malformed one is skipped and
// told about rather than turned into a half-filled row.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "platform/files/files.h"
#include "platform/text/encoding.h"

namespace {

constexpr size_t kItemFileLimit = size_t(1) << 20;
constexpr int kFieldCount = 6;
// Problems kept word for word; beyond them only their number is told.
constexpr size_t kProblemsKept = 10;

bool IsSeparator(char c) {
    return c == ',' || c == '\t';
}

// One line cut into its fields (a double-byte character is never split; a lead byte takes the next
// byte only when that byte can end a character, so a stray lead byte never swallows a separator).
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    size_t i = 0;
    while (i < line.size()) {
        if (IsSeparator(line[i])) {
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

// An integer field: leading blanks, an optional sign and decimal digits, then only blanks. An
// empty (or blank) field is 0. A value beyond 32 bits is held to the nearest end of the range
// before it is converted. False when the field holds anything else.
bool ParseIntField(const std::string& field, int32_t& out) {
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
    out = int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
    return true;
}

}  // namespace

std::vector<std::string> CGameData::ParseItemTable(const std::string& text) {
    std::vector<std::string> problems;
    size_t untold = 0;
    auto tell = [&](int lineNumber, const char* what) {
        if (problems.size() < kProblemsKept)
            problems.push_back("line " + std::to_string(lineNumber) + ": " + what);
        else
            ++untold;
    };
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size() && itemCount < kItemCapacity) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = SplitFields(line);
        if (f.size() < size_t(kFieldCount)) {
            tell(lineNumber, "fewer than six fields");
            continue;
        }
        Item row;
        if (!ParseIntField(f[0], row.number) || !ParseIntField(f[2], row.shopValue) ||
            !ParseIntField(f[4], row.kind) || !ParseIntField(f[5], row.value)) {
            tell(lineNumber, "a number field holds something else");
            continue;
        }
        row.name = f[1];
        row.text2 = f[3];
        items[size_t(itemCount++)] = std::move(row);
    }
    if (untold > 0) problems.push_back("and " + std::to_string(untold) + " more lines");
    return problems;
}

void CGameData::ReadItemTable(const std::string& path) {
    auto file = plat::ReadWholeFile(path, kItemFileLimit);
    if (!file.ok()) {
        // A missing file leaves the table empty without a word; one too big to be an item table
        // is told.
        if (plat::FileSize(path) >= 0)
            ShowInformationOnce("item table " + path, "%s: 読み込めませんでした (%s)", ShownPath(path).c_str(),
                                file.error.c_str());
        return;
    }
    const std::vector<std::string> problems = ParseItemTable(std::string(file.value.begin(), file.value.end()));
    if (problems.empty()) return;
    std::string listing;
    for (const std::string& p : problems) listing += "\n" + p;
    ShowInformationOnce("item table " + path + listing, "%s: 読み飛ばした行があります%s",
                        ShownPath(path).c_str(), listing.c_str());
}
