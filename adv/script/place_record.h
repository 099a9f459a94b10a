// Where a save stands in the scenario, told so that it can be found again in a scenario edited
// since: the label whose part holds the place, the place's count of statement lines from that
// label, and a fingerprint of those lines and the place's own. Statement lines are the lines
// left once blanks, line ends and comment lines ("#", "//") are set aside, so appending, editing
// elsewhere, adding comments and changing line ends move a place without changing it.
//
// A slot keeps these anchors (its reading place, then its return points) in the last 768 bytes
// of the 1024-byte scenario file field, after the file name and its zero: a reader that takes
// the field as a zero-terminated name sees the name it always saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A label (or macro) of the scenario: its name as the symbol table holds it, without the ':',
// and the resume number of the line after its own (where its part begins).
struct LabelMark {
    std::string name;
    int32_t start = 0;
};

// One place: the reading place (kind 0) or the return point of a GOSUB (1), a FOR (2) or a
// macro call (3) at a depth; `saved` is the resume number the slot holds beside it, so that an
// anchor that no longer describes the slot's value is not used.
struct PlaceAnchor {
    enum Kind : uint8_t { kReading = 0, kGosub = 1, kLoop = 2, kMacro = 3 };
    uint8_t kind = kReading;
    uint16_t depth = 0;
    int32_t saved = 0;
    std::string label;         // empty: the part before the first label
    uint32_t lines = 0;        // statement lines of the label's part before the place
    bool endOfPart = false;    // the place follows the part's last statement line
    uint64_t fingerprint = 0;  // of the label, those lines and the place's own line (below)
};
// The fingerprint is FNV-1a (64 bits) of the label's name and a zero byte, then each statement
// line of the part up to the place and the place's own (without the blanks around it) with a line
// feed after each; when the place follows the part's last statement line, a zero byte and "end".

namespace placerecord {
// The record's place inside the scenario file field (a name of at most 255 bytes leaves it free).
constexpr size_t kFieldOffset = 256;
constexpr size_t kSize = 768;
// What a record holds at most: the reading place and one return point per depth that fits.
constexpr size_t kMaxAnchors = 32;
constexpr size_t kMaxLabel = 126;
// The bytes of a record (little-endian): "VPLC", version 1, the anchor count, the anchors
// {kind u8, flags u8 (bit 0: end of part), depth u16, saved i32, lines u32, fingerprint u64,
// label length u8, label bytes}, then a CRC-32 of every byte before it. Anchors that do not fit
// in kSize bytes are left out, the reading place first kept. Returns the bytes written (0 when
// not even the reading place fits).
size_t Write(const std::vector<PlaceAnchor>& anchors, uint8_t* out, size_t room);
// Reads a record from outside bytes: false (nothing filled) unless every field is sound and the
// CRC matches. Labels must be names the scenario language can write ([A-Z0-9_@]).
bool Read(const uint8_t* in, size_t size, std::vector<PlaceAnchor>& anchors);
}  // namespace placerecord

// Places in one scenario text: the joined text, its line feeds and its label marks in text order.
class PlaceFinder {
public:
    PlaceFinder(std::string_view text, const std::vector<uint32_t>& lineFeeds,
                const std::vector<LabelMark>& labels)
        : text_(text), lineFeeds_(lineFeeds), labels_(labels) {}

    // The anchor of a resume number (the line it stands for; past the text: its end).
    PlaceAnchor Anchor(int32_t resumeNumber) const;
    enum class Found { kSame, kChanged, kLabelGone };
    // Where the anchor's place stands in this text: kSame with its resume number when the label
    // is there and its lines up to the place give the same fingerprint.
    Found Find(const PlaceAnchor& anchor, int32_t& resumeNumber) const;

private:
    int32_t LineCount() const { return int32_t(lineFeeds_.size()) + 1; }
    std::string_view Line(int32_t line) const;  // 1-based, without its line feed
    // The part holding `line`, as the index of its label (-1: before the first label), and the
    // first line of the part and the line after it.
    int PartOf(int32_t line) const;
    void PartLines(int part, int32_t& first, int32_t& end) const;
    int32_t PartEndResume(int part) const;
    uint64_t Fingerprint(int part, int32_t first, int32_t end, uint32_t lines, int32_t& placeLine,
                         uint32_t& found) const;

    std::string_view text_;
    const std::vector<uint32_t>& lineFeeds_;
    const std::vector<LabelMark>& labels_;
};
