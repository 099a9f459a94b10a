// The shared layout reader: elements found at any depth, integer attributes with their defaults
// and bounds, string attributes converted to Shift-JIS, and documents it refuses.
#include <gtest/gtest.h>

#include <string>

#include "adv/script/layout_reader.h"

namespace {

// Find reaches messagewindow two levels below the root.
TEST(LayoutReader, AttributesWithDefaultsBoundsAndShiftJis) {
    CLayoutDocument doc;
    ASSERT_TRUE(
        doc.Parse("<system><a><messagewindow file=\"\xE5\x90\x8D.png\" x=\"-12\" y=\"12abc\" "
                  "w=\"99999999999\" h=\"-99999999999\" n=\"abc\"/></a></system>"));
    const TiXmlElement* e = doc.Find("messagewindow");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CLayoutDocument::Attr(e, "file"), "名.png");  // the source's literal is Shift-JIS
    struct Row {
        const char* name;
        int32_t absent, expected;
    };
    // A leading number is read up to the first non-digit ("12abc" gives 12). Values past the int32
    // range clamp to INT32_MAX or INT32_MIN. A non-number or a missing attribute gives the default
    // passed in.
    const Row rows[] = {
        {"x", 0, -12},   {"y", 0, 12},      {"w", 0, INT32_MAX},   {"h", 0, INT32_MIN},
        {"n", 800, 800}, {"missing", 0, 0}, {"missing", 800, 800},
    };
    for (const Row& r : rows) EXPECT_EQ(CLayoutDocument::IntAttr(e, r.name, r.absent), r.expected) << r.name;
    EXPECT_TRUE(CLayoutDocument::Has(e, "x"));
    EXPECT_FALSE(CLayoutDocument::Has(e, "missing"));
    EXPECT_EQ(doc.Find("nothing"), nullptr);
    // A null element yields the default, an empty string or a null child instead of failing.
    EXPECT_EQ(CLayoutDocument::IntAttr(nullptr, "x", 5), 5);
    EXPECT_EQ(CLayoutDocument::Attr(nullptr, "x"), "");
    EXPECT_EQ(CLayoutDocument::Child(nullptr, "x"), nullptr);
}

TEST(LayoutReader, RefusesBrokenAndTooDeepDocuments) {
    CLayoutDocument doc;
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    // The same document is reused for an unclosed tag, an empty text and 300 nested elements. Each
    // one is refused and leaves Root null.
    for (const std::string& text : {std::string("<system><messagewindow"), std::string(""), deep}) {
        EXPECT_FALSE(doc.Parse(text)) << text.size();
        EXPECT_EQ(doc.Root(), nullptr);
    }
}

}  // namespace
