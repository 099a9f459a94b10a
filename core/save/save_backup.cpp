#include "core/save/save_backup.h"

#include <cstdio>

#include "core/base/messages.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"

void SaveLog(const char* what, const std::string& path) {
    std::fprintf(stderr, "[save] %s: %s\n", what, ShownPathUtf8(path).c_str());
}

SaveRead LoadSaveWithBackup(const std::string& path, size_t size, size_t head) {
    SaveRead out;
    out.read = LoadContainerFile(path, size, head);
    out.mainStatus = out.read.status;
    if (out.read.ok()) return out;
    const std::string backup = path + ".bak";
    if (out.mainStatus != ContainerStatus::Missing)
        SaveLog(("damaged (" + out.read.error + ")").c_str(), path);
    ContainerRead bak = LoadContainerFile(backup, size, head);
    if (bak.ok()) {
        SaveLog("loaded from the backup", backup);
        out.read = std::move(bak);
        out.fromBackup = true;
    } else if (bak.status != ContainerStatus::Missing) {
        SaveLog(("backup damaged too (" + bak.error + ")").c_str(), backup);
    }
    return out;
}

void KeepSoundFileAsBackup(const std::string& path, size_t size) {
    auto current = plat::ReadWholeFile(path, kContainerHeaderSize + kContainerMaxRecord);
    if (!current.ok()) return;
    if (!ParseContainer(current.value.data(), current.value.size(), size).ok()) return;
    if (plat::WriteWholeFile(path + ".bak", current.value.data(), current.value.size()) != 0)
        SaveLog("could not write the backup", path + ".bak");
}
