// The ".bak" copy kept beside each save file (the system save and the slots): the last file
// that loaded soundly, used when the file itself cannot be.
#pragma once

#include <cstddef>
#include <string>

#include "core/codec/container.h"

struct SaveRead {
    ContainerRead read;                                     // the record used (Ok), or why nothing could be
    ContainerStatus mainStatus = ContainerStatus::Missing;  // what the file itself gave
    bool fromBackup = false;                                // the record came from the ".bak" copy
};

// Reads a save file of records of `size` bytes. When the file is missing, damaged or holds a
// size no version of the record has (any other size), the ".bak" copy is read instead, if it is
// sound. Each step is logged. With a `head`, only the records' first `head` bytes are read (the
// files' headers checked, the rest neither read nor unpacked).
SaveRead LoadSaveWithBackup(const std::string& path, size_t size, size_t head = kWholeRecord);

// Before a save replaces the file: the file becomes the ".bak" copy when it loads soundly. A file
// that does not load never replaces the copy.
void KeepSoundFileAsBackup(const std::string& path, size_t size);

// One "[save] what: path" line on stderr, the path as a person can paste it.
void SaveLog(const char* what, const std::string& path);
