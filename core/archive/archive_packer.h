// Builds data archives in memory: the packing tool's engine, also used by tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive/archive_key.h"
#include "platform/types.h"

// One file or folder to pack. Names are single path components, already in the archive's code
// page (CP932 bytes for 932, UTF-8 for 65001).
struct ArchivePackNode {
    std::string name;
    bool directory = false;
    std::vector<uint8_t> data;
    std::vector<ArchivePackNode> children;
    uint64_t created = 0, accessed = 0, written = 0;  // Windows file times
};

enum class ArchiveCompress { Never, IfSmaller, Always };

struct ArchivePackOptions {
    uint16_t version = 6;
    ArchiveCompress compress = ArchiveCompress::IfSmaller;
    uint32_t codePage = 932;                                 // written to versions 4 to 6
    uint32_t flags = 0;                                      // version 6 flag word
    std::string keyString = archive_key::kDefaultKeyString;  // empty: the no-key fill
    bool fallbackKey = false;                                // scramble with the fallback key instead
};

// The archive file's bytes. Fails on a version above 6, an empty or separator-holding name,
// or sizes that the chosen version cannot hold. The root node's name is not used.
plat::Result<std::vector<uint8_t>> PackArchive(const ArchivePackNode& root,
                                               const ArchivePackOptions& options);
