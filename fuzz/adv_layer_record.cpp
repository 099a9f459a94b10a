// A layer record of a save from arbitrary bytes (cut or padded with zeros to the record's size):
// read back into a layer only when whole, and then the layer writes the same fields again with
// every name terminated inside its field. Through the game record a damaged slot is reported.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "adv/screens/layers/adv_layer.h"
#include "core/task/task.h"
#include "fuzz/adv_engine_setup.h"
#include "platform/plat_test.h"

namespace {

using namespace advlayerrecord;

// The scalar fields the reader takes as they stand (the fade-to value becomes the alpha and is
// not written back from it).
constexpr size_t kKept[][2] = {{kBlend, kFadeTo}, {kRed, kSkin}, {kPlaySpeed, kWritten}};

bool Terminated(const uint8_t* field) {
    return std::memchr(field, 0, kNameField) != nullptr;
}

// A name that leaves the data folder: absolute ('\\' or '/' first, or a drive), or with a ".."
// part between separators. Dots inside a part ("a..b", "..x") stay inside. Names are Shift-JIS:
// a second byte (0x40-0xFC but 0x7F) after a lead byte (0x81-0x9F, 0xE0-0xFC) is the second half
// of its character, never a separator, even where it is 0x5C; a lead byte before any other byte
// stands alone, as in the names given to the disk.
bool LeavesDataFolder(const std::string& name) {
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        const unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        if (c == 0 || c == '\\' || c == '/') {
            if (part == "..") return true;
            part.clear();
            if (c == 0) return false;
            continue;
        }
        part += char(c);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const unsigned char t = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (lead && t >= 0x40 && t <= 0xFC && t != 0x7F) part += name[++i];
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AdvFuzzSetup setup;
    static const bool tasks = InitTaskSystem();
    if (!tasks) return 0;
    plat::test::ClearMessageBoxes();
    std::vector<uint8_t> rec(kSize, 0);
    if (size) std::memcpy(rec.data(), data, std::min(size, kSize));

    CAdvLayer* layer = new CAdvLayer();
    if (!layer) return 0;
    std::string name;
    const bool named = ReadAdvLayerRecordName(rec.data(), name);
    const bool read = layer->ReadRecord(rec.data());
    if (read && !named) __builtin_trap();
    if (named && (name.size() >= kNameField || LeavesDataFolder(name))) __builtin_trap();
    if (read) {
        std::vector<uint8_t> back(kSize, 0xA5);
        layer->WriteRecord(back.data());
        if (back[kUsed] != 1 || !Terminated(&back[kName]) || !Terminated(&back[kSkin]) ||
            !Terminated(&back[kAnimation]))
            __builtin_trap();
        for (const auto& range : kKept)
            if (std::memcmp(&rec[range[0]], &back[range[0]], range[1] - range[0]) != 0) __builtin_trap();
        if (back[kWritten] != 0xA5) __builtin_trap();  // the tail is not the layer's
    }
    // The same bytes in a slot of the game record.
    if (uint8_t* slot = setup.record.GetLayerRecord(5)) {
        std::memcpy(slot, rec.data(), kSize);
        layer->RestoreFromRecord(setup.record, 5);
        if (plat::test::MessageBoxes().empty() == !layer->ReadRecord(rec.data())) __builtin_trap();
    }
    delete layer;
    return 0;
}
