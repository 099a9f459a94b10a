#include "platform/audio/audio.h"
#include "platform/files/files.h"

namespace plat {

int SoundLoad(const SjisString& path, int mode, int copies) {
    // Sounds up to 256 MiB; longer music is expected to be Ogg Vorbis.
    auto bytes = ReadWholeFile(path, size_t(256) << 20);
    if (!bytes.ok()) return -1;
    return SoundLoadMemory(std::move(bytes.value), mode);
}

}  // namespace plat
