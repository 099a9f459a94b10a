// The game reads a statement's arguments as strictly as the checker does. For every row of the
// statement reference, the statement written as its form reads (with its fewest and its most
// arguments) runs without a complaint about its arguments, and the same line with an argument
// left over after them (a comma missing before it, or one too many) stops the script with a box
// naming the scenario's file and that line, instead of the argument being dropped in silence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/script/keywords.h"
#include "platform/plat.h"
#include "platform/sys/test_hooks.h"
#include "tests/support/adv_harness.h"
#include "tools/vgcheck/statement_forms.h"

namespace {

// The texts of the boxes shown since the last clear, as the engine wrote them (Shift-JIS).
std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& box : plat::test::MessageBoxes()) out.push_back(box.text);
    return out;
}

// A box about arguments that do not read, at the scenario's line.
bool SaysArgumentsAt(const std::vector<std::string>& boxes, const std::string& line) {
    for (const std::string& box : boxes) {
        const bool arguments = box.find("','がありません") != std::string::npos ||
                               box.find(CAdvScript::kStrayArgument) != std::string::npos;
        if (arguments && box.find("main.txt(" + line + "行目)") != std::string::npos) return true;
    }
    return false;
}

std::string BoxesListed(const std::vector<std::string>& boxes) {
    std::string s;
    for (const std::string& box : boxes) s += plat::SjisToUtf8(box) + "\n";
    return s;
}

// Runs the scenario a few frames in a game whose data holds the picture every quoted argument
// names; the boxes it gave.
std::vector<std::string> RunScenario(const std::string& scenario) {
    plat::test::ClearMessageBoxes();
    vgtest::AdvHarness run;
    EXPECT_TRUE(
        vgtest::WritePngFile(run.DataDisk() + "pic.png", std::vector<uint32_t>(64, 0xFFFFFFFFu), 8, 8));
    EXPECT_TRUE(run.Start(vgtest::AdvHarness::Crlf(scenario)));
    run.RunFrames(4);
    return Boxes();
}

// The statement with `count` arguments of the kinds its form gives: a quoted text, a variable or
// a number each.
std::string WithArguments(const std::string& keyword, const vgcheck::ArgumentRule& rule, int count) {
    std::string line = keyword;
    for (int i = 0; i < count; ++i) {
        const char kind = size_t(i) < rule.kinds.size() ? rule.kinds[size_t(i)] : 'e';
        line += i == 0 ? " " : ", ";
        line += kind == 's' ? "\"pic.png\"" : kind == 'v' ? "V" : "1";
    }
    return line;
}

// A keyword the engine accepts and does nothing for: it is stepped over alone, and what follows it
// is read as statements of its own.
bool HasNoAction(const std::string& keyword) {
    for (const KeywordEntry& k : KeywordTable()) {
        if (keyword != k.word) continue;
        const bool dispatched = k.code >= CAdvScript::kFirstDispatched && k.code <= tok::kLastDispatched;
        return !dispatched || CAdvScript::Commands()[size_t(k.code - CAdvScript::kFirstDispatched)] ==
                                  &CAdvScript::CmdDefault;
    }
    return false;
}

