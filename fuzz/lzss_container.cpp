// Save containers and raw LZSS streams from untrusted bytes: every read stays inside the input,
// and whatever is accepted packs and unpacks back to itself.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/codec/container.h"
#include "core/codec/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ContainerRead r = ParseContainer(data, size, 0);
    if (r.ok()) {
        std::vector<uint8_t> again = BuildContainer(r.record.data(), r.record.size());
        ContainerRead back = ParseContainer(again.data(), again.size(), r.record.size());
        if (!back.ok() || back.record != r.record) std::abort();
    }
    // The same bytes as a raw stream: the first two bytes give the output size.
    if (size >= 2) {
        const size_t n = size_t(data[0]) | size_t(data[1]) << 8;
        std::vector<uint8_t> out(n);
        const int res = LzssDecode(data + 2, size - 2, out.data(), n);
        if (res == kLzssOk) {
            std::vector<uint8_t> packed;
            if (LzssEncode(out.data(), out.size(), packed) == 0) {
                std::vector<uint8_t> round(n);
                if (LzssDecode(packed.data(), packed.size(), round.data(), n) != kLzssOk || round != out)
                    std::abort();
            }
        }
    }
    return 0;
}
