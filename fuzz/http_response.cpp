// The HTTP client's response reader over arbitrary bytes: status and header lines, lengths,
// chunk sizes and bodies.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/net/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CHTTP http;
    http.SetMaxBodySize(1 << 20);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool ok = http.ReadResponse(in);
    if (ok && (http.Status() != 200 || http.Body().size() != static_cast<size_t>(http.Length())))
        __builtin_trap();
    if (http.Body().size() > (1u << 20)) __builtin_trap();
    return 0;
}
