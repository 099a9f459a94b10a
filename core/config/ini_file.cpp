// Reading and writing the settings file on disk.
#include "core/config/ini.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"

// The name is stored first, so Save has a target even when reading fails.
bool CIniFile::Load(const std::string& fileName) {
    fileName_ = fileName;
    plat::FileHandle h = plat::DiskOpen(fileName);
    if (h == 0) return false;
    std::string text;
    char block[2048];
    bool ok = true;
    for (;;) {
        const size_t got = plat::DiskRead(block, sizeof block, h);
        if (got == 0) break;
        // A read count larger than the block, or a total past 4 MiB, fails the load; the text is
        // discarded and the store stays unchanged.
        if (got > sizeof block || text.size() + got > kMaxFileSize) {
            ok = false;
            break;
        }
        text.append(block, got);
    }
    plat::DiskClose(h);
    if (!ok) return false;
    Parse(text);
    return true;
}

bool CIniFile::Save() const {
    const std::string bytes = Serialize();
    // WriteWholeFile reports success with 0.
    return plat::WriteWholeFile(fileName_, bytes.data(), bytes.size()) == 0;
}
