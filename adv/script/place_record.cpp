/*
 * Serializes place anchors into a slot's record bytes and back, and builds and resolves anchors
 * against one scenario text. Write packs anchors little-endian after a six-byte head and seals
 * them with a CRC-32; Read checks every field and the CRC before it replaces the caller's vector.
 * PlaceFinder maps a resume number to a line, finds the label part holding that line, counts the
 * statement lines before it and fingerprints them. Find repeats that count and fingerprint in the
 * current text and turns a match back into a resume number.
 */
#include "adv/script/place_record.h"

#include <algorithm>
#include <cstring>

#include "core/save/save_backup.h"

namespace {

// Record head: these four bytes, then kVersion, then the anchor count; Read refuses any other
// magic or version.
constexpr uint8_t kMagic[4] = {'V', 'P', 'L', 'C'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeadSize = 6;      // magic, version, count
// 1 kind + 1 flags + 2 depth + 4 saved + 4 lines + 8 fingerprint + 1 label length = 21 bytes.
constexpr size_t kAnchorFixed = 21;  // an anchor without its label's bytes
constexpr uint8_t kEndOfPartFlag = 1;
constexpr uint16_t kMaxDepth = 8500;  // a depth is a symbol of its own: no deeper than the table

// Bytes 1..32 other than the line feed count as blanks, so tab, CR and space are trimmed; a zero
// byte is not.
bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 && u != 10;
}

// A line as a statement line: without the blanks around it (a CR before the line feed among
// them); empty for a blank or comment line.
std::string_view Statement(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    // The comment test runs after trimming, so an indented "# x" is still a comment line, while a
    // "#" anywhere but first keeps the line.
    if (!line.empty() && (line[0] == '#' || line.substr(0, 2) == "//")) return {};
    return line;
}

// FNV-1a: each byte is XORed into the hash, which is then multiplied by the 64-bit FNV prime; h
// starts at the FNV offset basis.
struct Fnv64 {
    uint64_t h = 14695981039346656037ull;
    void Add(std::string_view bytes) {
        for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
};

// Lower-case letters fail here, so Read refuses a label holding them.
bool IsLabelChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@';
}

// Little-endian: byte k holds bits 8k..8k+7.
void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

namespace placerecord {

size_t Write(const std::vector<PlaceAnchor>& anchors, uint8_t* out, size_t room) {
    // room is capped at kSize, so no more than 768 bytes are written whatever buffer is passed.
    room = std::min(room, kSize);
    // The head plus the CRC need 10 bytes; with less room nothing is written.
    if (room < kHeadSize + 4) return 0;
    size_t at = kHeadSize;
    uint8_t count = 0;
    for (const PlaceAnchor& a : anchors) {
        if (count == kMaxAnchors) break;
        const size_t label = std::min(a.label.size(), kMaxLabel);
        // Each anchor must leave 4 bytes for the CRC; the first anchor that does not fit ends the
        // loop, so later anchors are dropped even if they are shorter.
        if (at + kAnchorFixed + label + 4 > room) break;
        uint8_t* p = out + at;
        p[0] = a.kind;
        p[1] = a.endOfPart ? kEndOfPartFlag : 0;
        p[2] = uint8_t(a.depth);
        p[3] = uint8_t(a.depth >> 8);
        Put32(p + 4, uint32_t(a.saved));
        Put32(p + 8, a.lines);
        Put32(p + 12, uint32_t(a.fingerprint));
        Put32(p + 16, uint32_t(a.fingerprint >> 32));
        p[20] = uint8_t(label);
        std::memcpy(p + kAnchorFixed, a.label.data(), label);
        at += kAnchorFixed + label;
        ++count;
    }
    // The head is filled only after the loop, so when no anchor fits, out keeps its old bytes.
    if (count == 0) return 0;
    std::memcpy(out, kMagic, 4);
    out[4] = kVersion;
    out[5] = count;
    // The CRC covers the head and every anchor byte. With one anchor labelled "A": at = 6 + 21 + 1
    // = 28, the CRC fills bytes 28..31 and 32 is returned.
    Put32(out + at, Crc32(out, at));
    return at + 4;
}

bool Read(const uint8_t* in, size_t size, std::vector<PlaceAnchor>& anchors) {
    // Bytes past kSize are ignored, matching Write's cap.
    size = std::min(size, kSize);
    if (size < kHeadSize + 4 || std::memcmp(in, kMagic, 4) != 0 || in[4] != kVersion) return false;
    const size_t count = in[5];
    if (count == 0 || count > kMaxAnchors) return false;
    // Anchors are collected locally, so a failure part-way leaves the caller's vector untouched.
    std::vector<PlaceAnchor> read;
    size_t at = kHeadSize;
    for (size_t n = 0; n < count; ++n) {
        if (at + kAnchorFixed > size) return false;
        const uint8_t* p = in + at;
        PlaceAnchor a;
        a.kind = p[0];
        // Only kinds 0..3 and flag bit 0 are accepted; any other flag bit fails the record.
        if (a.kind > PlaceAnchor::kMacro || (p[1] & ~kEndOfPartFlag) != 0) return false;
        a.endOfPart = (p[1] & kEndOfPartFlag) != 0;
        a.depth = uint16_t(p[2] | p[3] << 8);
        a.saved = int32_t(Get32(p + 4));
        a.lines = Get32(p + 8);
        a.fingerprint = uint64_t(Get32(p + 12)) | uint64_t(Get32(p + 16)) << 32;
        const size_t label = p[20];
        // The label length is checked against kMaxLabel and against the bytes left before any
        // label byte is copied.
        if (label > kMaxLabel || at + kAnchorFixed + label > size) return false;
        a.label.assign(reinterpret_cast<const char*>(p + kAnchorFixed), label);
        if (!std::all_of(a.label.begin(), a.label.end(), IsLabelChar)) return false;
        // The reading place comes first and once; return points have a depth from 1.
        if ((n == 0) != (a.kind == PlaceAnchor::kReading)) return false;
        // The reading place must have depth 0, and each return point a depth of 1..kMaxDepth.
        if (a.kind == PlaceAnchor::kReading ? a.depth != 0 : (a.depth < 1 || a.depth > kMaxDepth))
            return false;
        at += kAnchorFixed + label;
        read.push_back(std::move(a));
    }
    // The CRC over every byte read is checked last; only then is the result moved into anchors.
    if (at + 4 > size || Crc32(in, at) != Get32(in + at)) return false;
    anchors = std::move(read);
    return true;
}

}  // namespace placerecord

std::string_view PlaceFinder::Line(int32_t line) const {
    if (line < 1 || line > LineCount()) return {};
    const size_t from = line == 1 ? 0 : size_t(lineFeeds_[size_t(line) - 2]) + 1;
    const size_t to =
        size_t(line) - 1 < lineFeeds_.size() ? size_t(lineFeeds_[size_t(line) - 1]) : text_.size();
    return from <= to && to <= text_.size() ? text_.substr(from, to - from) : std::string_view();
}

int PlaceFinder::PartOf(int32_t line) const {
    // The last label whose part begins at or before the line; a label's own line ends the part
    // before it.
    const auto it = std::upper_bound(labels_.begin(), labels_.end(), line,
                                     [](int32_t l, const LabelMark& m) { return l < m.start - 1; });
    return int(it - labels_.begin()) - 1;
}

// end is exclusive and stops before the next label's own line (start - 2); the clamp keeps first
// <= end <= LineCount() + 1 when labels stand close together.
void PlaceFinder::PartLines(int part, int32_t& first, int32_t& end) const {
    first = part < 0 ? 1 : std::max(1, labels_[size_t(part)].start - 1);
    const size_t next = size_t(part + 1);
    end = next < labels_.size() ? labels_[next].start - 2 : LineCount() + 1;
    end = std::clamp(end, first, LineCount() + 1);
}

int32_t PlaceFinder::PartEndResume(int part) const {
    const size_t next = size_t(part + 1);
    // An end-of-part place resumes at the next label's own line (resume number start - 1, at least
    // 2).
    if (next < labels_.size()) return std::max(2, labels_[next].start - 1);
    return int32_t(lineFeeds_.size()) + 3;  // past the last line: the text's end
}

// The label's name, the first `lines` statement lines of the part, then the place's own line
// (the next statement line; none: the part's end). `found` counts the lines there were.
uint64_t PlaceFinder::Fingerprint(int part, int32_t first, int32_t end, uint32_t lines, int32_t& placeLine,
                                  uint32_t& found) const {
    Fnv64 h;
    h.Add(part < 0 ? std::string_view() : std::string_view(labels_[size_t(part)].name));
    // The zero byte after the name keeps the name's bytes apart from the first line's.
    h.Add(std::string_view("\0", 1));
    found = 0;
    placeLine = 0;
    for (int32_t line = first; line < end; ++line) {
        const std::string_view s = Statement(Line(line));
        if (s.empty()) continue;
        h.Add(s);
        h.Add("\n");
        if (found == lines) {
            placeLine = line;
            return h.h;
        }
        ++found;
    }
    // Reached when the part holds no more than `lines` statement lines: placeLine stays 0 and the
    // "\0end" tail marks the end of the part.
    h.Add(std::string_view("\0end", 4));
    return h.h;
}

PlaceAnchor PlaceFinder::Anchor(int32_t resumeNumber) const {
    const int32_t line = std::clamp(resumeNumber <= 2 ? 1 : resumeNumber - 1, 1, LineCount() + 1);
    const int part = PartOf(line);
    int32_t first = 0, end = 0;
    PartLines(part, first, end);
    PlaceAnchor a;
    a.saved = resumeNumber;
    if (part >= 0) a.label = labels_[size_t(part)].name;
    // Only statement lines are counted, from the part's first line up to the place; blank and
    // comment lines are skipped.
    for (int32_t l = first; l < std::min(line, end); ++l)
        if (!Statement(Line(l)).empty()) ++a.lines;
    int32_t placeLine = 0;
    uint32_t found = 0;
    a.fingerprint = Fingerprint(part, first, end, a.lines, placeLine, found);
    // No statement line at or after the place within its part makes this an end-of-part anchor.
    a.endOfPart = placeLine == 0;
    return a;
}

PlaceFinder::Found PlaceFinder::Find(const PlaceAnchor& anchor, int32_t& resumeNumber) const {
    int part = -1;
    // An empty label stands for the part before the first label (-1); a named label must still be
    // present.
    if (!anchor.label.empty()) {
        const auto it = std::find_if(labels_.begin(), labels_.end(),
                                     [&](const LabelMark& m) { return m.name == anchor.label; });
        if (it == labels_.end()) return Found::kLabelGone;
        part = int(it - labels_.begin());
    }
    int32_t first = 0, end = 0;
    PartLines(part, first, end);
    int32_t placeLine = 0;
    uint32_t found = 0;
    const uint64_t fingerprint = Fingerprint(part, first, end, anchor.lines, placeLine, found);
    // A different line count, end state or hash means the place is not found, and resumeNumber is
    // left as it was.
    if (found != anchor.lines || (placeLine == 0) != anchor.endOfPart || fingerprint != anchor.fingerprint)
        return Found::kChanged;
    // A found line gives resume number placeLine + 1, the inverse of Anchor's line = r - 1; an
    // end-of-part place resumes at PartEndResume.
    resumeNumber = placeLine ? placeLine + 1 : PartEndResume(part);
    return Found::kSame;
}
