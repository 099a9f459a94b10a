// The schedule table from untrusted bytes: parsing never fails, writes only the activities the
// planner has, keeps every tip within its limit and tells at most eleven problem texts.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adv/screens/widgets/schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<std::string, CSchedule::kGroups * CSchedule::kLevels> tips;
    const auto problems = ParseScheduleTable(std::string(reinterpret_cast<const char*>(data), size), tips);
    if (problems.size() > 11) std::abort();
    for (int g = 0; g < CSchedule::kGroups; ++g)
        for (int n = 0; n < CSchedule::kLevels; ++n) {
            const std::string& tip = tips[size_t(g * CSchedule::kLevels + n)];
            if (tip.size() > 255) std::abort();
            if (!tip.empty() && CSchedule::Record(g, n).icon.empty()) std::abort();
        }
    return 0;
}
