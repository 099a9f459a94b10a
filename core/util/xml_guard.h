// A cheap scan run before an XML text goes to the recursive parser: documents nested deeper than
// a bound are refused, so a hostile file cannot exhaust the stack.
#pragma once

#include <string_view>

// Deepest element nesting an XML reader of the engine accepts.
constexpr int kMaxXmlDepth = 256;

// True when no element of the text lies deeper than maxDepth (the root is depth 1). Comments,
// CDATA sections, declarations and processing instructions do not count; attribute values quoted
// right after '=' may hold '>' and '<'. Text the parser will reject anyway (an open tag at the end) passes.
bool XmlNestingWithin(std::string_view text, int maxDepth = kMaxXmlDepth);
