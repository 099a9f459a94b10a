// The ".bak" copy kept beside each save file (the system save and the slots): the last file
// that loaded soundly, used when the file itself cannot be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/codec/container.h"

// The bytes a save slot carries after its container (little-endian): "VSUM", the stamp of the
// scenario the slot points into (its joined size and hash; both 0 when none was read), and a
// CRC-32 of every byte of the file before the CRC. A slot without them is one of the first
// format and is read as before; anything else after a container makes the file damaged.
constexpr size_t kSlotTrailerSize = 16;
struct ScenarioStamp {
    uint32_t size = 0;
    uint32_t hash = 0;
};
struct SlotTrailer {
    bool present = false;
    ScenarioStamp scenario;
};
// Appends the trailer to a slot's container bytes.
void AppendSlotTrailer(std::vector<uint8_t>& bytes, const ScenarioStamp& scenario);
// CRC-32 (the reflected 0xEDB88320 polynomial, as zlib's).
uint32_t Crc32(const uint8_t* bytes, size_t size);

struct SaveRead {
    ContainerRead read;                                     // the record used (Ok), or why nothing could be
    ContainerStatus mainStatus = ContainerStatus::Missing;  // what the file itself gave
    bool fromBackup = false;                                // the record came from the ".bak" copy
};

// Reads a save file of records of `size` bytes. When the file is missing, damaged or holds a
// size no version of the record has (any other size), the ".bak" copy is read instead, if it is
// sound. Each step is logged. With a `head`, only the records' first `head` bytes are read (the
// files' headers checked, the rest neither read nor unpacked).
// With a `trailer`, the files are slots: read whole, their trailer checked as above and
// returned (from the file that was used); for a head only, the file's length is checked.
SaveRead LoadSaveWithBackup(const std::string& path, size_t size, size_t head = kWholeRecord,
                            SlotTrailer* trailer = nullptr);

// Before a save replaces the file: the file becomes the ".bak" copy when it loads soundly. A file
// that does not load never replaces the copy.
void KeepSoundFileAsBackup(const std::string& path, size_t size);

// One "[save] what: path" line on stderr, the path as a person can paste it.
void SaveLog(const char* what, const std::string& path);
