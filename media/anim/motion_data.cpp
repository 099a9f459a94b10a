/*
 * Reads the little-endian "SSAD" part-animation format into CMotionData: a 32-byte header of
 * counts and rates, then chunks of tag and size. A PART chunk opens the next part record and the
 * chunks after it fill that record, key tracks through ParseTrack and other tags through
 * ParseChunk. A damaged chunk ends the walk but keeps what was read, while bad header values,
 * sizes not divisible by 4 and chunks before any part refuse the file. Afterwards keys are sorted
 * by frame, inheritance headers are copied from ancestors, and record 0 must be the root.
 */
#include "media/anim/motion_data.h"

#include <algorithm>
#include <cstring>

#include "core/file/cfile.h"

namespace {

// A version word at offset 4 below this refuses the file with kMotionTooOld instead of
// kMotionRefused.
constexpr uint32_t kMinVersion = 204800;
constexpr size_t kHeaderSize = 32;
constexpr uint32_t kKeyCountCap = 9999;

// Packs four characters little-endian, so a tag equals U32 of the same four bytes in the file:
// Tag("PART") matches the bytes P, A, R, T.
constexpr uint32_t Tag(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}

// Bounded view of one chunk's content.
struct Span {
    const uint8_t* p;
    size_t n;
    // Checking off <= n first and then len <= n - off never forms off + len, so the sum cannot
    // wrap. With n = 10, Has(8, 4) is false.
    bool Has(size_t off, size_t len) const { return off <= n && len <= n - off; }
};

int32_t ClampI(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<int32_t>(std::min(std::max(v, lo), hi));
}

// Only the low byte counts, and kinds above 3 become hold: raw 0x105 gives 5, which is stored as
// 0.
uint8_t Interp(uint32_t raw) {
    const uint8_t v = static_cast<uint8_t>(raw & 0xFF);
    return v > 3 ? 0 : v;
}

// Which track a tag names.
enum class TrackKind { kNone, kValue, kFlag, kVertex, kUser };

struct TrackRef {
    TrackKind kind = TrackKind::kNone;
    int value = 0;                               // value-track index
    MotionTrack<MotionFlagKey>* flag = nullptr;  // flag track
};

// Value tags are listed in MotionValueTrack order, so the match index is the value track. Flag
// results point into the given part, and kNone sends the chunk on to ParseChunk.
TrackRef FindTrack(uint32_t tag, MotionPart& part) {
    static const uint32_t kValueTags[kValueTrackCount] = {
        Tag("PRIO"), Tag("POSX"), Tag("POSY"), Tag("ANGL"), Tag("SCAX"), Tag("SCAY"), Tag("TRAN"),
        Tag("IMGX"), Tag("IMGY"), Tag("IMGW"), Tag("IMGH"), Tag("ORFX"), Tag("ORFY")};
    for (int i = 0; i < kValueTrackCount; ++i) {
        if (kValueTags[i] == tag) return {TrackKind::kValue, i, nullptr};
    }
    if (tag == Tag("HIDE")) return {TrackKind::kFlag, 0, &part.hide};
    if (tag == Tag("FLPH")) return {TrackKind::kFlag, 0, &part.flipH};
    if (tag == Tag("FLPV")) return {TrackKind::kFlag, 0, &part.flipV};
    if (tag == Tag("VERT")) return {TrackKind::kVertex, 0, nullptr};
    if (tag == Tag("UDAT")) return {TrackKind::kUser, 0, nullptr};
    return {};
}

// The key count at the start of a track's counted content and the room it needs; false when the
// keys do not fit in the chunk.
bool KeyCount(const Span& c, size_t keySize, uint32_t& count) {
    // A count of zero or below reads no keys, and a count above kKeyCountCap reads only the first
    // 9999. The keys must fit after the count, so 3 value keys need 4 + 3 x 28 = 88 bytes.
    if (!c.Has(0, 4)) return false;
    const int32_t k = I32(c.p);
    count = k <= 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(k), kKeyCountCap);
    return c.n >= 4 + static_cast<size_t>(count) * keySize;
}

bool ParseValueKeys(const Span& c, std::vector<MotionValueKey>& keys) {
    uint32_t count = 0;
    if (!KeyCount(c, 28, count)) return false;
    keys.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* k = c.p + 4 + static_cast<size_t>(i) * 28;
        MotionValueKey& key = keys[i];
        // Value keys are 28 bytes: frame, value, interpolation and four parameters. The frame's
        // low 16 bits are sign-extended, so 0xFFFF gives -1.
        key.frame = static_cast<int16_t>(U32(k) & 0xFFFF);
        key.value = I32(k + 4);
        key.interp = Interp(U32(k + 8));
        for (int j = 0; j < 4; ++j) key.params[j] = I32(k + 12 + 4 * j);
    }
    return true;
}

