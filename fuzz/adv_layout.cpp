// The system layout from untrusted bytes: parsing, finding the screens' elements at any depth,
// reading their string (converted to Shift-JIS) and integer attributes, and reading every table
// of the engine's loader.
#include <cstdint>
#include <string_view>

#include "adv/script/layout_reader.h"
#include "adv/script/system_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLayoutDocument doc;
    if (!doc.Parse(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    static const char* const kElements[] = {"messagewindow", "facewindow", "backlogwindow", "font", "slider"};
    static const char* const kAttributes[] = {"file", "x", "y", "alpha", "width", "height"};
    for (const char* name : kElements) {
        const TiXmlElement* e = doc.Find(name);
        for (const char* a : kAttributes) {
            (void)CLayoutDocument::Attr(e, a);
            (void)CLayoutDocument::IntAttr(e, a, 800);
            (void)CLayoutDocument::Has(e, a);
        }
        (void)CLayoutDocument::Child(e, "facewindow");
    }
    // Every table of the engine's loader.
    const SystemLayout layout = ReadSystemLayout(doc);
    if (layout.speakers.size() > size_t(SystemLayout::kMaxSpeakers)) __builtin_trap();
    return 0;
}
