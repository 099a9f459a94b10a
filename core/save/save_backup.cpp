/*
 * Reads and writes save files that may carry a 16-byte trailer after their container, and falls
 * back to the ".bak" copy when a file will not load. LoadSaveWithBackup tries the file and then
 * its copy through one loader. That loader either checks the trailer with TrailerSound before
 * ParseContainer sees the container's bytes, or, when only a head is read, compares the file's
 * mark and length. BuildCheckedSave and AppendSlotTrailer produce what those checks accept.
 * KeepSoundFileAsBackup runs the same checks on the current file before copying it over the
 * backup, so a file that fails them never replaces the copy.
 */
#include "core/save/save_backup.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/base/messages.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"

void SaveLog(const char* what, const std::string& path) {
    std::fprintf(stderr, "[save] %s: %s\n", what, ShownPathUtf8(path).c_str());
}

namespace {

constexpr uint8_t kTrailerMagic[4] = {'V', 'S', 'U', 'M'};
constexpr const char* kTrailerCut = "the checksum at the end is missing (the file was cut short)";

// The value is built byte by byte, so it does not depend on the host's byte order or on the
// alignment of p.
uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// Where the container of `bytes` ends by its stored-size field (past the end when it lies).
size_t ContainerEnd(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kContainerHeaderSize) return bytes.size();
    // Header bytes 20..23 hold the stored size, so a stored size of 100 puts the end at
    // kContainerHeaderSize + 100. A size claiming more than the file holds gives an end at or past
    // bytes.size(), which TrailerSound reads as no trailer.
    return kContainerHeaderSize + size_t(ReadLe32(&bytes[20]));
}

// The container's spare field that says a trailer follows (0 in the first two formats).
uint32_t TrailerMark(const std::vector<uint8_t>& bytes) {
    // Files shorter than 8 bytes count as unmarked, so they reach ParseContainer without a trailer
    // error.
    return bytes.size() < 8 ? 0 : ReadLe32(&bytes[4]);
}

// Whatever follows the container must be a sound trailer, and a container marked for one must
// have it. Fills `trailer` when there is one.
bool TrailerSound(const std::vector<uint8_t>& bytes, SlotTrailer* trailer, std::string& error) {
    const uint32_t mark = TrailerMark(bytes);
    if (mark != 0 && mark != kSlotTrailerSize) {
        error = "unknown mark in the container header";
        return false;
    }
    const size_t end = ContainerEnd(bytes);
    // When the container reaches the file's end or beyond, no bytes are left for a trailer.
    // Unmarked files go on to ParseContainer, which judges the size; marked ones were cut short.
    if (end >= bytes.size()) {
        if (mark == 0) return true;  // no trailer: the first format (or a short file)
        error = kTrailerCut;
        return false;
    }
    // Exactly kSlotTrailerSize bytes must follow and begin with the magic, so a 10-byte or a
    // 20-byte tail fails alike.
    if (bytes.size() != end + kSlotTrailerSize ||
        !std::equal(kTrailerMagic, kTrailerMagic + 4, &bytes[end])) {
        error = "unknown bytes after the record";
        return false;
    }
    // The CRC covers every byte before its own four, header and stamp included, just as
    // AppendSlotTrailer computes it after appending the stamp.
    if (Crc32(bytes.data(), bytes.size() - 4) != ReadLe32(&bytes[bytes.size() - 4])) {
        error = "checksum does not match";
        return false;
    }
    if (trailer) {
        trailer->present = true;
        trailer->scenario.size = ReadLe32(&bytes[end + 4]);
        trailer->scenario.hash = ReadLe32(&bytes[end + 8]);
    }
    return true;
}

// The first 8 bytes of a file (magic and spare field); fewer when it is shorter.
std::vector<uint8_t> FileStart(const std::string& path) {
    std::vector<uint8_t> start(8, 0);
    const plat::FileHandle h = plat::FileOpen(path);
    if (!h) return {};
    start.resize(plat::FileRead(start.data(), start.size(), h));
    plat::FileClose(h);
    return start;
}

