// The part-animation file reader: header and chunk rules, track layouts, clamps, the early end of
// a parse, and hostile bytes (truncation at every offset, parent cycles, huge indices).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/anim/motion_data.h"
#include "media/anim/motion_eval.h"
#include "media/sprite/sprite_motion.h"
#include "tests/support/ssad_writer.h"

namespace {

using vgtest::SsadWriter;

// Hands the string's bytes to the parser as unsigned bytes with their length; the parser writes
// its result code into code.
std::unique_ptr<CMotionData> ParseMotion(const std::string& bytes, int& code) {
    return ParseMotionData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), code);
}

// Turns hex text into bytes, two digits per byte with the first as the high half. Anything that is
// not 0-9 or lowercase a-f is skipped, so blanks may group the text and uppercase letters would
// vanish. "1e" gives 1 x 16 + 14 = 30, and an odd final digit is dropped.
std::string Hex(const char* text) {
    std::string out;
    int nibbles = 0, value = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        int v = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
        if (v < 0) continue;
        value = value * 16 + v;
        // After every second digit the byte is stored, and both the count and the value restart
        // for the next pair.
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = value = 0;
        }
    }
    return out;
}

// Written by hand from the format: a root and one part whose POSX track holds two keys. The track
// chunk's size is 60 (count + 2 x 28) although 68 bytes follow its header.
const char kGoldenTwoParts[] =
    "53534144 00200300 00000000 02000000 00000000 02000000 1e000000 e8030000"  // header
    "50415254 04000000 01000000"                                               // PART root
    "50415254 04000000 00000000"                                               // PART picture
    "504f5358 3c000000 01000000 10270000 02000000"                             // POSX, inherit, rate
    "00000000 00000000 01000000 00000000 00000000 00000000 00000000"           // key 0 linear
    "02000000 e8030000 07000000 0a000000 00000000 00000000 00000000"           // key 1, interp 7
    "4d594944 04000000 05000000";                                              // MYID 5

// Builds the same file with the writer and parses the hand-written bytes. The header arguments are
// version, frames, type, parts, fps and divisor. The golden field "00200300" is 204800
// little-endian, "1e000000" is 30 and "e8030000" is 1000.
TEST(MotionReader, HandWrittenFileParsesAndTheWriterAgrees) {
    const std::string golden = Hex(kGoldenTwoParts);
    SsadWriter w(SsadWriter::Header{204800, 2, 0, 2, 30, 1000});
    w.Part(1).Part(0);
    // Each key is frame, value, interp and four params, 28 bytes in all. The last two arguments
    // are the track's inherit and rate words, which the chunk size leaves out: 8 header bytes + 60
    // + 8 = 76.
    w.Values("POSX", {{0, 0, 1, {}}, {2, 1000, 7, {10, 0, 0, 0}}}, 1, 10000);
    w.Chunk("MYID", {5});
    // A byte-for-byte match means the writer, which every other case relies on, emits the
    // hand-made layout, including the size that omits inherit and rate.
    EXPECT_EQ(w.bytes(), golden);

    int code = 0;
    auto data = ParseMotion(golden, code);
    ASSERT_TRUE(data);
    EXPECT_EQ(code, kMotionAccepted);
    EXPECT_EQ(data->frameCount, 2);
    EXPECT_EQ(data->fps, 30);
    EXPECT_EQ(data->divisor, 1000);
    ASSERT_EQ(data->parts.size(), 2u);
    EXPECT_EQ(data->parts[0].type, kPartRoot);
    const MotionPart& p = data->parts[1];
    EXPECT_EQ(p.id, 5);  // the chunk after the track was found: the skip counted the 8 extra bytes
    const MotionTrack<MotionValueKey>& posx = p.values[kTrackPosX];
    EXPECT_EQ(posx.header.inherit, 1);
    EXPECT_EQ(posx.header.rate, 10000);
    ASSERT_EQ(posx.keys.size(), 2u);
    EXPECT_EQ(posx.keys[0].interp, 1);
    EXPECT_EQ(posx.keys[1].frame, 2);
    EXPECT_EQ(posx.keys[1].value, 1000);
    EXPECT_EQ(posx.keys[1].interp, 0);  // 7 is read as hold
    EXPECT_EQ(posx.keys[1].params[0], 10);
}

