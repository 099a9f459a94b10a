// XML documents from untrusted bytes (game definition, layouts): the nesting scan lets through
// only what the recursive parser can take without running out of stack.
#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/xml_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!XmlNestingWithin(text)) return 0;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return 0;
}