bool ParseFlagKeys(const Span& c, std::vector<MotionFlagKey>& keys) {
    uint32_t count = 0;
    if (!KeyCount(c, 8, count)) return false;
    keys.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* k = c.p + 4 + static_cast<size_t>(i) * 8;
        // Flag frames are zero-extended instead (0xFFFF gives 65535), and any non-zero low byte of
        // the flag word is stored as 1.
        keys[i].frame = static_cast<int32_t>(U32(k) & 0xFFFF);
        keys[i].flag = (U32(k + 4) & 0xFF) != 0 ? 1 : 0;
    }
    return true;
}

bool ParseVertexKeys(const Span& c, std::vector<MotionVertexKey>& keys) {
    uint32_t count = 0;
    if (!KeyCount(c, 56, count)) return false;
    keys.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Vertex keys are 56 bytes: frame, eight corner offsets, interpolation at byte 36 and four
        // parameters from byte 40.
        const uint8_t* k = c.p + 4 + static_cast<size_t>(i) * 56;
        MotionVertexKey& key = keys[i];
        key.frame = static_cast<int32_t>(U32(k) & 0xFFFF);
        for (int j = 0; j < 8; ++j) key.offsets[j] = I32(k + 4 + 4 * j);
        key.interp = Interp(U32(k + 36));
        for (int j = 0; j < 4; ++j) key.params[j] = I32(k + 40 + 4 * j);
    }
    return true;
}

// Sub-chunks with 8-byte headers up to the end of the span; false when one is larger than what
// remains. `fn` gets the tag and the sub-chunk's content and may fail too.
template <class Fn>
bool WalkSubChunks(const Span& c, Fn&& fn) {
    size_t off = 0;
    // The walk must end exactly at the span's end. A short trailing header, an oversized sub-chunk
    // or a failing fn fails the whole walk.
    while (off < c.n) {
        if (!c.Has(off, 8)) return false;
        const uint32_t tag = U32(c.p + off);
        const uint32_t size = U32(c.p + off + 4);
        if (!c.Has(off + 8, size)) return false;
        if (!fn(tag, Span{c.p + off + 8, size})) return false;
        off += 8 + static_cast<size_t>(size);
    }
    return true;
}

bool ParseUserKeys(const Span& c, std::vector<MotionUserKey>& keys) {
    keys.clear();
    return WalkSubChunks(c, [&](uint32_t tag, const Span& sub) {
        // Sub-chunks with other tags are skipped, and so are UKEY blocks once kKeyCountCap keys
        // are kept.
        if (tag != Tag("UKEY")) return true;
        if (keys.size() >= kKeyCountCap) return true;
        MotionUserKey key;
        // A key with no KEYT field keeps frame 0, not the -1 that the struct default gives.
        key.frame = 0;
        const bool ok = WalkSubChunks(sub, [&](uint32_t t, const Span& field) {
            if (t == Tag("KEYT") || t == Tag("KEYN")) {
                // A KEYT or KEYN field under 4 bytes fails this key and, through the outer walk,
                // the whole track. Fields with other tags are ignored.
                if (!field.Has(0, 4)) return false;
                const uint32_t v = U32(field.p);
                if (t == Tag("KEYT")) {
                    key.frame = static_cast<int16_t>(v & 0xFFFF);
                } else {
                    key.number = static_cast<uint8_t>(v & 0xFF);
                }
            }
            return true;
        });
        if (ok) keys.push_back(key);
        return ok;
    });
}

