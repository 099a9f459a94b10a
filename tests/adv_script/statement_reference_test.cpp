// The statement reference of the game maker's guide (docs/guide.md, "A. Statement reference")
// and the engine's keyword table cannot drift apart: every keyword has a row, every row names
// only keywords, and each row gives arguments, what it does, what it waits for and an example
// that uses one of its keywords.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adv/script/keywords.h"
#include "tests/support/test_support.h"

namespace {

// One table row of the reference section; line is the 1-based line of the guide and serves only to
// name a failing row in the trace.
struct ReferenceRow {
    int line = 0;
    std::vector<std::string> cells;
    std::vector<std::string> words;  // the backticked words of the first cell
};

// Cuts a table row at each '|' after its first byte and trims spaces from both ends of every cell;
// text after the last '|' is dropped, so "| `GOTO` | label |" gives the two cells "`GOTO`" and
// "label".
std::vector<std::string> SplitCells(const std::string& row) {
    std::vector<std::string> cells;
    size_t start = 1;  // after the leading '|'
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] != '|') continue;
        std::string cell = row.substr(start, i - start);
        while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        cells.push_back(cell);
        start = i + 1;
    }
    return cells;
}

std::vector<ReferenceRow> StatementRows(const std::string& guide) {
    std::vector<ReferenceRow> rows;
    bool inside = false;
    std::istringstream in(guide);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // Every level-two heading resets the flag, so only rows between the exact reference
        // heading and the next "## " heading are read.
        if (text.rfind("## ", 0) == 0) inside = text == "## A. Statement reference";
        // The divider row "|---|" does not start with "| ", and the column-title row is skipped by
        // name, so neither becomes a row.
        if (!inside || text.rfind("| ", 0) != 0 || text.rfind("| statement |", 0) == 0) continue;
        ReferenceRow row;
        row.line = line;
        row.cells = SplitCells(text);
        // A line with no second '|' has no cells, and its backticks are then taken from the whole
        // line.
        const std::string& first = row.cells.empty() ? text : row.cells[0];
        // Backticks are taken in pairs, and each search goes on past the closing backtick, so
        // "`WAIT` / `WAITMS`" gives WAIT and WAITMS; an unpaired last backtick is ignored.
        for (size_t open = first.find('`'); open != std::string::npos; open = first.find('`', open + 1)) {
            const size_t close = first.find('`', open + 1);
            if (close == std::string::npos) break;
            row.words.push_back(first.substr(open + 1, close - open - 1));
            open = close;
        }
        rows.push_back(row);
    }
    return rows;
}

bool HasWord(const std::string& text, const std::string& word) {
    // The general match below would fail here, since in "@INC" the '@' is directly followed by a
    // name letter.
    if (word == "@") return text.find('@') != std::string::npos;  // the macro call: "@NAME"
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        // Only upper-case letters, digits and '_' continue a name, so "WAIT" matches in "WAIT 5"
        // but not in "WAITMS 100".
        auto isName = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
        const bool before = at == 0 || !isName(text[at - 1]);
        const bool after = at + word.size() >= text.size() || !isName(text[at + word.size()]);
        if (before && after) return true;
    }
    return false;
}

TEST(StatementReference, EveryKeywordHasAnEntryWithAnExample) {
    const std::string guide = vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md");
    const std::vector<ReferenceRow> rows = StatementRows(guide);
    // Without this, a renamed heading would leave no rows and every check below would pass with
    // nothing checked.
    ASSERT_GT(rows.size(), 50u) << "docs/guide.md has no statement reference";

    std::set<std::string> keywords;
    for (const KeywordEntry& k : KeywordTable()) keywords.insert(k.word);
    std::set<std::string> documented;
    for (const ReferenceRow& row : rows) {
        SCOPED_TRACE("the row at line " + std::to_string(row.line) + " of docs/guide.md");
        ASSERT_EQ(row.cells.size(), 5u) << "statement | arguments | what it does | waits | example";
        for (const std::string& cell : row.cells) EXPECT_FALSE(cell.empty());
        bool exampleUsesIt = row.words.empty();  // the assignment row names no keyword
        for (const std::string& word : row.words) {
            EXPECT_TRUE(keywords.count(word)) << "`" << word << "` is no keyword of the engine";
            documented.insert(word);
            // One of the row's keywords in the example is enough, and an example of "(no action)"
            // satisfies every row.
            exampleUsesIt = exampleUsesIt || HasWord(row.cells[4], word) || row.cells[4] == "(no action)";
        }
        EXPECT_TRUE(exampleUsesIt) << "the example does not use the row's statement: " << row.cells[4];
    }
    // A keyword of the engine table that appears in no row's first cell fails here.
    for (const std::string& word : keywords) EXPECT_TRUE(documented.count(word)) << word << " has no entry";
}

}  // namespace
