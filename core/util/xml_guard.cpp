#include "core/util/xml_guard.h"

#include <algorithm>

#include <tinyxml.h>

namespace {

// Position just past `end` searched from `from`, or the text's end.
size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

// The scan of XmlNestingWithin; `deepAt` gets where the first element too deep begins.
bool NestingWithin(std::string_view text, int maxDepth, size_t* deepAt) {
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            i = SkipPast(text, i + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            i = SkipPast(text, i + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?" || rest.substr(0, 2) == "<!") {
            i = SkipPast(text, i + 2, ">");
        } else if (rest.substr(0, 2) == "</") {
            if (depth > 0) --depth;
            i = SkipPast(text, i + 2, ">");
        } else {
            // An opening tag: find its '>' outside quoted values; "/>" closes it at once.
            // A quote opens a value only right after '=' (blanks between), as the parser reads it.
            size_t j = i + 1;
            char quote = 0;
            char lastMark = 0;  // the last character outside values that is not a blank
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if ((c == '"' || c == '\'') && lastMark == '=') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
                if (!quote && c != ' ' && c != '\t' && c != '\r' && c != '\n') lastMark = c;
            }
            const bool selfClosing = j < text.size() && j > i + 1 && text[j - 1] == '/';
            // Count the element before its end is known: a tag cut off by the end of the text
            // still makes the parser go one level deeper.
            if (!selfClosing && ++depth > maxDepth) {
                if (deepAt) *deepAt = i;
                return false;
            }
            i = j + 1;
        }
    }
    return true;
}

int LineOf(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

}  // namespace

bool XmlNestingWithin(std::string_view text, int maxDepth) {
    return NestingWithin(text, maxDepth, nullptr);
}

bool ParseXmlDocument(std::string_view text, TiXmlDocument& doc, XmlFault& fault) {
    doc.Clear();
    text = text.substr(0, text.find('\0'));
    size_t deepAt = 0;
    if (!NestingWithin(text, kMaxXmlDepth, &deepAt)) {
        fault = {LineOf(text, deepAt), "elements nested deeper than " + std::to_string(kMaxXmlDepth)};
        return false;
    }
    const std::string copy(text);
    doc.Parse(copy.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error()) {
        fault = {std::max(1, doc.ErrorRow()), doc.ErrorDesc()};
        doc.Clear();
        return false;
    }
    if (!doc.RootElement()) {
        fault = {1, "no element"};
        doc.Clear();
        return false;
    }
    return true;
}
