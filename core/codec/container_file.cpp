/*
 * Connects the container codec to files. Writing builds the container and hands it to the
 * whole-file writer. Loading reads either the whole file or only its start, then parses it.
 */
#include "core/codec/container.h"

#include <algorithm>
#include "platform/files/files.h"
#include "platform/sys/sys.h"

int WriteContainerFile(const plat::SjisString& path, const uint8_t* record, size_t size) {
    const std::vector<uint8_t> bytes = BuildContainer(record, size);
    return plat::WriteWholeFile(path, bytes.data(), bytes.size());
}

ContainerRead LoadContainerFile(const plat::SjisString& path, size_t expectedSize, size_t head) {
    const int64_t size = plat::FileSize(path);
    // A negative size means there is no file, which is reported as Missing rather than Damaged.
    if (size < 0) {
        ContainerRead r;
        r.status = ContainerStatus::Missing;
        r.error = "no file";
        return r;
    }
    if (head != kWholeRecord) {
        // The file's start only: the header and at most the stream the head can take.
        std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(uint64_t(size), ContainerHeadBytes(head))));
        const plat::FileHandle h = plat::FileOpen(path);
        const size_t got = h && !bytes.empty() ? plat::FileRead(bytes.data(), bytes.size(), h) : 0;
        if (h) plat::FileClose(h);
        // got is passed instead of the buffer length, so a short read shows up as truncated data.
        // The true file size still bounds the stored size.
        return ParseContainerHead(bytes.data(), got, size_t(size), expectedSize, head);
    }
    auto file = plat::ReadWholeFile(path, kContainerHeaderSize + kContainerMaxRecord);
    // A read failure keeps the default Damaged status and carries the reader's message.
    if (!file.ok()) {
        ContainerRead r;
        r.error = file.error;
        return r;
    }
    return ParseContainer(file.value.data(), file.value.size(), expectedSize);
}
