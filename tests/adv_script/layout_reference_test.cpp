// The layout reference of the game maker's guide (docs/guide.md, "B. Layout reference") and the
// engine's layout readers cannot drift apart: every element name a reader can ask the layout for
// is named in the reference, and every row of the reference is about elements a reader asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether `word` stands in `text` as a whole word.
bool NamesWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !IsWordChar(text[at - 1])) && (end == text.size() || !IsWordChar(text[end])))
            return true;
    }
    return false;
}

// The arguments of the call whose "(" is at `open`, split at its top-level commas.
std::vector<std::string> Arguments(const std::string& text, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            size_t close = i + 1;
            while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
            args.back() += text.substr(i, close - i + 1);
            i = close;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') {
            if (depth++ == 0) continue;
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth == 0) break;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return args;
}

// A call in the sources: the name called and its arguments. A screen factory handed to a creating
// function (CreateAdvScreen(f.createSettings, "CSetting2", false, false, "mainconfig")) is a
// call of the factory with the arguments after the class name.
struct Call {
    std::string name;
    std::vector<std::string> args;
};
std::vector<Call> CallsIn(const std::string& text) {
    std::vector<Call> calls;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"') {  // a literal is no call
            i = text.find('"', i + 1);
            i = i == std::string::npos ? text.size() : i + 1;
            continue;
        }
        if (!IsWordChar(text[i]) || (i > 0 && IsWordChar(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsWordChar(text[end])) ++end;
        size_t open = end;
        // Template arguments between the name and its "(": CreateAdvScreen<Task>(...).
        if (open < text.size() && text[open] == '<') {
            const size_t close = text.find_first_of(">;(){}", open);
            if (close != std::string::npos && text[close] == '>') open = close + 1;
        }
        while (open < text.size() && text[open] == ' ') ++open;
        if (open < text.size() && text[open] == '(') {
            Call c{text.substr(i, end - i), Arguments(text, open)};
            static const std::regex factory(R"(\s*\w+\.(\w+)\s*)"), className(R"(\s*"C\w+"\s*)");
            std::smatch m;
            if (c.args.size() >= 2 && std::regex_match(c.args[0], m, factory) &&
                std::regex_match(c.args[1], className))
                calls.push_back(Call{m[1], std::vector<std::string>(c.args.begin() + 2, c.args.end())});
            calls.push_back(std::move(c));
        }
        i = end;
    }
    return calls;
}

// A function of the sources (a function, a constructor or a lambda given a name): the names of
// its text parameters (const char*, std::string, std::string_view) in order (empty for a
// parameter of another type), its member initializers and the calls of its body.
struct Function {
    std::string name, file, initializers;
    std::vector<std::string> params;
    std::vector<Call> calls;
};

// Every function definition of a source text: the header before each "{" that opens a body.
void ReadFunctions(const std::string& file, const std::string& text, std::vector<Function>& out) {
    static const std::regex lambda(R"((\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)[^{};()]*$)");
    static const std::regex function(R"((\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:->[^{};]*)?(:[^{};]*)?$)");
    static const std::regex textParam(R"((?:char\s*\*|std::string\s*&|string_view)\s*(\w+)\s*(?:=.*)?$)");
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t from = text.find_last_of(";{}", open - 1);
        const size_t start = from == std::string::npos ? 0 : from + 1;
        const std::string header = text.substr(start, open - start);
        // A body follows a ")" (perhaps with "const", a return type or member initializers).
        if (header.size() > 600 || header.find(')') == std::string::npos) continue;
        std::smatch m;
        Function f;
        std::string params;
        if (std::regex_search(header, m, lambda)) {
            f.name = m[1];
            params = m[2];
        } else if (std::regex_search(header, m, function)) {
            f.name = m[1];
            params = m[2];
            f.initializers = m[3];
        } else {
            continue;
        }
        if (f.name == "if" || f.name == "for" || f.name == "while" || f.name == "switch") continue;
        for (const std::string& p : Arguments("(" + params + ")", 0)) {
            std::smatch pm;
            f.params.push_back(std::regex_search(p, pm, textParam) ? std::string(pm[1]) : std::string());
        }
        if (std::all_of(f.params.begin(), f.params.end(), [](const std::string& p) { return p.empty(); }))
            continue;
        size_t close = open;
        for (int depth = 0; close < text.size(); ++close) {
            if (text[close] == '{') ++depth;
            if (text[close] == '}' && --depth == 0) break;
        }
        f.file = file;
        f.calls = CallsIn(text.substr(open, close - open));
        out.push_back(std::move(f));
    }
}