// Parses one chunk's content into the part. False ends the parse at this chunk.
bool ParseChunk(uint32_t tag, const Span& c, MotionPart& part) {
    if (tag == Tag("NAME")) return c.Has(0, 32);
    if (tag == Tag("MYID") || tag == Tag("PAID") || tag == Tag("PCID") || tag == Tag("SUCD") ||
        tag == Tag("TBDT") || tag == Tag("ORGX") || tag == Tag("ORGY")) {
        if (!c.Has(0, 4)) return false;
        const uint32_t v = U32(c.p);
        if (tag == Tag("MYID")) part.id = static_cast<int32_t>(v);
        if (tag == Tag("PAID")) part.parentId = static_cast<int32_t>(v);
        if (tag == Tag("PCID")) part.picture = static_cast<int32_t>(v);
        if (tag == Tag("SUCD")) part.inheritMode = static_cast<uint8_t>(v & 0xFF);
        if (tag == Tag("TBDT")) part.blendType = static_cast<uint8_t>(v & 0xFF);
        if (tag == Tag("ORGX") || tag == Tag("ORGY")) {
            // The low 16 bits are read as signed and then clamped: 0xC350 is -15536 as int16_t and
            // is stored as -9999.
            const int16_t o = static_cast<int16_t>(ClampI(static_cast<int16_t>(v & 0xFFFF), -9999, 9999));
            (tag == Tag("ORGX") ? part.originX : part.originY) = o;
        }
        return true;
    }
    if (tag == Tag("CHID")) {
        if (!c.Has(0, 4)) return false;
        // The count is capped at 9999 and then refused above 999, so at most 999 identifiers are
        // read. A root record's list is checked but not stored.
        const uint32_t count = std::min<uint32_t>(U32(c.p), kKeyCountCap);
        if (count > 999 || !c.Has(4, static_cast<size_t>(count) * 4)) return false;
        if (part.type != kPartRoot) {
            part.children.resize(count);
            for (uint32_t i = 0; i < count; ++i) part.children[i] = I32(c.p + 4 + 4 * static_cast<size_t>(i));
        }
        return true;
    }
    if (tag == Tag("AREA")) {
        if (!c.Has(0, 16)) return false;
        // Right and bottom are raised to at least left and top: left 50 and right 20 give right
        // 50, an empty width.
        for (int i = 0; i < 4; ++i) part.area[i] = ClampI(I32(c.p + 4 * i), 0, 9999);
        part.area[2] = std::max(part.area[2], part.area[0]);
        part.area[3] = std::max(part.area[3], part.area[1]);
        return true;
    }
    return true;  // unknown tags are skipped
}

// head holds inherit (the low byte of the first word) and rate (the low 16 bits of the second).
// Keys go into a fresh track that replaces the part's track only on success. A later chunk for the
// same track therefore overrides an earlier one, and a failing chunk leaves the earlier one in
// place.
bool ParseTrack(const TrackRef& track, const Span& head, const Span& c, MotionPart& part) {
    MotionTrackHeader header;
    header.inherit = static_cast<uint8_t>(U32(head.p) & 0xFF);
    header.rate = static_cast<uint16_t>(U32(head.p + 4) & 0xFFFF);
    switch (track.kind) {
        case TrackKind::kValue: {
            MotionTrack<MotionValueKey> t{header, {}};
            if (!ParseValueKeys(c, t.keys)) return false;
            part.values[track.value] = std::move(t);
            return true;
        }
        case TrackKind::kFlag: {
            MotionTrack<MotionFlagKey> t{header, {}};
            if (!ParseFlagKeys(c, t.keys)) return false;
            *track.flag = std::move(t);
            return true;
        }
        case TrackKind::kVertex: {
            MotionTrack<MotionVertexKey> t{header, {}};
            if (!ParseVertexKeys(c, t.keys)) return false;
            part.vertex = std::move(t);
            return true;
        }
        case TrackKind::kUser: {
            MotionTrack<MotionUserKey> t{header, {}};
            if (!ParseUserKeys(c, t.keys)) return false;
            part.user = std::move(t);
            return true;
        }
        case TrackKind::kNone:
            break;
    }
    return true;
}

void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}

// The ten track headers that a part may take from an ancestor.
void CopyInheritHeaders(const MotionPart& from, MotionPart& to) {
    // Seven value tracks, priority through opacity, plus three flag tracks. The keys are not
    // copied.
    for (int i = kTrackPrio; i <= kTrackAlpha; ++i) to.values[i].header = from.values[i].header;
    to.hide.header = from.hide.header;
    to.flipH.header = from.flipH.header;
    to.flipV.header = from.flipV.header;
}

}  // namespace

void InheritFlagsFromAncestor(CMotionData& data) {
    const size_t n = data.parts.size();
    // Record 0 is skipped. The walk starts at the part itself, so a mode-1 part stops at once and
    // is never written. Since only mode-1 headers are copied, the order of the starts does not
    // change the result. Example: part 3 with parentId 0 moves to record 1 and takes its headers
    // if that record has mode 1.
    for (size_t start = 1; start < n; ++start) {
        size_t at = start;
        // A walk longer than the part count has met a cycle.
        for (size_t steps = 0; steps <= n; ++steps) {
            const MotionPart& p = data.parts[at];
            if (p.inheritMode == 1) {
                if (at != start) CopyInheritHeaders(p, data.parts[start]);
                break;
            }
            if (p.parentId == -1) break;
            const int64_t next = static_cast<int64_t>(p.parentId) + 1;
            if (next < 0 || next >= static_cast<int64_t>(n)) break;
            at = static_cast<size_t>(next);
        }
    }
}

