#include "core/codec/container.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"

int WriteContainerFile(const plat::SjisString& path, const uint8_t* record, size_t size) {
    const std::vector<uint8_t> bytes = BuildContainer(record, size);
    return plat::WriteWholeFile(path, bytes.data(), bytes.size());
}

ContainerRead LoadContainerFile(const plat::SjisString& path, size_t expectedSize) {
    if (plat::FileSize(path) < 0) {
        ContainerRead r;
        r.status = ContainerStatus::Missing;
        r.error = "no file";
        return r;
    }
    auto file = plat::ReadWholeFile(path, kContainerHeaderSize + kContainerMaxRecord);
    if (!file.ok()) {
        ContainerRead r;
        r.error = file.error;
        return r;
    }
    return ParseContainer(file.value.data(), file.value.size(), expectedSize);
}
