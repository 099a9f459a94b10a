// The item table of the game record, read from the data folder's item file: one item a line,
// six fields separated by commas or tabs (number, name, shop value, second text, kind, further
// value). The file comes from outside: every line is checked, and a malformed one is skipped and
// told about rather than turned into a half-filled row.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "core/util/table_text.h"

namespace {

constexpr size_t kItemFileLimit = size_t(1) << 20;
constexpr int kFieldCount = 6;

}  // namespace

std::vector<std::string> CGameData::ParseItemTable(const std::string& text) {
    TableProblems problems;
    if (itemCount >= kItemCapacity) return problems.Take();
    ForEachTableRow(text, [&](int lineNumber, const std::vector<std::string>& f) {
        if (f.size() < size_t(kFieldCount)) {
            problems.Tell(lineNumber, "fewer than six fields");
            return true;
        }
        Item row;
        if (!ParseTableInt(f[0], row.number) || !ParseTableInt(f[2], row.shopValue) ||
            !ParseTableInt(f[4], row.kind) || !ParseTableInt(f[5], row.value)) {
            problems.Tell(lineNumber, "a number field holds something else");
            return true;
        }
        row.name = f[1];
        row.text2 = f[3];
        items[size_t(itemCount++)] = std::move(row);
        return itemCount < kItemCapacity;
    });
    return problems.Take();
}

void CGameData::ReadItemTable(const std::string& path) {
    const std::string text = ReadTableFile(path, kItemFileLimit, "item table");
    if (!text.empty()) TellTableProblems(path, "item table", ParseItemTable(text));
}
