// Save containers and raw LZSS streams from untrusted bytes: every read stays inside the input,
// whatever is accepted packs and unpacks back to itself, and a record's head read from the
// file's first bytes alone is the start of the whole record.
#include <algorithm>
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
    // A head of up to 4095 bytes (the last two input bytes say how many), from a copy of the file's
    // first ContainerHeadBytes bytes: it is the start of the whole record when that reads.
    if (size >= 2) {
        const size_t head = (size_t(data[size - 2]) | size_t(data[size - 1]) << 8) & 0xFFF;
        const std::vector<uint8_t> start(data, data + std::min(size, ContainerHeadBytes(head)));
        ContainerRead h = ParseContainerHead(start.data(), start.size(), size, 0, head);
        if (r.ok()) {
            const size_t n = std::min(head, r.record.size());
            if (!h.ok() || h.record.size() != n || !std::equal(h.record.begin(), h.record.end(), r.record.begin()))
                std::abort();
        }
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
