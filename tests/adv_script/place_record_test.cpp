// The anchors a save keeps of its places: their bytes as pinned here (derived apart from the
// writer: a bitwise CRC-32 and FNV-1a of the lines as the format states them), the fingerprint of
// a place, and the reader refusing every malformed record whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adv/script/place_record.h"
#include "tests/support/test_support.h"

namespace {

uint64_t Fnv1a64(const std::string& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

std::string Le(uint64_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += char((v >> (8 * k)) & 0xFF);
    return out;
}

// A label ASK on line 2 (its part begins on line 3); a comment, a blank line and blanks around
// the choice's line are no statement lines.
const std::string kText = "X = 1\r\nLABEL ASK\r\n# note\r\nB = 2\r\n\r\n  SELECT V, \"a\"  \r\nC = 3\r\n";

std::vector<uint32_t> LineFeeds(const std::string& text) {
    std::vector<uint32_t> feeds;
    for (uint32_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') feeds.push_back(i);
    return feeds;
}

TEST(PlaceRecord, AnAnchorHoldsItsLabelItsCountOfStatementLinesAndTheirFingerprint) {
    const std::vector<uint32_t> feeds = LineFeeds(kText);
    const std::vector<LabelMark> labels = {{"ASK", 4}};
    const PlaceFinder finder(kText, feeds, labels);
    // What is hashed: the label's name and a zero, each statement line and a line feed, and after
    // the part's last line, when the place follows it, a zero and "end".
    const std::string kAsk = std::string("ASK") + '\0', kNone(1, '\0'), kEnd = std::string(1, '\0') + "end";
    struct Case {
        const char* what;
        int32_t resume;
        uint32_t lines;
        bool end;
        std::string hashed;
        int32_t found;  // the resume number the place is found at
    } cases[] = {
        {"the choice", 7, 1, false, kAsk + "B = 2\nSELECT V, \"a\"\n", 7},
        {"the blank line before it: the choice", 6, 1, false, kAsk + "B = 2\nSELECT V, \"a\"\n", 7},
        {"the comment line: the first statement", 4, 0, false, kAsk + "B = 2\n", 5},
        {"past the text: the part's end", 99, 3, true, kAsk + "B = 2\nSELECT V, \"a\"\nC = 3\n" + kEnd, 10},
        {"before the label", 2, 0, false, kNone + "X = 1\n", 2},
        {"on the label's line: the end of the part before", 3, 1, true, kNone + "X = 1\n" + kEnd, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlaceAnchor a = finder.Anchor(c.resume);
        EXPECT_EQ(a.label, c.resume <= 3 ? "" : "ASK");
        EXPECT_EQ(a.lines, c.lines);
        EXPECT_EQ(a.endOfPart, c.end);
        EXPECT_EQ(a.fingerprint, Fnv1a64(c.hashed));
        int32_t resume = 0;
        EXPECT_EQ(finder.Find(a, resume), PlaceFinder::Found::kSame);
        EXPECT_EQ(resume, c.found);
    }
}

TEST(PlaceRecord, TheRecordsBytesArePinned) {
    PlaceAnchor reading;
    reading.saved = 0x01020304;
    reading.label = "ASK";
    reading.lines = 2;
    reading.fingerprint = 0x1122334455667788ull;
    PlaceAnchor back;
    back.kind = PlaceAnchor::kGosub;
    back.depth = 0x0102;
    back.saved = -2;
    back.endOfPart = true;
    back.fingerprint = 0xA0B0C0D0E0F00010ull;
    uint8_t out[placerecord::kSize] = {};
    const size_t n = placerecord::Write({reading, back}, out, sizeof out);

    std::string expected = std::string("VPLC\x01\x02", 6);
    expected += std::string("\x00\x00\x00\x00", 4) + "\x04\x03\x02\x01" + std::string("\x02\x00\x00\x00", 4) +
                Le(0x1122334455667788ull, 8) + "\x03" + "ASK";
    expected += std::string("\x01\x01\x02\x01", 4) + "\xFE\xFF\xFF\xFF" + std::string(4, '\0') +
                Le(0xA0B0C0D0E0F00010ull, 8) + std::string(1, '\0');
    expected += Le(vgtest::BitwiseCrc32(expected), 4);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(out), n), expected);

    std::vector<PlaceAnchor> read;
    ASSERT_TRUE(placerecord::Read(out, placerecord::kSize, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].label, "ASK");
    EXPECT_EQ(read[0].saved, 0x01020304);
    EXPECT_EQ(read[1].depth, 0x0102);
    EXPECT_EQ(read[1].saved, -2);
    EXPECT_TRUE(read[1].endOfPart);
    EXPECT_EQ(read[1].fingerprint, 0xA0B0C0D0E0F00010ull);
}

// Each field out of what a writer makes (its CRC made right again, so that the field's own check
// is what refuses it), a wrong CRC and a record cut short: nothing is read.
TEST(PlaceRecord, AMalformedRecordIsRefusedWhole) {
    PlaceAnchor reading;
    reading.label = "ASK";
    PlaceAnchor back;
    back.kind = PlaceAnchor::kLoop;
    back.depth = 3;
    uint8_t sound[placerecord::kSize] = {};
    const size_t n = placerecord::Write({reading, back}, sound, sizeof sound);
    ASSERT_EQ(n, 6u + 24u + 21u + 4u);
    const size_t second = 6 + 24;
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        bool fixCrc;
        size_t size;
    } cases[] = {
        {"magic", 0, 'X', true, placerecord::kSize},
        {"version", 4, 2, true, placerecord::kSize},
        {"no anchors", 5, 0, true, placerecord::kSize},
        {"more anchors than written", 5, 3, true, placerecord::kSize},
        {"more anchors than a record holds", 5, 33, true, placerecord::kSize},
        {"an unknown kind", second, 4, true, placerecord::kSize},
        {"a return point first", 6, 1, true, placerecord::kSize},
        {"a second reading place", second, 0, true, placerecord::kSize},
        {"unknown flags", second + 1, 2, true, placerecord::kSize},
        {"a return point at depth 0", second + 2, 0, true, placerecord::kSize},
        {"a depth no scenario reaches", second + 3, 0x22, true, placerecord::kSize},
        {"a depth on the reading place", 8, 1, true, placerecord::kSize},
        {"a label longer than a name", 6 + 20, 127, true, placerecord::kSize},
        {"a label of a character no name has", 6 + 21, 'a', true, placerecord::kSize},
        {"a label of a line feed", 6 + 22, '\n', true, placerecord::kSize},
        {"the CRC", n - 1, 0, false, placerecord::kSize},
        {"cut before the CRC", 0, 'V', false, n - 1},
        {"cut inside an anchor", 0, 'V', false, second + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t bytes[placerecord::kSize];
        std::copy(sound, sound + sizeof sound, bytes);
        bytes[c.at] = c.value == bytes[c.at] && !c.fixCrc ? uint8_t(c.value ^ 1) : c.value;
        if (c.fixCrc) {
            const std::string body(reinterpret_cast<const char*>(bytes), n - 4);
            const std::string crc = Le(vgtest::BitwiseCrc32(body), 4);
            std::copy(crc.begin(), crc.end(), bytes + n - 4);
        }
        std::vector<PlaceAnchor> read(1);
        read[0].label = "KEPT";
        EXPECT_FALSE(placerecord::Read(bytes, c.size, read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].label, "KEPT");
    }
    std::vector<PlaceAnchor> read;
    EXPECT_TRUE(placerecord::Read(sound, n, read)) << "the bytes as written, and nothing after them";
}

}  // namespace
