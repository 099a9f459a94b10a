// Replay file images: the stream table, block bounds and the packed run arrays.
#include <cstddef>
#include <cstdint>

#include "core/input/replay.h"

// Restores the streams, plays each for 64 idle steps and rebuilds a file, trapping on too many
// runs or an oversized image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The result is dropped; the restore runs whatever the check says.
    CheckReplayImage(data, size);
    CReplay streams[kReplayStreams];
    if (!RestoreReplayStreams(data, size, streams)) return 0;
    for (CReplay& s : streams) {
        if (s.RunCount() < 0 || static_cast<size_t>(s.RunCount()) * 8 > CReplay::kRecordCapacity)
            __builtin_trap();
        s.StartPlayback();
        for (int i = 0; i < 64; ++i) s.Process(0);
    }
    CReplayFile file;
    file.Build(streams, "fuzz", 3);
    if (file.ImageSize() > kReplayImageSize) __builtin_trap();
    return 0;
}
