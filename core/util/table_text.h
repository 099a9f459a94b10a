// The game's table files (the item table, the schedule table): text of one row a line, fields
// separated by commas or TABs, empty lines and lines starting with "#" skipped. The files come
// from outside: they are read within a size limit, every line is checked, and a malformed one is
// skipped and told about (in one box naming the file) rather than turned into a half-filled row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One line cut into its fields. A double-byte character is never split; a lead byte takes the
// next byte only when that byte can end a character, so a stray lead byte never swallows a
// separator.
std::vector<std::string> SplitTableFields(const std::string& line);

// An integer field: leading blanks, an optional sign and decimal digits, then only blanks. An
// empty (or blank) field is 0. A value beyond 32 bits is held to the nearest end of the range.
// False when the field holds anything else.
bool ParseTableInt(const std::string& field, int32_t& out);

// The problems of a table: the first ten word for word ("line N: what"), then only their number.
class TableProblems {
public:
    void Tell(int lineNumber, const char* what);
    // The told problems, with "and N more lines" when some were not kept.
    std::vector<std::string> Take();

private:
    std::vector<std::string> kept_;
    size_t untold_ = 0;
};

// Calls `row` with the line number (from 1) and the fields of each line that is neither empty
// nor a comment (one CR before each LF dropped); stops early when `row` returns false.
void ForEachTableRow(const std::string& text,
                     const std::function<bool(int, const std::vector<std::string>&)>& row);

// The bytes of a table file of at most `limit` bytes. A missing file gives an empty text without
// a word; one that cannot be read (too big, say) gives an empty text and is told.
std::string ReadTableFile(const std::string& path, size_t limit, const char* what);
// One box naming the file with its skipped lines; nothing when there are none.
void TellTableProblems(const std::string& path, const char* what, const std::vector<std::string>& problems);
