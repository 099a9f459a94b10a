// The ranking server's board text: markers, comma fields with Shift-JIS lead bytes, scores; and
// the replay names taken from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ranking/ranking_client.h"

// Parses the bytes as a ranking board into a fixed array of kMaxEntries entries. It traps on a
// count out of range, on an entry whose fields together hold more bytes than the input, or on a
// replay name in field 16 judged safe but holding "..", a space, a backslash or one of ?#%\r\n.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CRankingEntry> entries(CRankingClient::kMaxEntries);
    const int count = ParseRankingBoard(text, entries.data(), CRankingClient::kMaxEntries);
    if (count < 0 || count > CRankingClient::kMaxEntries) __builtin_trap();
    for (int i = 0; i < count; ++i) {
        size_t bytes = 0;
        for (const std::string& f : entries[static_cast<size_t>(i)].fields) bytes += f.size();
        if (bytes > size) __builtin_trap();
        const std::string& name = entries[static_cast<size_t>(i)].Field(16);
        if (IsSafeReplayName(name) &&
            (name.find("..") != std::string::npos || name.find_first_of("?#% \r\n\\") != std::string::npos))
            __builtin_trap();
        // The result is unused; this only drives the lookup on field 5.
        RankingPlayerType(entries[static_cast<size_t>(i)].Field(5));
    }
    return 0;
}