// A valid two-part file that the cases below change.
struct FileSpec {
    // Baseline that every case edits: version 204800, 10 frames, type 0, two parts, 30 fps and
    // divisor 1000. The body holds a root and one ordinary part with a 16 x 16 area.
    SsadWriter::Header header{204800, 10, 0, 2, 30, 1000};
    std::function<void(SsadWriter&)> body = [](SsadWriter& w) {
        w.Part(1).Ids(-1, -1);
        w.Part(0).Ids(0, -1).Area(0, 0, 16, 16);
    };
    // Each call starts a new writer and replays body, so a case's edits reach only the bytes it
    // builds.
    std::string Build() const {
        SsadWriter w(header);
        body(w);
        return w.bytes();
    }
};

// Each case edits a fresh FileSpec and names the expected code, plus an optional check run on the
// parsed data. Paired rows pin the bounds: 204799 is too old; 9998 frames pass but 9999 fail; 300
// parts pass but 0 and 1000 fail; fps 0 and 1001 fail; divisor 0 and 65537 fail but 65536 passes.
TEST(MotionReader, AcceptAndRefuseTable) {
    struct Case {
        const char* name;
        std::function<void(FileSpec&)> change;
        int code;
        std::function<void(const CMotionData&)> check;
    };
    const std::vector<Case> cases = {
        {"baseline", [](FileSpec&) {}, kMotionAccepted, nullptr},
        {"version one below", [](FileSpec& f) { f.header.version = 204799; }, kMotionTooOld, nullptr},
        {"frames 9998", [](FileSpec& f) { f.header.frames = 9998; }, kMotionAccepted,
         [](const CMotionData& d) { EXPECT_EQ(d.frameCount, 9998); }},
        {"frames 9999", [](FileSpec& f) { f.header.frames = 9999; }, kMotionRefused, nullptr},
        {"type 2", [](FileSpec& f) { f.header.type = 2; }, kMotionRefused, nullptr},
        {"parts 0", [](FileSpec& f) { f.header.parts = 0; }, kMotionRefused, nullptr},
        {"parts 1000", [](FileSpec& f) { f.header.parts = 1000; }, kMotionRefused, nullptr},
        {"fps 0", [](FileSpec& f) { f.header.fps = 0; }, kMotionRefused, nullptr},
        {"fps 1001", [](FileSpec& f) { f.header.fps = 1001; }, kMotionRefused, nullptr},
        {"divisor 0", [](FileSpec& f) { f.header.divisor = 0; }, kMotionRefused, nullptr},
        {"divisor 65537", [](FileSpec& f) { f.header.divisor = 65537; }, kMotionRefused, nullptr},
        {"divisor 65536 kept whole", [](FileSpec& f) { f.header.divisor = 65536; }, kMotionAccepted,
         [](const CMotionData& d) { EXPECT_EQ(d.divisor, 65536); }},
        {"300 parts kept whole", [](FileSpec& f) { f.header.parts = 300; }, kMotionAccepted,
         [](const CMotionData& d) {
             // The body writes only two parts, yet the part array takes the header's count of 300.
             EXPECT_EQ(d.partCount, 300);
             EXPECT_EQ(d.parts.size(), 300u);
         }},
        {"header only", [](FileSpec& f) { f.body = [](SsadWriter&) {}; }, kMotionRefused, nullptr},
        {"chunk before the first part",
         [](FileSpec& f) { f.body = [](SsadWriter& w) { w.Chunk("MYID", {0}).Part(1); }; }, kMotionRefused,
         nullptr},
        {"chunk size 6",
         [](FileSpec& f) {
             // The third argument overrides the declared chunk size. A size of 6 refuses the whole
             // file, unlike the later cases whose broken chunks only stop the parse.
             f.body = [](SsadWriter& w) {
                 w.Part(1);
                 w.Chunk("ZZZZ", {0, 0}, 6);
             };
         },
         kMotionRefused, nullptr},
        {"unknown tag of size 8 is skipped",
         [](FileSpec& f) {
             // An unknown tag is stepped over by its size, so the PCID after it still sets part
             // 1's picture to 4.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 w.Chunk("ZZZZ", {7, 7});
                 w.Chunk("PCID", {4});
             };
         },
         kMotionAccepted, [](const CMotionData& d) { EXPECT_EQ(d.parts[1].picture, 4); }},
        {"first part not the root", [](FileSpec& f) { f.body = [](SsadWriter& w) { w.Part(0).Part(1); }; },
         kMotionRefused, nullptr},
        {"CHID of 1000 ends the parse there",
         [](FileSpec& f) {
             // A child count of 1000 stops the parse at CHID but keeps the file, so the earlier
             // picture 3 stays and the later 9 is never read.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 w.Chunk("PCID", {3});
                 w.Chunk("CHID", {1000});
                 w.Chunk("PCID", {9});
             };
         },
         kMotionAccepted, [](const CMotionData& d) { EXPECT_EQ(d.parts[1].picture, 3); }},
        {"children above 255 keep their identifiers",
         [](FileSpec& f) {
             // The first word is the count; for part 1 the identifiers 300 and 513 are stored as
             // full 32-bit values.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Chunk("CHID", {1, 7});  // not kept for the root
                 w.Part(0).Chunk("CHID", {2, 300, 513});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_TRUE(d.parts[0].children.empty());
             EXPECT_EQ(d.parts[1].children, (std::vector<int32_t>{300, 513}));
         }},
        {"CHID shorter than its count ends the parse",
         [](FileSpec& f) {
             // The count says 3 but one identifier follows, so nothing is stored and the PCID
             // after it is never read, leaving picture at 0.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 w.Chunk("CHID", {3, 1});
                 w.Chunk("PCID", {9});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_TRUE(d.parts[1].children.empty());
             EXPECT_EQ(d.parts[1].picture, 0);
         }},
        {"AREA clamps and raises",
         [](FileSpec& f) {
             // Values are clamped to 0..9999, and right and bottom are raised to at least left and
             // top. (50,40,10,20) gives 50,40,50,40. (-5,12000,3,2) gives 0, 9999, 3, and 9999 for
             // bottom raised to top. The header count grows to 3 to admit the third part.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0).Area(50, 40, 10, 20);
                 w.Part(0).Area(-5, 12000, 3, 2);
             };
             f.header.parts = 3;
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_EQ(std::vector<int32_t>(d.parts[1].area, d.parts[1].area + 4),
                       (std::vector<int32_t>{50, 40, 50, 40}));
             EXPECT_EQ(std::vector<int32_t>(d.parts[2].area, d.parts[2].area + 4),
                       (std::vector<int32_t>{0, 9999, 3, 9999}));
         }},
        {"origin takes the low 16 bits signed and clamps",
         [](FileSpec& f) {
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 // 0x0001FFFF keeps its low half 0xFFFF, which read as signed 16 bits is -1. 12000
                 // is clamped to 9999.
                 w.Chunk("ORGX", {0x0001FFFF});
                 w.Chunk("ORGY", {12000});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_EQ(d.parts[1].originX, -1);
             EXPECT_EQ(d.parts[1].originY, 9999);
         }},
        {"a name shorter than 32 bytes ends the parse",
         [](FileSpec& f) {
             f.body = [](SsadWriter& w) {
                 // A NAME with only 8 data bytes stops the parse before the PCID, so picture stays
                 // 0.
                 w.Part(1).Part(0).Chunk("NAME", {0x41, 0x42});
                 w.Chunk("PCID", {9});
             };
         },
         kMotionAccepted, [](const CMotionData& d) { EXPECT_EQ(d.parts[1].picture, 0); }},
        {"a part past the count ends the parse quietly",
         [](FileSpec& f) {
             // The header allows two parts, so the third Part ends the parse and the file is still
             // accepted. Its PCID 9 lands nowhere, and part 1 keeps picture 2.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0).Chunk("PCID", {2});
                 w.Part(0).Chunk("PCID", {9});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_EQ(d.parts.size(), 2u);
             EXPECT_EQ(d.parts[1].picture, 2);
         }},
        {"a track whose keys do not fit ends the parse",
         [](FileSpec& f) {
             // Written word by word: the size 32 fits the count and one 28-byte key. Inherit 0,
             // rate 0 and a count of 2 follow, then one key's seven words.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 w.Tag("POSX");
                 w.U32(4 + 28);  // room for one key
                 w.U32(0);
                 w.U32(0);
                 w.U32(2);  // but two announced
                 for (int i = 0; i < 7; ++i) w.U32(0);
                 w.Chunk("PCID", {9});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_TRUE(d.parts[1].values[kTrackPosX].keys.empty());
             EXPECT_EQ(d.parts[1].picture, 0);
         }},
        {"flag, vertex and user tracks",
         [](FileSpec& f) {
             // Arguments are frame and flag pairs, then inherit and rate. The rate 0x12345 keeps
             // its low 16 bits, 0x2345. Frame 0x10003 keeps its unsigned low half, 3.
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 w.Flags("HIDE", {{0x10003, 0x100}, {5, 1}}, 1, 0x12345);
                 SsadWriter::VertexKey v;
                 v.frame = 2;
                 for (int i = 0; i < 8; ++i) v.offsets[i] = i - 4;
                 // An interp of 9 is read back as 0.
                 v.interp = 9;
                 w.Vertices({v});
                 // User keys are frame and number. Frame 0xFFFF reads as signed -1 and sorts
                 // before frame 4, and number 0x101 is read as 1.
                 w.User({{0xFFFF, 0x101}, {4, 2}});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             const MotionPart& p = d.parts[1];
             ASSERT_EQ(p.hide.keys.size(), 2u);
             EXPECT_EQ(p.hide.header.rate, 0x2345);
             EXPECT_EQ(p.hide.keys[0].frame, 3);  // unsigned low 16 bits
             EXPECT_EQ(p.hide.keys[0].flag, 0);   // only the low 8 bits count
             EXPECT_EQ(p.hide.keys[1].flag, 1);
             ASSERT_EQ(p.vertex.keys.size(), 1u);
             EXPECT_EQ(p.vertex.keys[0].offsets[7], 3);
             EXPECT_EQ(p.vertex.keys[0].interp, 0);
             ASSERT_EQ(p.user.keys.size(), 2u);
             EXPECT_EQ(p.user.keys[0].frame, -1);  // signed 16 bits, sorted first
             EXPECT_EQ(p.user.keys[0].number, 1);
             EXPECT_EQ(p.user.keys[1].frame, 4);
         }},
        {"a user sub-chunk larger than the track ends the parse",
         [](FileSpec& f) {
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 // The declared size 8, which leaves out the two leading words, covers only the
                 // last two words, read as a sub-chunk header whose own size of 64 overruns the
                 // track.
                 w.Chunk("UDAT", {0, 0, 0x59454b55, 64}, 8);
                 w.Chunk("PCID", {9});
             };
         },
         kMotionAccepted, [](const CMotionData& d) { EXPECT_EQ(d.parts[1].picture, 0); }},
        {"negative key count means no keys",
         [](FileSpec& f) {
             f.body = [](SsadWriter& w) {
                 w.Part(1).Part(0);
                 // A declared size of 4 covers just the count, -3. It yields no keys and the parse
                 // goes on, so the PCID 6 after it applies.
                 w.Chunk("POSX", {0, 0, -3}, 4);
                 w.Chunk("PCID", {6});
             };
         },
         kMotionAccepted,
         [](const CMotionData& d) {
             EXPECT_TRUE(d.parts[1].values[kTrackPosX].keys.empty());
             EXPECT_EQ(d.parts[1].picture, 6);
         }},
    };
    for (const Case& c : cases) {
        FileSpec spec;
        c.change(spec);
        // Starting from 99 makes a parser that never writes code fail the comparison.
        int code = 99;
        auto data = ParseMotion(spec.Build(), code);
        EXPECT_EQ(code, c.code) << c.name;
        // A data object must come back exactly when the code is kMotionAccepted.
        EXPECT_EQ(data != nullptr, c.code == kMotionAccepted) << c.name;
        if (data && c.check) {
            SCOPED_TRACE(c.name);
            c.check(*data);
        }
    }
}

