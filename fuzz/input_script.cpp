// The headless input-script parser on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input/input_script.h"

// Parses the bytes as an input script; traps on a failure without a message or on bad pump order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = plat::detail::ParseInputScript(text);
    if (r.ok()) {
        int last = 0;
        for (const auto& ev : r.value) {
            // Equal neighbours pass; a drop or a pump under 1 traps.
            if (ev.pump < last || ev.pump < 1) __builtin_trap();
            last = ev.pump;
        }
    } else if (r.error.empty()) {
        __builtin_trap();
    }
    return 0;
}