bool IsLookup(const std::string& name) {
    return name == "Top" || name == "Find" || name == "Child";
}

// The element names the layout readers of the engine's sources ask for: literals passed to Top,
// Find or Child and the readers' tables of names; names composed by number ("medal%02d" gives
// medal00); and the names that reach a lookup through parameters: a function whose text parameter
// goes to a lookup (or to a member that does, or to another such function) carries an element
// name, and the literals its callers pass in that place are element names. The screens' factories
// count as such functions, and a literal given with one (CreateAdvScreen(f.createSettings,
// "CSetting2", ..., "mainconfig")) is taken after the class name.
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
    const std::regex composed(R"re(snprintf\(\w+,\s*sizeof\s*\(?\s*\w+\s*\)?,\s*"(\w+?)%0?\d*d")re");
    std::vector<Function> functions;
    std::map<std::string, std::vector<Call>> calls;  // by file
    // A factory set to a function: "f.createMenuBar = CreateMenuBar;" (field, function).
    std::vector<std::pair<std::string, std::string>> aliases;
    const std::regex alias(R"(\.(\w+)\s*=\s*(\w+)\s*;)");
    for (const char* folder : {"adv", "frontend", "shooting"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(std::string(VG_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            const std::string text = vgtest::ReadBytes(entry.path().string());
            const std::string file = entry.path().filename().string();
            calls[file] = CallsIn(text);
            for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it)
                aliases.emplace_back((*it)[1], (*it)[2]);
            if (entry.path().extension() != ".cpp") continue;
            ReadFunctions(file, text, functions);
            for (std::sregex_iterator it(text.begin(), text.end(), grid), end; it != end; ++it)
                names.insert((*it)[1]);
            if (text.find("CLayoutDocument") == std::string::npos) continue;
            readers.insert(file);
            for (const std::regex* r : {&call, &nested})
                for (std::sregex_iterator it(text.begin(), text.end(), *r), end; it != end; ++it)
                    names.insert((*it)[1]);
            for (std::sregex_iterator it(text.begin(), text.end(), table), end; it != end; ++it) {
                const std::string body = (*it)[1];
                for (std::sregex_iterator n(body.begin(), body.end(), literal); n != end; ++n)
                    names.insert((*n)[1]);
            }
            for (std::sregex_iterator it(text.begin(), text.end(), composed), end; it != end; ++it)
                names.insert(std::string((*it)[1]) + "00");
        }
    }

    // Carriers: function name -> the positions of its parameters that carry an element name.
    std::map<std::string, std::set<size_t>> carriers;
    auto passes = [&](const Call& c, const std::string& word) {
        if (IsLookup(c.name))
            return std::any_of(c.args.begin(), c.args.end(),
                               [&](const std::string& a) { return NamesWord(a, word); });
        const auto carrier = carriers.find(c.name);
        if (carrier == carriers.end()) return false;
        for (size_t at : carrier->second)
            if (at < c.args.size() && NamesWord(c.args[at], word)) return true;
        return false;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const Function& f : functions) {
            for (size_t i = 0; i < f.params.size(); ++i) {
                const std::string& p = f.params[i];
                if (p.empty() || (carriers.count(f.name) && carriers[f.name].count(i))) continue;
                // Into a lookup or a carrier within the body.
                bool carries =
                    std::any_of(f.calls.begin(), f.calls.end(), [&](const Call& c) { return passes(c, p); });
                // Kept in a member ("mode(elementName)") that the same file looks up by.
                std::smatch m;
                if (!carries &&
                    std::regex_search(f.initializers, m, std::regex("(\\w+)\\(\\s*" + p + "\\s*\\)"))) {
                    const std::vector<Call>& inFile = calls[f.file];
                    carries = std::any_of(inFile.begin(), inFile.end(),
                                          [&](const Call& c) { return passes(c, m[1]); });
                }
                if (carries) grew = carriers[f.name].insert(i).second || grew;
            }
        }
        for (const auto& [field, function] : aliases) {
            const auto carrier = carriers.find(function);
            if (carrier == carriers.end()) continue;
            const std::set<size_t> places = carrier->second;
            for (size_t at : places) grew = carriers[field].insert(at).second || grew;
        }
    }
    static const std::regex quoted(R"re(\s*"(\w+)"\s*)re");
    for (const auto& [file, inFile] : calls) {
        for (const Call& c : inFile) {
            const auto carrier = carriers.find(c.name);
            if (carrier == carriers.end()) continue;
            for (size_t at : carrier->second) {
                std::smatch m;
                if (at < c.args.size() && std::regex_match(c.args[at], m, quoted)) names.insert(m[1]);
            }
        }
    }
    return names;
}

