// A cheap scan run before an XML text goes to the recursive parser: documents nested deeper than
// a bound are refused, so a hostile file cannot exhaust the stack.
#pragma once

#include <string>
#include <string_view>

class TiXmlDocument;

// Deepest element nesting an XML reader of the engine accepts.
constexpr int kMaxXmlDepth = 256;

// True when no element of the text lies deeper than maxDepth (the root is depth 1). Comments,
// CDATA sections, declarations and processing instructions do not count; attribute values quoted
// right after '=' may hold '>' and '<'. Text the parser will reject anyway (an open tag at the end) passes.
bool XmlNestingWithin(std::string_view text, int maxDepth = kMaxXmlDepth);

// Why a text is no XML document the engine reads: the line (1 for the first) and the reason, the
// parser's own words (or the nesting bound's).
struct XmlFault {
    int line = 0;
    std::string reason;
};
// Parses the text into doc after the nesting scan (the text ends at its first zero byte, as the
// parser reads it). False, with doc cleared and the fault filled in, when it is no document with a
// root element.
bool ParseXmlDocument(std::string_view text, TiXmlDocument& doc, XmlFault& fault);
