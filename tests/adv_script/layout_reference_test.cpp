// The layout reference of the game maker's guide (docs/guide.md, "B. Layout reference") and the
// engine's layout readers cannot drift apart: every element name a reader asks the layout for
// (a literal passed to Top, Find or Child, or listed in a reader's table of element names) is
// named in the reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The element names the layout readers of the engine's sources ask for.
std::set<std::string> ElementsRead(std::set<std::string>& readers) {
    std::set<std::string> names;
    // Child(e, "name"), Top("name"), Find("name"), Child(Child(e, "a"), "name").
    const std::regex call(R"((?:Top|Find|Child)\((?:[^;"()]*(?:\([^;"()]*\))?[^;"()]*,\s*)?"(\w+)\")");
    const std::regex nested(R"(Child\(\s*\w*::?\w*Child\([^;]*?\)\s*,\s*"(\w+)\")");
    // constexpr const char* kRow[...] = {...}; tables of element names by their names.
    const std::regex table(
        R"(k\w*(?:Element|Row|Buttons|Controls|TabPages|ValueLabels|PlainButtons)\w*\s*\[[^\]]*\]\s*=\s*\{([^;]*)\};)");
    const std::regex literal(R"re("(\w+)")re");
    // The grids laid out by a top-level element: MakeLaidOutGrid("cgmode", ...).
    const std::regex grid(R"(MakeLaidOutGrid\(\s*"(\w+)\")");
    for (const char* folder : {"adv", "frontend", "shooting"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(std::string(VG_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = vgtest::ReadBytes(entry.path().string());
            for (std::sregex_iterator it(text.begin(), text.end(), grid), end; it != end; ++it)
                names.insert((*it)[1]);
            if (text.find("CLayoutDocument") == std::string::npos) continue;
            readers.insert(entry.path().filename().string());
            for (const std::regex* r : {&call, &nested})
                for (std::sregex_iterator it(text.begin(), text.end(), *r), end; it != end; ++it)
                    names.insert((*it)[1]);
            for (std::sregex_iterator it(text.begin(), text.end(), table), end; it != end; ++it) {
                const std::string body = (*it)[1];
                for (std::sregex_iterator n(body.begin(), body.end(), literal); n != end; ++n)
                    names.insert((*n)[1]);
            }
        }
    }
    return names;
}

// The words inside backticks of the guide's layout reference.
std::set<std::string> ReferenceWords(const std::string& guide) {
    std::set<std::string> words;
    const size_t start = guide.find("\n## B. Layout reference\n");
    if (start == std::string::npos) return words;
    size_t end = guide.find("\n## ", start + 1);
    if (end == std::string::npos) end = guide.size();
    const std::string section = guide.substr(start, end - start);
    const std::regex code("`([^`]*)`"), word(R"(\w+)");
    for (std::sregex_iterator it(section.begin(), section.end(), code), stop; it != stop; ++it) {
        const std::string span = (*it)[1];
        for (std::sregex_iterator w(span.begin(), span.end(), word); w != stop; ++w) words.insert((*w)[0]);
    }
    return words;
}

TEST(LayoutReference, EveryElementTheEngineReadsHasAnEntry) {
    std::set<std::string> readers;
    const std::set<std::string> elements = ElementsRead(readers);
    // The readers of the layout, the screens and the extras: a regex that stopped matching would
    // let everything pass.
    ASSERT_TRUE(readers.count("system_layout.cpp") && readers.count("data_selector.cpp") &&
                readers.count("settings_screen.cpp"));
    for (const char* known : {"messagewindow", "plate", "verticalSlider", "quicksave", "cgmode", "scenemode",
                              "medalmode", "mainconfig"})
        EXPECT_TRUE(elements.count(known)) << known << " is no longer found in the readers";
    const std::set<std::string> documented =
        ReferenceWords(vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md"));
    ASSERT_FALSE(documented.empty()) << "docs/guide.md has no layout reference";
    for (const std::string& name : elements)
        EXPECT_TRUE(documented.count(name)) << "the layout element `" << name << "` has no entry";
}

}  // namespace
