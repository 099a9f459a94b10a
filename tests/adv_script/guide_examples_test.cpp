// The scenario examples of the game maker's guide (docs/guide.md) run as a game's whole scenario:
// each fenced "scenario" block runs for some frames without an error box, and every "# then
// NAME = value" comment in it holds afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/encoding.h"
#include "tests/support/adv_harness.h"
#include "tests/support/test_support.h"

namespace {

struct Example {
    int line = 0;        // the line of the guide where the block starts
    std::string text;    // UTF-8, LF line ends
    std::vector<std::pair<std::string, double>> expected;
};

std::vector<Example> GuideExamples(const std::string& guide) {
    std::vector<Example> examples;
    Example* open = nullptr;
    size_t pos = 0;
    for (int line = 1; pos < guide.size(); ++line) {
        size_t end = guide.find('\n', pos);
        if (end == std::string::npos) end = guide.size();
        const std::string text = guide.substr(pos, end - pos);
        pos = end + 1;
        if (!open && text == "```scenario") {
            examples.emplace_back();
            open = &examples.back();
            open->line = line;
        } else if (open && text == "```") {
            open = nullptr;
        } else if (open) {
            open->text += text + "\n";
            const std::string then = "# then ";
            const size_t eq = text.find(" = ");
            if (text.rfind(then, 0) == 0 && eq != std::string::npos)
                open->expected.emplace_back(text.substr(then.size(), eq - then.size()),
                                            std::strtod(text.c_str() + eq + 3, nullptr));
        }
    }
    EXPECT_EQ(open, nullptr) << "a scenario block of the guide is not closed";
    return examples;
}

TEST(GuideExamples, RunWithoutErrorsAndReachTheirValues) {
    const std::string guide = vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md");
    const std::vector<Example> examples = GuideExamples(guide);
    ASSERT_GE(examples.size(), 4u);
    for (const Example& e : examples) {
        SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of docs/guide.md");
        vgtest::AdvHarness h;
        ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(plat::Utf8ToSjis(e.text))));
        h.RunFrames(300);
        EXPECT_TRUE(h.Boxes().empty()) << h.Boxes().front();
        for (const auto& [name, value] : e.expected) EXPECT_EQ(h.engine()->GetVariable(name), value) << name;
    }
}

}  // namespace