// The guide's layout reference: the words inside its backticks, and those of its rows' first
// cells (the elements the rows are about).
struct Reference {
    std::set<std::string> words, rowElements;
};
Reference ReadReference(const std::string& guide) {
    Reference r;
    const size_t start = guide.find("\n## B. Layout reference\n");
    if (start == std::string::npos) return r;
    size_t end = guide.find("\n## ", start + 1);
    if (end == std::string::npos) end = guide.size();
    const std::string section = guide.substr(start, end - start);
    const std::regex code("`([^`]*)`"), word(R"(\w+)");
    auto wordsIn = [&](const std::string& text, std::set<std::string>& into) {
        for (std::sregex_iterator it(text.begin(), text.end(), code), stop; it != stop; ++it) {
            const std::string span = (*it)[1];
            for (std::sregex_iterator w(span.begin(), span.end(), word); w != stop; ++w) into.insert((*w)[0]);
        }
    };
    wordsIn(section, r.words);
    // "| `save`, `load` | ..." (the header row names no element in backticks).
    for (size_t line = section.find("\n| "); line != std::string::npos;
         line = section.find("\n| ", line + 1)) {
        const size_t cellEnd = section.find(" |", line + 3);
        if (cellEnd != std::string::npos)
            wordsIn(section.substr(line + 3, cellEnd - line - 3), r.rowElements);
    }
    return r;
}

// Both ways: every element a reader can look up has an entry, and every row is about elements a
// reader looks up.
TEST(LayoutReference, TheReferenceHasAnEntryForEveryElementTheEngineReadsAndNoOther) {
    std::set<std::string> readers;
    const std::set<std::string> elements = ElementsRead(readers);
    // The readers of the layout, the screens and the extras, and names found only through
    // parameters, factories and numbers: a rule that stopped matching would let everything pass.
    ASSERT_TRUE(readers.count("system_layout.cpp") && readers.count("data_selector.cpp") &&
                readers.count("settings_screen.cpp"));
    for (const char* known : {"messagewindow", "plate", "verticalSlider", "quicksave", "cgmode", "scenemode",
                              "medalmode", "mainconfig", "save", "load", "advtopmenu", "advbottommenu",
                              "dustbox", "character00", "medal00", "voice00"})
        EXPECT_TRUE(elements.count(known)) << known << " is no longer found in the readers";
    const Reference reference =
        ReadReference(vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md"));
    ASSERT_FALSE(reference.rowElements.empty()) << "docs/guide.md has no layout reference";
    for (const std::string& name : elements)
        EXPECT_TRUE(reference.words.count(name)) << "the layout element `" << name << "` has no entry";
    for (const std::string& name : reference.rowElements)
        EXPECT_TRUE(elements.count(name))
            << "the reference has a row for `" << name << "`, which no reader of the engine looks up";
}

}  // namespace
