/*
 * Packs a tree of ArchivePackNode into the bytes of one archive file, laid out as header, then
 * data area, then header block. PackArchive first walks folders breadth-first, giving each folder
 * a directory record and each child a file entry and name record, so a folder's children take one
 * contiguous run of entries. It then appends each file's stored bytes after the header, filling in
 * sizes and addresses. Next it builds the header block from the name, file and directory tables,
 * and writes the header last. Each region is scrambled with the same key at a different key
 * offset, and the reader must use the same offsets.
 */
#include "core/archive/archive_packer.h"

#include <cstring>

#include "core/archive/archive_format.h"

namespace {

// Rejects empty names, "." and "..", and any name holding '/', '\' or a zero byte. With sjis set,
// a lead byte in 0x81–0x9F or 0xE0–0xFC skips the byte after it. So a two-byte character whose
// trail byte is 0x5C (for example 0x95 0x5C) passes, while a lead byte in the last position is
// checked as a plain byte.
bool ValidName(const std::string& name, bool sjis) {
    if (name.empty() || name == "." || name == "..") return false;
    for (size_t i = 0; i < name.size(); ++i) {
        uint8_t c = uint8_t(name[i]);
        if (sjis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < name.size()) {
            ++i;  // a trail byte may be 0x5C
            continue;
        }
        if (c == '\\' || c == '/' || c == 0) return false;
    }
    return true;
}

}  // namespace

