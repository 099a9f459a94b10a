/*
 * Wraps a TinyXML document for reading layout files. Load reads a file through CFile and parses it
 * with ParseXmlDocument, and Parse does the same for text already in memory. The lookups (Child,
 * Find, Top) locate elements, and the static attribute readers turn those into Shift-JIS strings
 * or 32-bit integers. Child, Has, Attr and IntAttr accept a null element and give their empty
 * result, so a lookup that finds nothing can be passed straight on.
 */
#include "adv/script/layout_reader.h"

#include <functional>
#include <string>
#include <string_view>

#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/util/text.h"
#include "core/util/xml_guard.h"
#include "platform/text/encoding.h"

bool CLayoutDocument::Parse(std::string_view text) {
    XmlFault fault;
    return ParseXmlDocument(text, doc_, fault);
}

bool CLayoutDocument::Load(const std::string& path) {
    CFile file;
    // A true result from CFile::Load is taken as failure: the document is cleared so Root() yields
    // null, and the box names the path as on disk.
    if (file.Load(path.c_str(), true)) {
        doc_.Clear();
        ShowFatalError("%s 読み込みに失敗しました", plat::ToDiskPath(path).c_str());
        return false;
    }
    // The view points into file's own bytes and is used only while file is alive.
    const std::string_view text(reinterpret_cast<const char*>(file.GetData()), size_t(file.size));
    XmlFault fault;
    if (ParseXmlDocument(text, doc_, fault)) return true;
    // Each screen reads the layout for itself: a fault is told once for the file as it is (its
    // path and bytes), with its line and the parser's reason.
    ShowFatalErrorOnce(path + '\x1f' + std::to_string(std::hash<std::string_view>{}(text)),
                       "%s(%d行目)\n読み込みに失敗しました(XMLの誤り: %s)", plat::ToDiskPath(path).c_str(),
                       fault.line, fault.reason.c_str());
    return false;
}

const TiXmlElement* CLayoutDocument::Child(const TiXmlElement* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

namespace {
// Depth-first in document order: each child is tested before its own descendants, and recursion
// stops once depth reaches kMaxXmlDepth, which bounds the stack.
const TiXmlElement* FindBelow(const TiXmlElement* e, const char* name, int depth) {
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (c->ValueStr() == name) return c;
        if (depth < kMaxXmlDepth)
            if (const TiXmlElement* found = FindBelow(c, name, depth + 1)) return found;
    }
    return nullptr;
}
}  // namespace

// Each top-level element is tested itself before its subtree is searched, so a match inside an
// earlier top-level element wins over a later top-level element of that name.
const TiXmlElement* CLayoutDocument::Find(const char* name) const {
    for (const TiXmlElement* top = doc_.FirstChildElement(); top; top = top->NextSiblingElement()) {
        if (top->ValueStr() == name) return top;
        if (const TiXmlElement* found = FindBelow(top, name, 1)) return found;
    }
    return nullptr;
}

// Only two levels are looked at: a top-level match first, then the first top-level element holding
// a direct child of that name.
const TiXmlElement* CLayoutDocument::Top(const char* name) const {
    if (const TiXmlElement* top = doc_.FirstChildElement(name)) return top;
    for (const TiXmlElement* top = doc_.FirstChildElement(); top; top = top->NextSiblingElement())
        if (const TiXmlElement* inner = top->FirstChildElement(name)) return inner;
    return nullptr;
}

bool CLayoutDocument::Has(const TiXmlElement* e, const char* name) {
    return e && e->Attribute(name) != nullptr;
}

std::string CLayoutDocument::Attr(const TiXmlElement* e, const char* name) {
    const char* v = e ? e->Attribute(name) : nullptr;
    if (!v) return std::string();
    return std::string(plat::Utf8ToSjis(v));
}

int32_t CLayoutDocument::IntAttr(const TiXmlElement* e, const char* name, int32_t absent) {
    const char* v = e ? e->Attribute(name) : nullptr;
    if (!v) return absent;
    int64_t out = 0;
    if (ParseInt64(v, out)) return absent;  // true: no number
    // Values beyond the 32-bit range saturate instead of wrapping: "5000000000" reads as
    // INT32_MAX.
    if (out > INT32_MAX) return INT32_MAX;
    if (out < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(out);
}
