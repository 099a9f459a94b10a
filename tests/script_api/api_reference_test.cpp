// The script API reference of the game maker's guide (docs/guide.md, "C. Script API reference")
// and the registration tables cannot drift apart: every registered function has its row with
// arguments, result and effect, and every row names a registered function. The rows speak to a
// game maker: what a function does in the game, not the engine's class names or numbers.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "scriptapi/registration.h"
#include "tests/support/test_support.h"

namespace {

TEST(ScriptApiReference, EveryRegisteredFunctionHasARow) {
    std::set<std::string> registered;
    for (const ScriptApiFamily& family : ScriptApiFamilies())
        for (const luaL_Reg* f = family.functions; f->name; ++f) registered.insert(f->name);
    ASSERT_GT(registered.size(), 200u);

    const std::string guide = vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md");
    const size_t start = guide.find("\n## C. Script API reference\n");
    ASSERT_NE(start, std::string::npos) << "docs/guide.md has no script API reference";
    size_t end = guide.find("\n## ", start + 1);
    if (end == std::string::npos) end = guide.size();
    std::set<std::string> documented;
    std::vector<std::string> rows;
    size_t pos = start;
    while (pos < end) {
        size_t eol = guide.find('\n', pos + 1);
        if (eol == std::string::npos || eol > end) eol = end;
        const std::string line = guide.substr(pos + 1, eol - pos - 1);
        pos = eol;
        if (line.rfind("| `", 0) != 0) continue;
        const size_t close = line.find('`', 3);
        ASSERT_NE(close, std::string::npos) << line;
        const std::string name = line.substr(3, close - 3);
        EXPECT_TRUE(registered.count(name)) << name << " is no function of the engine";
        EXPECT_TRUE(documented.insert(name).second) << name << " has two rows";
        // function | arguments | returns | what it does, none of them empty
        int cells = 0;
        bool empty = false;
        for (size_t bar = line.find('|'); bar != std::string::npos;) {
            const size_t next = line.find('|', bar + 1);
            if (next == std::string::npos) break;
            ++cells;
            empty = empty || line.find_first_not_of(' ', bar + 1) >= next;
            bar = next;
        }
        EXPECT_EQ(cells, 4) << line;
        EXPECT_FALSE(empty) << line;
        rows.push_back(line);
    }
    for (const std::string& name : registered) EXPECT_TRUE(documented.count(name)) << name << " has no row";

    // A word written as the engine's classes are (NormalEffect, GetMovieTimeMs), a bit of the
    // input word, a task's kind or a C++ scope is no maker's word; the script API's own names,
    // its families and BulletML are.
    const std::regex insides(R"((^|[^\w`])([A-Z][a-z0-9]+[A-Z][A-Za-z0-9]*)(?![\w`])|0x[0-9A-Fa-f]|::|\bkind [0-9]|\btask\b)");
    for (const std::string& row : rows) {
        for (auto m = std::sregex_iterator(row.begin(), row.end(), insides); m != std::sregex_iterator(); ++m) {
            const std::string word = (*m)[2].matched ? (*m)[2].str() : m->str();
            const bool ours = word == "BulletML" || registered.count(word) ||
                              guide.find("\n### " + word + "\n", start) < end;
            EXPECT_TRUE(ours) << "\"" << word << "\" speaks of the engine's insides in:\n" << row;
        }
    }
}

}  // namespace
