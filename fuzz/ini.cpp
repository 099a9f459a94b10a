// Settings files from untrusted bytes: parsing never fails, and what is kept writes and reads
// back to the same store.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/config/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIniFile ini;
    ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    int32_t v = 5;
    ini.GetInt("SYSTEM", "WINDOW", v);
    uint8_t b = 0;
    ini.GetBool("AUX", "MUTE", b);
    char uuid[256];
    ini.GetUuid(uuid, sizeof uuid);
    const std::string written = ini.Serialize();
    CIniFile again;
    again.Parse(written);
    if (again.Serialize() != written) std::abort();
    return 0;
}
