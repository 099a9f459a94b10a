// The nesting scan that guards the recursive XML parser.
#include <gtest/gtest.h>

#include <string>

#include "core/util/xml_guard.h"

namespace {

// Builds depth opening tags followed by depth closing tags, so Nest(2) gives "<a><a></a></a>" with
// nesting exactly two deep; an empty close leaves only unclosed openers.
std::string Nest(int depth, const std::string& open = "<a>", const std::string& close = "</a>") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(XmlGuard, CountsOnlyElementNesting) {
    struct Case {
        const char* what;
        std::string text;
        // True when the deepest element nesting in text is no more than 3.
        bool within;  // at a limit of 3
    } cases[] = {
        {"three deep", Nest(3), true},
        {"four deep", Nest(4), false},
        {"siblings do not add up", Nest(3) + Nest(3) + Nest(3), true},
        {"self-closing children", "<a><b><c/><c/><c x='1'/></b></a>", true},
        {"declaration, comment, CDATA, doctype",
         "<?xml version='1.0'?><!DOCTYPE a><!-- <x><x><x><x> --><a><b><![CDATA[<x><x><x><x>]]></b></a>",
         true},
        {"quoted values may hold brackets", "<a t='<x><x><x><x>'><b u=\"<y>>\"><c/></b></a>", true},
        {"a quote not after '=' opens no value", "<a b=x\"><a><a><a>", false},
        {"blanks between '=' and the quote", "<a b = '<x><x><x><x>'><b/></a>", true},
        {"a tag cut off at the end still counts", "<a><b><c><d", false},
        {"stray closing tags never go below zero", "</a></a></a>" + Nest(3), true},
        {"empty", "", true},
    };
    // Each case passes the limit 3 explicitly, and on failure the description is printed.
    for (const auto& c : cases) EXPECT_EQ(XmlNestingWithin(c.text, 3), c.within) << c.what;
}

TEST(XmlGuard, DefaultBoundRefusesHostileDepthOnly) {
    // Exactly kMaxXmlDepth deep still passes and one more fails, so the default bound is
    // inclusive.
    EXPECT_TRUE(XmlNestingWithin(Nest(kMaxXmlDepth)));
    EXPECT_FALSE(XmlNestingWithin(Nest(kMaxXmlDepth + 1)));
    // Inserts 40000 unclosed "<a>" openers at position 0 of 120000 blanks; the depth far exceeds
    // the default bound.
    EXPECT_FALSE(XmlNestingWithin(std::string(40000 * 3, ' ').replace(0, 0, Nest(40000, "<a>", ""))));
}

}  // namespace