std::unique_ptr<CMotionData> ParseMotionData(const uint8_t* bytes, size_t size, int& code,
                                             std::string* error) {
    // Every failure reports kMotionRefused, except an old version, which sets kMotionTooOld.
    code = kMotionRefused;
    if (!bytes || size < kHeaderSize) {
        SetError(error, "shorter than its header");
        return nullptr;
    }
    if (std::memcmp(bytes, "SSAD", 4) != 0) {
        SetError(error, "not a part-animation file");
        return nullptr;
    }
    if (U32(bytes + 4) < kMinVersion) {
        code = kMotionTooOld;
        SetError(error, "version too old");
        return nullptr;
    }
    const uint32_t frames = U32(bytes + 12), type = U32(bytes + 16), parts = U32(bytes + 20);
    const uint32_t fps = U32(bytes + 24), divisor = U32(bytes + 28);
    if (frames >= 9999 || type > 1 || parts < 1 || parts > 999 || fps < 1 || fps > 1000 || divisor < 1 ||
        divisor > 65536) {
        SetError(error, "header value out of range");
        return nullptr;
    }
    auto data = std::make_unique<CMotionData>();
    data->frameCount = static_cast<int32_t>(frames);
    data->partCount = static_cast<int32_t>(parts);
    data->fps = static_cast<int32_t>(fps);
    data->divisor = static_cast<int32_t>(divisor);
    // Records exist for the header's part count from the start. Any record that no PART chunk
    // opens keeps its defaults: picture type and parent 0.
    data->parts.resize(parts);

    const Span file{bytes, size};
    size_t off = kHeaderSize;
    size_t opened = 0;  // part records opened so far
    if (!file.Has(off, 8)) {
        SetError(error, "no chunk follows the header");
        return nullptr;
    }
    while (file.Has(off, 8)) {
        const uint32_t tag = U32(bytes + off);
        const uint32_t csize = U32(bytes + off + 4);
        // A truncated chunk keeps what was read, but a size not divisible by 4 refuses the whole
        // file.
        if (csize % 4 != 0) {
            SetError(error, "chunk size not a multiple of 4");
            return nullptr;
        }
        off += 8;
        if (tag == Tag("PART")) {
            if (opened == parts) break;  // the rest of the file is ignored
            // The record counts as opened before its content is checked, so a short PART chunk
            // ends parsing with that record at its defaults. The type is the low byte of the first
            // word.
            MotionPart& part = data->parts[opened++];
            if (!file.Has(off, csize) || csize < 4) break;
            part.type = static_cast<uint8_t>(U32(bytes + off) & 0xFF);
            off += csize;
            continue;
        }
        if (opened == 0) {
            SetError(error, "chunk before the first part");
            return nullptr;
        }
        MotionPart& part = data->parts[opened - 1];
        const TrackRef track = FindTrack(tag, part);
        if (track.kind != TrackKind::kNone) {
            // Track chunks start with inherit flag and rate, which the size does not count.
            if (!file.Has(off, 8) || !file.Has(off + 8, csize)) break;
            if (!ParseTrack(track, Span{bytes + off, 8}, Span{bytes + off + 8, csize}, part)) break;
            off += 8 + static_cast<size_t>(csize);
            continue;
        }
        if (!file.Has(off, csize)) break;
        // A failing chunk ends the walk too. What was read is still returned if record 0 turns out
        // to be the root.
        if (!ParseChunk(tag, Span{bytes + off, csize}, part)) break;
        off += csize;
    }

    // Keys are meant to come in ascending frame order; evaluation searches them, so make it so.
    const auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
    for (MotionPart& part : data->parts) {
        // stable_sort keeps file order among keys on the same frame, so UserEntry's lower_bound
        // finds the earliest such key in the file.
        for (auto& t : part.values) std::stable_sort(t.keys.begin(), t.keys.end(), byFrame);
        std::stable_sort(part.hide.keys.begin(), part.hide.keys.end(), byFrame);
        std::stable_sort(part.flipH.keys.begin(), part.flipH.keys.end(), byFrame);
        std::stable_sort(part.flipV.keys.begin(), part.flipV.keys.end(), byFrame);
        std::stable_sort(part.user.keys.begin(), part.user.keys.end(), byFrame);
        std::stable_sort(part.vertex.keys.begin(), part.vertex.keys.end(), byFrame);
    }
    InheritFlagsFromAncestor(*data);
    if (data->parts[0].type != kPartRoot) {
        SetError(error, "the first part is not the root");
        return nullptr;
    }
    code = kMotionAccepted;
    return data;
}

std::unique_ptr<CMotionData> LoadMotionData(const char* path, int& code, std::string* error) {
    code = kMotionRefused;
    CFile file;
    // A non-zero return from Load counts as failure, as does a null path. In both cases code stays
    // kMotionRefused.
    if (!path || file.Load(path, true)) {
        SetError(error, "cannot be read");
        return nullptr;
    }
    return ParseMotionData(file.data, static_cast<size_t>(file.size), code, error);
}