// A slot file read whole: its container, and its trailer when it has one.
ContainerRead LoadSlotFile(const std::string& path, size_t size, SlotTrailer* trailer) {
    ContainerRead r;
    if (plat::FileSize(path) < 0) {
        r.status = ContainerStatus::Missing;
        r.error = "no file";
        return r;
    }
    // The read is capped at the largest file a save can be: header, biggest record and trailer.
    auto file = plat::ReadWholeFile(path, kContainerHeaderSize + kContainerMaxRecord + kSlotTrailerSize);
    if (!file.ok()) {
        r.error = "unreadable";
        return r;
    }
    const std::vector<uint8_t>& bytes = file.value;
    SlotTrailer found;
    if (!TrailerSound(bytes, &found, r.error)) return r;
    // With a trailer, ParseContainer is given only the container's bytes, so the trailer does not
    // count as extra data.
    r = ParseContainer(bytes.data(), found.present ? ContainerEnd(bytes) : bytes.size(), size);
    // The caller's trailer is written only on success, so a failed main file leaves it unchanged
    // for the backup attempt.
    if (r.ok() && trailer) *trailer = found;
    return r;
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Each table entry is n shifted right eight times, XORed with the polynomial whenever
            // a 1 bit drops off. The function-local static builds the table once, on the first
            // call.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starting at all ones and inverting at the end gives Crc32 of zero bytes as 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> BuildCheckedSave(const uint8_t* record, size_t size, const ScenarioStamp& scenario) {
    std::vector<uint8_t> bytes = BuildContainer(record, size);
    // The mark goes into header bytes 4..7 before the trailer is appended, because the CRC is
    // computed over these bytes too.
    for (int k = 0; k < 4; ++k) bytes[4 + size_t(k)] = uint8_t(kSlotTrailerSize >> (8 * k));
    AppendSlotTrailer(bytes, scenario);
    return bytes;
}

void AppendSlotTrailer(std::vector<uint8_t>& bytes, const ScenarioStamp& scenario) {
    bytes.insert(bytes.end(), kTrailerMagic, kTrailerMagic + 4);
    AppendLe32(bytes, scenario.size);
    AppendLe32(bytes, scenario.hash);
    AppendLe32(bytes, Crc32(bytes.data(), bytes.size()));
}

SaveRead LoadSaveWithBackup(const std::string& path, size_t size, size_t head, SlotTrailer* trailer) {
    auto load = [&](const std::string& file) {
        // Whole-record reads of checked saves use LoadSlotFile. Head-only reads use
        // LoadContainerFile, and the file's length is then checked below.
        if (trailer && head == kWholeRecord) return LoadSlotFile(file, size, trailer);
        ContainerRead r = LoadContainerFile(file, size, head);
        // A checked save's head alone: the file must end where its container ends, or a trailer
        // after it (always, when its header is marked for one).
        if (trailer && r.ok()) {
            const int64_t length = plat::FileSize(file);
            const int64_t end = int64_t(kContainerHeaderSize) + int64_t(r.header.storedSize);
            const uint32_t mark = TrailerMark(FileStart(file));
            const bool withTrailer = length == end + int64_t(kSlotTrailerSize);
            // With an end of 1000, an unmarked file passes at 1000 or 1016 bytes, and a marked
            // file passes only at 1016.
            if (mark == 0 ? !(length == end || withTrailer) : !(mark == kSlotTrailerSize && withTrailer)) {
                r.status = ContainerStatus::Damaged;
                r.error = mark == kSlotTrailerSize && length == end
                              ? kTrailerCut
                              : "the file does not end where its record does";
                // Clearing the record keeps a caller from using the head of a file that has just
                // been judged damaged.
                r.record.clear();
            }
        }
        return r;
    };
    SaveRead out;
    out.read = load(path);
    out.mainStatus = out.read.status;
    if (out.read.ok()) return out;
    const std::string backup = path + ".bak";
    // A missing main file is not logged; only a damaged one is.
    if (out.mainStatus != ContainerStatus::Missing)
        SaveLog(("damaged (" + out.read.error + ")").c_str(), path);
    ContainerRead bak = load(backup);
    if (bak.ok()) {
        SaveLog("loaded from the backup", backup);
        out.read = std::move(bak);
        out.fromBackup = true;
    } else if (bak.status != ContainerStatus::Missing) {
        SaveLog(("backup damaged too (" + bak.error + ")").c_str(), backup);
    }
    // When the backup fails as well, out.read keeps the main file's result and error.
    return out;
}

void KeepSoundFileAsBackup(const std::string& path, size_t size) {
    auto current = plat::ReadWholeFile(path, kContainerHeaderSize + kContainerMaxRecord + kSlotTrailerSize);
    if (!current.ok()) return;
    std::string error;
    SlotTrailer trailer;
    if (!TrailerSound(current.value, &trailer, error)) return;
    // The container's end is found the same way as in LoadSlotFile.
    const size_t end = trailer.present ? ContainerEnd(current.value) : current.value.size();
    if (!ParseContainer(current.value.data(), end, size).ok()) return;
    // The whole file is copied, trailer included, so the ".bak" copy loads by the same rules.
    if (plat::WriteWholeFile(path + ".bak", current.value.data(), current.value.size()) != 0)
        SaveLog("could not write the backup", path + ".bak");
}