// Part 1 writes its own POSX (inherit 1, rate 5000) and FLPH (rate 10000). Part 2 writes a POSX
// with inherit 0 and rate 77, yet parts 2 and 3 are both expected to end with part 1's headers.
// Part 2's own header is therefore replaced, and part 3, with no tracks, receives them through
// part 2.
TEST(MotionReader, PartsWithoutOwnFlagsTakeTheNearestAncestors) {
    SsadWriter w(SsadWriter::Header{204800, 4, 0, 4, 30, 1000});
    w.Part(1).Ids(-1, -1);
    w.Part(0).Ids(0, -1, 0, 1);
    w.Values("POSX", {{0, 0}}, 1, 5000);
    w.Flags("FLPH", {{0, 0}}, 1, 10000);
    w.Part(0).Ids(1, 0, 0, 0);  // mode 0: takes part 1's flags
    w.Values("POSX", {{0, 0}}, 0, 77);
    w.Part(0).Ids(2, 1, 0, 0);  // through part 2 to part 1
    int code = 0;
    auto data = ParseMotion(w.bytes(), code);
    ASSERT_TRUE(data);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(data->parts[i].values[kTrackPosX].header.inherit, 1) << i;
        EXPECT_EQ(data->parts[i].values[kTrackPosX].header.rate, 5000) << i;
        EXPECT_EQ(data->parts[i].flipH.header.rate, 10000) << i;
    }
}

