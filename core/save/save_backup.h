// The ".bak" copy kept beside each save file (the system save and the slots): the last file
// that loaded soundly, used when the file itself cannot be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/codec/container.h"

// The bytes a save (a slot, the system save) carries after its container (little-endian): "VSUM",
// the stamp of the scenario a slot points into (its joined size and hash; both 0 when none was
// read, and always 0 in the system save), and a CRC-32 of every byte of the file before the CRC.
// The container's first spare header field (bytes 4..7, 0 in the first format) holds the
// trailer's size, kSlotTrailerSize, in every file written with a trailer: a file so marked whose
// trailer is missing (cut off) is damaged. Formats read:
// - the first: the container alone, its spare field 0 (no checksum; read as before);
// - the second: a trailer after a container whose spare field is 0 (slots only);
// - the third (written now): the marked container and its trailer.
// Anything else after a container, or another value in the spare field, makes the file damaged.
constexpr size_t kSlotTrailerSize = 16;
struct ScenarioStamp {
    uint32_t size = 0;
    uint32_t hash = 0;
};
struct SlotTrailer {
    bool present = false;
    ScenarioStamp scenario;
};
// A record as the bytes of a save file of the current format: its container, marked, and the
// trailer with the stamp.
std::vector<uint8_t> BuildCheckedSave(const uint8_t* record, size_t size, const ScenarioStamp& scenario);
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
// With a `trailer`, the files are checked saves (slots, the system save): read whole, their
// trailer checked as above and returned (from the file that was used); for a head only, the
// file's mark and length are checked.
SaveRead LoadSaveWithBackup(const std::string& path, size_t size, size_t head = kWholeRecord,
                            SlotTrailer* trailer = nullptr);

// Before a save replaces the file: the file becomes the ".bak" copy when it loads soundly. A file
// that does not load never replaces the copy.
void KeepSoundFileAsBackup(const std::string& path, size_t size);

// One "[save] what: path" line on stderr, the path as a person can paste it.
void SaveLog(const char* what, const std::string& path);
