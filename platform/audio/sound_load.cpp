#include "platform/audio/audio.h"
#include "platform/audio/audio_state.h"
#include "platform/files/files.h"

namespace plat {

int SoundLoad(const SjisString& path, int mode, int copies) {
    // Sounds up to 256 MiB; longer music is expected to be Ogg Vorbis.
    auto bytes = ReadWholeFile(path, size_t(256) << 20);
    if (!bytes.ok()) {
        // A missing file is no less a failure than a bad one: the reason is not the last one's.
        audio::SetLoadError(bytes.error.c_str());
        return -1;
    }
    return SoundLoadMemory(std::move(bytes.value), mode);
}

}  // namespace plat
