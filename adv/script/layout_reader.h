// The system layout as the adventure engine and its screens read it. One reader for all of them:
// the file comes through the archives, nesting is bounded before the parser sees it, string
// attributes are converted from UTF-8 to Shift-JIS as they are read, and an absent integer
// attribute reads as its default (0 unless the caller gives another).
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>

class CLayoutDocument {
public:
    // Reads and parses the file. On failure returns false (the document then has no root) and
    // shows "<path> 読み込みに失敗しました" (the path as on disk) for a file that does not read, or
    // "<path>(<line>行目)\n読み込みに失敗しました(XMLの誤り: <the parser's reason>)" for one that is
    // no document, once for the file as it is.
    bool Load(const std::string& path);
    // Parses layout text already in memory; false (no box) when it is no document.
    bool Parse(std::string_view text);
    const TiXmlElement* Root() const { return doc_.RootElement(); }

    // The first child element of that name (null for a null parent or none).
    static const TiXmlElement* Child(const TiXmlElement* parent, const char* name);
    // The first element of that name at any depth, in document order (a layout holds several
    // top-level elements side by side; all of them are searched).
    const TiXmlElement* Find(const char* name) const;
    // The first top-level element of that name; a layout wrapped in one outer element has its
    // tables one level down, so without a top-level one the first child of that name of a
    // top-level element is taken.
    const TiXmlElement* Top(const char* name) const;
    static bool Has(const TiXmlElement* e, const char* name);
    // A string attribute in Shift-JIS ("" when absent).
    static std::string Attr(const TiXmlElement* e, const char* name);
    // A decimal integer attribute; absent or without digits: `absent`.
    static int32_t IntAttr(const TiXmlElement* e, const char* name, int32_t absent = 0);

private:
    TiXmlDocument doc_;
};
