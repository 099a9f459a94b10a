// Sprite profiles from untrusted bytes: reading never fails, lookups stay within their bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "media/sprite/sprite_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OpenProfileText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* section : {"Source", "Motion", "", "a"}) {
        const int32_t count = GetProfileKeyCount(section);
        (void)count;
        for (const char* key : {"1", "2", "list_max", "#", "="}) {
            if (GetProfileString(section, key).size() > kProfileValueMax) std::abort();
        }
    }
    CloseProfile();
    return 0;
}