TEST(StatementArguments, AnArgumentLeftOverGivesABoxWithTheLineForEveryForm) {
    // Statements after which nothing on their line is read: the game ends, starts again or
    // leaves the scenario for a screen that holds it; and those that wait (for a key, a screen)
    // before they read on: what is left on their line is told once the wait ends. NEXT needs its
    // FOR (a case of the next test).
    const std::vector<std::string> leaving = {
        "QUIT",        "RESET",        "PLAYEND", "RETURN",        "LOADSYSTEM",        "SAVESYSTEM",
        "QLOADSYSTEM", "CONFIGSYSTEM", "KEYWAIT", "GALLERYSYSTEM", "SCENEREPLAYSYSTEM", "SHOPMODE_BUY",
        "NEXT"};
    // Forms whose shortest reading leaves out what the statement needs (CHARA's file goes with its
    // number; a calendar picture with its two numbers; the pictures after GBASESELECT_CUSTOM's place).
    const std::vector<std::pair<std::string, std::string>> written = {
        {"CHARA", "CHARA 1, \"pic.png\""},
        {"CALENDAR", "CALENDAR \"pic.png\", 1, 1"},
        {"CALENDARTIME", "CALENDARTIME \"pic.png\", 1, 1"},
        {"GBASESELECT_CUSTOM", "GBASESELECT_CUSTOM V, \"pic.png\", 1, 1, 1, 1, 1, 1, \"pic.png\""},
    };
    int rows = 0;
    for (const vgcheck::StatementForm& form : vgcheck::StatementForms()) {
        const vgcheck::ArgumentRule rule = vgcheck::RuleOfForm(form.form);
        const std::string keywords = form.keywords;
        const std::string keyword = keywords.substr(0, keywords.find(','));
        if (!rule.checked || keyword.empty()) continue;  // no list of arguments (IF, FOR, LABEL, ...)
        bool leaves = false;
        for (const std::string& word : leaving) leaves = leaves || word == keyword;
        if (leaves || HasNoAction(keyword)) continue;
        SCOPED_TRACE(keyword + " " + form.form);
        ++rows;
        std::string line = WithArguments(keyword, rule, rule.min);
        bool own = false;
        for (const auto& [word, text] : written)
            if (word == keyword) line = text, own = true;
        const std::vector<std::string> plain = RunScenario("X = 1\n" + line + "\nY = 1\n");
        EXPECT_FALSE(SaysArgumentsAt(plain, "2")) << line << "\n" << BoxesListed(plain);
        // Every argument the form allows is read too.
        // (A form "none / ..." gives the arguments of other keywords of its row.)
        if (!own && rule.max > rule.min && std::string(form.form).rfind("none", 0) != 0) {
            const std::string full = WithArguments(keyword, rule, rule.max);
            const std::vector<std::string> boxes = RunScenario("X = 1\n" + full + "\nY = 1\n");
            EXPECT_FALSE(SaysArgumentsAt(boxes, "2")) << full << "\n" << BoxesListed(boxes);
        }
        // A number after the arguments with no comma before it (after the word itself when the
        // statement takes none).
        const int before = rule.min > 0 ? rule.min : rule.max == 0 ? 0 : 1;
        const std::string stray = (own ? line : WithArguments(keyword, rule, before)) + " 9";
        const std::vector<std::string> broken = RunScenario("X = 1\n" + stray + "\nY = 1\n");
        EXPECT_TRUE(SaysArgumentsAt(broken, "2")) << stray << "\n" << BoxesListed(broken);
    }
    EXPECT_GT(rows, 150);
}

// Assignments and loops with something left over, commas missing where a statement reads on
// without checking for them, and a number for a text: each at the line the box names. A number
// or a text on a line of its own, or after a keyword with no action, is stepped over as ever.
TEST(StatementArguments, FlowStatementsAndMissingCommasGiveABoxWithTheLine) {
    const struct {
        const char* scenario;
        const char* line;
    } cases[] = {
        {"X = 1\nX = 1 2\n", "2"},
        {"X = 1\nX = (1 + 2) 3\n", "2"},
        {"FOR I = 1 TO 2 3\nNEXT I\n", "1"},
        {"FOR I = 1 TO 1\nNEXT I 9\n", "2"},
        {"X = 1\nCHARA 1 \"pic.png\"\n", "2"},
        {"LAYERLOAD 1, \"pic.png\"\nLAYERMOVE 1 30, 10, 10\n", "2"},
        {"LAYERLOAD 1, \"pic.png\"\nX = 1\nLAYERMOVE 1, 30, 10 10\n", "3"},
        {"X = 1\nSELECT V \"a\", \"b\"\n", "2"},
        {"X = 1\nRAND V, 1 6\n", "2"},
        // A number where the statement wants a text.
        {"X = 1\nWWW 5\n", "2"},
        {"X = 1\nCALENDAR 5\n", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const std::vector<std::string> boxes = RunScenario(std::string(c.scenario) + "Y = 1\n");
        EXPECT_TRUE(SaysArgumentsAt(boxes, c.line)) << BoxesListed(boxes);
    }
    for (const char* quiet :
         {"X = 1\n42 \"text\"\n", "X = 1\nPRINT 5\n", "SETGALLERYDATAALL \"a.png\"\n\"b.png\"\n"}) {
        SCOPED_TRACE(quiet);
        const std::vector<std::string> boxes = RunScenario(quiet);
        EXPECT_FALSE(SaysArgumentsAt(boxes, "2")) << BoxesListed(boxes);
    }
}

}  // namespace
