// Replay images as the ranking board downloads them: the header's entries (block bounds and the
// start values a stage begins from) and the packed run arrays. Whatever the bytes, every stream
// that loads holds start values a run reaches, and an image the check accepts restores each of its
// entries whole.
#include <cstddef>
#include <cstdint>

#include "core/input/replay.h"

namespace {

bool Held(const CReplay& s) {
    return ReplayStartValues{s.startLives, s.startBombs, s.startOptionLevel, s.startScore}.Held();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool accepted = CheckReplayImage(data, size);
    CReplay streams[kReplayStreams];
    if (!RestoreReplayStreams(data, size, streams)) {
        if (accepted) __builtin_trap();  // the check passed an image the restore refuses
        return 0;
    }
    for (CReplay& s : streams) {
        // A stream cleared as no stream keeps the values it had (0 here); one loaded holds its own.
        if (!Held(s)) __builtin_trap();
        s.StartPlayback();
        for (int i = 0; i < 16; ++i) s.Process(0);
    }
    if (accepted) {
        // Every entry with a block was checked to decode: each such stream has its runs.
        for (int i = 0; i < kReplayStreams; ++i) {
            const uint8_t* e = data + 72 + 32 * size_t(i);
            const uint32_t offset =
                uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
            if (offset != 0 && !streams[i].IsLoaded()) __builtin_trap();
        }
    }
    return 0;
}