// The reader and the player on bytes that try to break them: every prefix of a rich file, parts
// that are their own parents or point far outside the part array, and huge picture numbers.
TEST(MotionReader, HostileBytesEndCleanly) {
    SsadWriter w(SsadWriter::Header{204800, 6, 1, 4, 30, 1000});
    w.Part(1).Ids(-1, -1).Name("root");
    w.Values("POSX", {{0, 0, 1}, {6, 6000}});
    w.Flags("HIDE", {{0, 0}});
    w.User({{3, 1}});
    w.Part(0).Ids(0, 0, 70000, 0).Area(0, 0, 8, 8).Chunk("CHID", {1, 1});  // its own parent
    w.Values("POSX", {{0, 0, 3, {1000, 500, -1000, 0}}, {6, 3000}}, 1, 10000);
    w.Flags("HIDE", {{0, 0}}, 1, 0);
    w.Flags("FLPH", {{2, 1}}, 1, 0);
    w.Part(0).Ids(5000, 5000, -7, 0);  // a parent far outside the array
    w.Values("ANGL", {{0, 0, 2}, {6, 3140}}, 1, 10000);
    w.Part(3).Ids(1, 2, 1, 0).Area(0, 0, 4, 4);  // hit box whose parent chain loops 1 -> 2 -> ...
    w.Values("SCAX", {{0, 1000}}, 1, 10000);
    SsadWriter::VertexKey v;
    v.interp = 1;
    w.Vertices({v, v});
    const std::string full = w.bytes();
    int accepted = 0;
    // n runs from 0 through the full length inclusive, so the parse is cut at every offset,
    // including the empty and complete input.
    for (size_t n = 0; n <= full.size(); ++n) {
        const std::string prefix = full.substr(0, n);
        int code = 0;
        auto data = ParseMotion(prefix, code);
        if (!data) continue;
        ++accepted;
        // The bake and the single-frame results inside the range are not checked; these steps only
        // have to return without failing on whatever prefix parsed.
        auto baked = BakeMotionFrame(*data, true);
        for (int f = -1; f <= data->frameCount + 1; ++f) {
            auto single = EvaluateMotionFrame(*data, f);
            // Frames -1 and frameCount + 1 fall outside 0..frameCount and must give no result.
            if (f < 0 || f > data->frameCount) {
                EXPECT_FALSE(single);
            }
        }
        MotionDrawOrder order;
        // Even with a self-parent, an out-of-range parent and a parent loop, sorting frame 3 must
        // list one id per part.
        SortPartsForFrame(order, *data, 3);
        EXPECT_EQ(order.ids.size(), data->parts.size());
    }
    // At least one cut must parse, and the whole file must be accepted as well.
    EXPECT_GT(accepted, 0);
    int code = 0;
    EXPECT_TRUE(ParseMotion(full, code));
}

}  // namespace