plat::Result<std::vector<uint8_t>> PackArchive(const ArchivePackNode& root, const ArchivePackOptions& o) {
    using R = plat::Result<std::vector<uint8_t>>;
    const uint16_t v = o.version;
    const size_t hsize = ArchiveHeaderSize(v);
    if (hsize == 0) return R::Fail("archive version must be 0 to 6");
    // Names count as CP932 unless the version is 4 or later with code page 65001, and a version 6
    // archive with a nonzero flag word stays CP932 even then. Example: version 6, 65001, flags 0
    // gives UTF-8 names; flags 1 gives CP932.
    const bool sjis = !(v >= 4 && o.codePage == 65001 && !(v == 6 && o.flags != 0));
    const size_t esz = ArchiveFileEntrySize(v);
    const size_t dsz = ArchiveDirRecordSize(v);
    // Upper bound on every size and address: 0xFFFFFFFE for versions up to 5, 2^64 − 2 for later
    // ones.
    const uint64_t limit = v <= 5 ? 0xFFFFFFFEull : ~uint64_t(0) - 1;

    std::vector<uint8_t> names;
    std::vector<ArchiveFileEntry> entries;
    std::vector<const ArchivePackNode*> fileNodes;  // parallel to entries (null for folders)
    std::vector<ArchiveDirRecord> dirs;
    std::vector<const ArchivePackNode*> dirNodes{&root};
    std::vector<uint64_t> dirParent{kArchiveNoParent};

    // dirNodes grows inside this loop as subfolders are queued, so d is also the folder's
    // directory-record number and d * dsz its byte offset. A folder's children get consecutive
    // entries from rec.first.
    for (size_t d = 0; d < dirNodes.size(); ++d) {
        const ArchivePackNode& dir = *dirNodes[d];
        ArchiveDirRecord rec;
        rec.own = d * dsz;
        rec.parent = dirParent[d];
        rec.count = dir.children.size();
        rec.first = entries.size() * esz;
        dirs.push_back(rec);
        for (const ArchivePackNode& child : dir.children) {
            if (!ValidName(child.name, sjis)) return R::Fail("bad name in folder \"" + dir.name + "\"");
            ArchiveFileEntry e;
            e.nameOffset = names.size();
            std::vector<uint8_t> nrec = MakeArchiveNameRecord(child.name, sjis);
            names.insert(names.end(), nrec.begin(), nrec.end());
            e.created = child.created;
            e.accessed = child.accessed;
            e.written = child.written;
            if (child.directory) {
                e.attributes = kArchiveAttrDirectory;
                // A folder entry's data address is the byte offset of the record it will get, the
                // next one queued. Example: with root and one subfolder already queued,
                // dirNodes.size() is 2, so this folder's record sits at 2 * dsz.
                e.dataAddress = dirNodes.size() * dsz;
                e.dataSize = 0;
                dirNodes.push_back(&child);
                dirParent.push_back(d * dsz);
                fileNodes.push_back(nullptr);
            } else {
                e.attributes = 0x20;  // archive bit, as ordinary files carry it
                fileNodes.push_back(&child);
            }
            entries.push_back(e);
        }
    }

    // Data area: every file's stored bytes, in entry order, right after the header.
    std::vector<uint8_t> out(hsize, 0);
    const uint64_t dataStart = hsize;
    // An empty keyString passes nullptr, so MakeArchiveKey uses the no-key fill instead of a key
    // string.
    const ArchiveKey key = o.fallbackKey
                               ? MakeFallbackArchiveKey()
                               : MakeArchiveKey(o.keyString.empty() ? nullptr : o.keyString.c_str());
    ArchiveHeader h;
    h.version = v;
    h.codePage = o.codePage;
    h.flags = v == 6 ? o.flags : 0;
    h.dataStart = dataStart;
    // Folder entries already have their addresses, so only file entries get data placed here. Each
    // address is relative to dataStart, the end of the header.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchivePackNode* node = fileNodes[i];
        if (!node) continue;
        ArchiveFileEntry& e = entries[i];
        e.dataSize = node->data.size();
        e.dataAddress = out.size() - dataStart;
        if (e.dataSize > limit || e.dataAddress > limit) return R::Fail("archive too large for its version");
        std::vector<uint8_t> stored;
        // Compression is tried only when the version supports it, the option allows it and the
        // input is at most 0xFFFFFFF0 bytes. The encoded form is dropped if it exceeds that bound
        // or, under IfSmaller, saves nothing; Always keeps it even when larger.
        bool compress = ArchiveVersionCompresses(v) && o.compress != ArchiveCompress::Never &&
                        node->data.size() <= 0xFFFFFFF0u;
        if (compress) {
            stored = EncodeArchiveData(node->data.data(), node->data.size());
            if (stored.size() > 0xFFFFFFF0u ||
                (o.compress == ArchiveCompress::IfSmaller && stored.size() >= node->data.size()))
                compress = false;
        }
        if (!compress) stored = node->data;
        e.compressedSize = compress ? stored.size() : kArchiveStored;
        const uint64_t at = out.size();
        // The key offset comes from the absolute file position and the unpacked size, the same
        // values the reader's LoadWhole passes when unscrambling an entry.
        ScrambleArchiveBytes(stored.data(), stored.size(), key, ArchiveDataKeyOffset(h, at, e.dataSize));
        out.insert(out.end(), stored.begin(), stored.end());
    }

    // Header block: name table, file table, directory table.
    std::vector<uint8_t> block = std::move(names);
    // The block opens with the name table, so table offsets are relative to the block start and
    // the file-table offset bounds every name record.
    h.fileTableOffset = block.size();
    block.resize(block.size() + entries.size() * esz);
    for (size_t i = 0; i < entries.size(); ++i)
        EncodeArchiveFileEntry(entries[i], v, &block[h.fileTableOffset + i * esz]);
    h.dirTableOffset = block.size();
    block.resize(block.size() + dirs.size() * dsz);
    for (size_t d = 0; d < dirs.size(); ++d)
        EncodeArchiveDirRecord(dirs[d], v, &block[h.dirTableOffset + d * dsz]);
    h.nameTableStart = out.size();
    if (block.size() > 0xFFFFFFFFull || h.nameTableStart > limit)
        return R::Fail("archive too large for its version");
    h.headSize = uint32_t(block.size());
    // Scrambled only after headSize and nameTableStart are set, since ArchiveBlockKeyOffset reads
    // them from the header.
    ScrambleArchiveBytes(block.data(), block.size(), key, ArchiveBlockKeyOffset(h));
    out.insert(out.end(), block.begin(), block.end());

    // The header is written last, once every offset is known, into the zeroed space reserved at
    // the start. It is then scrambled at key offset 0, which the reader's magic probe expects.
    EncodeArchiveHeader(h, out.data());
    ScrambleArchiveBytes(out.data(), hsize, key, 0);
    return R::Ok(std::move(out));
}
