// Replay streams and replay files: runs, playback, the file layout and damaged files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/codec/container.h"
#include "core/input/replay.h"
#include "platform/plat.h"
#include "tests/support/test_support.h"

namespace {

// While recording, Process returns each word unchanged, which the first test checks. Finish closes
// the recording and drops its last frame.
std::vector<uint32_t> Record(CReplay& s, const std::vector<uint32_t>& words) {
    s.StartRecording();
    std::vector<uint32_t> out;
    for (uint32_t w : words) out.push_back(s.Process(w));
    s.Finish();
    return out;
}

// A run with repeat r stands for r + 1 frames of the same word.
std::vector<std::pair<uint32_t, uint32_t>> Runs(const CReplay& s) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int i = 0; i < s.RunCount(); ++i) out.emplace_back(s.Runs()[i].word, s.Runs()[i].repeat);
    return out;
}

// For 0x10 x3 then 0 x2, dropping the last frame leaves 0x10 x3 and 0 x1, which gives the runs
// {0x10,2} and {0,0}. For {1,1,2}, dropping the 2 leaves only {1,1}.
TEST(ReplayStream, RecordingStoresRunsAndDropsTheLastFrame) {
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        R runs;
    } cases[] = {
        {"three 0x10 then two 0", {0x10, 0x10, 0x10, 0, 0}, R{{0x10, 2}, {0, 0}}},
        {"one frame only", {0x10}, R{}},
        {"last word once", {1, 1, 2}, R{{1, 1}}},
        {"every frame new", {1, 2, 3, 4}, R{{1, 0}, {2, 0}, {3, 0}}},
        {"no frames", {}, R{}},
    };
    for (const auto& c : cases) {
        CReplay s;
        EXPECT_EQ(Record(s, c.words), c.words) << c.what;  // recording passes words through
        EXPECT_EQ(Runs(s), c.runs) << c.what;
        EXPECT_EQ(s.GetMode(), CReplay::kOff);
        EXPECT_FALSE(s.IsRecordingOpen());
    }
}

// 70000 frames minus the dropped last one is 69999. The first run holds 0xFFFF + 1 = 65536 frames
// and the second holds the remaining 4463, so there are two runs.
TEST(ReplayStream, LongHoldSplitsIntoRunsOfAtMost0xFFFF) {
    CReplay s;
    Record(s, std::vector<uint32_t>(70000, 4));
    uint64_t frames = 0;
    for (const auto& r : Runs(s)) {
        EXPECT_LE(r.second, 0xFFFFu);
        EXPECT_EQ(r.first, 4u);
        frames += r.second + 1;
    }
    EXPECT_EQ(s.RunCount(), 2);
    EXPECT_EQ(frames, 69999u);
}

// Alternating 0 and 1 starts a new run on every frame, so 13000 words would need more runs than
// the buffer takes. It keeps 12800 runs, and the last screen log line is the overflow message.
TEST(ReplayStream, FullBufferKeepsItsRunsAndLogsOnce) {
    CReplay s;
    std::vector<uint32_t> words;
    for (int i = 0; i < 13000; ++i) words.push_back(static_cast<uint32_t>(i & 1));
    Record(s, words);
    EXPECT_EQ(s.RunCount(), 12800);
    const auto lines = plat::ScreenLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "レコードバッファが溢れました");
}

// Records a random sequence into stream `index`, saves a file, loads it into fresh streams
// and plays it back against a live word that never occurs in the recording.
TEST(ReplayFile, RoundTripPlaysTheRecordingBackFromDisk) {
    // A fixed seed makes the same sequence on every run. Words keep the bits of 0x107F, and one in
    // four also gets 0x4000. Most holds last 1 to 12 frames, and one in sixteen up to 3000.
    std::mt19937 rng(7);
    std::vector<uint32_t> words;
    while (words.size() < 20000) {
        const uint32_t w = (rng() & 0x107F) | ((rng() & 3) == 0 ? 0x4000 : 0);
        const size_t hold = 1 + rng() % ((rng() & 15) == 0 ? 3000 : 12);
        words.insert(words.end(), hold, w);
    }
    CReplay streams[kReplayStreams];
    streams[7].StartRecording();
    for (uint32_t w : words) streams[7].Process(w);
    streams[7].startLives = 3;
    streams[7].startBombs = 2;
    streams[7].startOptionLevel = 2;
    // This score is larger than 32 bits can hold, so it checks that the full 64-bit score survives
    // the file.
    streams[7].startScore = 9876543210LL;

    vgtest::TempDir dir;
    const std::string path = dir / "replay_slot001.vstrgl";
    CReplayFile file;
    ASSERT_TRUE(file.Save(path, streams, "player", 3));
    EXPECT_EQ(streams[7].GetMode(), CReplay::kOff);  // saving ends the recording

    // Only stream 7 has an entry in the file. Stream 2 has runs before loading, and the load must
    // clear them.
    CReplay loaded[kReplayStreams];
    loaded[2].StartRecording();  // a stream absent from the file is cleared
    loaded[2].Process(1);
    ASSERT_TRUE(LoadReplayFile(path, loaded));
    EXPECT_EQ(loaded[2].RunCount(), 0);
    EXPECT_EQ(loaded[2].GetMode(), CReplay::kOff);
    CReplay& s = loaded[7];
    EXPECT_TRUE(s.IsLoaded());
    EXPECT_EQ(s.startLives, 3);
    EXPECT_EQ(s.startBombs, 2);
    EXPECT_EQ(s.startOptionLevel, 2);
    EXPECT_EQ(s.startScore, 9876543210LL);

    s.StartPlayback();
    const uint32_t live = 0x8000;
    size_t mismatches = 0;
    // Playback clears bit 0x1000 and must ignore the live word. 0x8000 never occurs in the
    // recording, so any live word that leaked through would count as a mismatch. The last frame is
    // left out because it was never stored.
    for (size_t i = 0; i + 1 < words.size(); ++i) mismatches += s.Process(live) != (words[i] & ~0x1000u);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(s.Process(live), live);  // the last recorded frame is not stored
    EXPECT_EQ(s.Process(live), live);
}

// The header has a 32-byte magic, a 32-byte name and an 8-byte value at 64 taken from Build's
// third argument. After that come 32-byte stream entries from 72 to 712, and the blocks follow
// from 712.
TEST(ReplayFile, OnlyStream3GivesTheFixedHeaderLayout) {
    CReplay streams[kReplayStreams];
    Record(streams[3], {0x10, 0x10, 0x10, 0, 0});
    streams[3].startOptionLevel = 2;
    streams[3].startScore = 0x0102030405060708LL;
    streams[3].startBombs = 3;
    streams[3].startLives = 5;
    CReplayFile file;
    file.Build(streams, "Tolvimar", 4);

    const std::vector<uint8_t> block = streams[3].Block();
    ASSERT_EQ(file.ImageSize(), 712 + block.size());
    const uint8_t* img = file.Image();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img), 32),
              std::string("VESTRIGAL REPLAY1.2") + std::string(13, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img + 32), 32),
              std::string("Tolvimar") + std::string(24, '\0'));
    const std::vector<uint8_t> diff(img + 64, img + 72);
    EXPECT_EQ(diff, (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));
    for (int i = 0; i < kReplayStreams; ++i) {
        const std::vector<uint8_t> entry(img + 72 + 32 * i, img + 72 + 32 * (i + 1));
        if (i != 3) {
            EXPECT_EQ(entry, std::vector<uint8_t>(32, 0)) << i;
            continue;
        }
        // The entry holds the block offset 712 (0x2C8, stored as C8 02 little-endian), then the
        // block size, the option level at +12, the 64-bit score at +16, bombs at +24 and lives at
        // +28. The size is checked as one byte because this block is shorter than 256 bytes.
        const uint8_t n = static_cast<uint8_t>(block.size());
        EXPECT_EQ(entry, (std::vector<uint8_t>{0xC8, 2, 0, 0, n, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                                               8,    7, 6, 5, 4, 3, 2, 1, 3, 0, 0, 0, 5, 0, 0, 0}));
    }
    EXPECT_EQ(std::memcmp(img + 712, block.data(), block.size()), 0);
    // The block is a container of the two runs.
    ContainerRead runs = ParseContainer(block.data(), block.size(), 0);
    ASSERT_TRUE(runs.ok());
    // Each run takes eight bytes, four of the word and then four of the repeat: {0x10,2} and then
    // {0,0}.
    EXPECT_EQ(runs.record, (std::vector<uint8_t>{0x10, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A valid two-stream image to damage.
std::vector<uint8_t> GoodImage() {
    // Stream 0 gets the runs {1,1},{2,1} and stream 4 gets {8,2}. Stream 0's block comes first at
    // 712, and stream 4's block is the last one in the image.
    CReplay streams[kReplayStreams];
    Record(streams[0], {1, 1, 2, 2, 3});
    Record(streams[4], {8, 8, 8, 8});
    CReplayFile file;
    file.Build(streams, "p", 3);
    return std::vector<uint8_t>(file.Image(), file.Image() + file.ImageSize());
}

// Writes x little-endian into the four bytes starting at `at`.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Damage stays with its stream: a block outside the file is no stream, a block that does not
// decode leaves its stream without runs, and the other streams load.
TEST(ReplayFile, DamagedEntriesEmptyOnlyTheirOwnStream) {
    const std::vector<uint8_t> good = GoodImage();
    // Stream 0's block begins at 712, its small size is in the byte at entry offset +4, and stream
    // 4's offset is read from the two low bytes of its entry at 72 + 128.
    const uint32_t off0 = 712, size0 = good[72 + 4], off4 = good[72 + 128] | good[72 + 129] << 8;
    using Runs_ = std::vector<std::pair<uint32_t, uint32_t>>;
    const Runs_ runs0 = {{1, 1}, {2, 1}}, runs4 = {{8, 2}}, none = {};
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        Runs_ stream0, stream4;
    };
    std::vector<Case> cases;
    cases.push_back({"intact", good, runs0, runs4});
    // Cutting the last byte reaches only stream 4's block, because it lies at the end of the
    // image.
    cases.push_back(
        {"cut inside the last block", std::vector<uint8_t>(good.begin(), good.end() - 1), runs0, none});
    auto damaged = [&](const char* what, auto change, Runs_ stream0, Runs_ stream4) {
        std::vector<uint8_t> v = good;
        change(v);
        cases.push_back({what, v, stream0, stream4});
    };
    damaged(
        "offset inside the header", [&](auto& v) { Put32(v, 72, 100); }, none, runs4);
    damaged(
        "block beyond the file", [&](auto& v) { Put32(v, 72 + 4, 0xFFFFFFF0u); }, none, runs4);
    damaged(
        "offset beyond the file", [&](auto& v) { Put32(v, 72 + 128, 0x7FFFFFFFu); }, runs0, none);
    damaged(
        "block starting inside another", [&](auto& v) { Put32(v, 72 + 128, off0 + size0 - 4); }, runs0, none);
    damaged(
        "huge unpacked size", [&](auto& v) { Put32(v, off4 + 16, 0x40000000u); }, runs0, none);
    // A recording holds at most 12800 runs of 8 bytes, which is 102400 bytes, so 102408 is one run
    // too many.
    damaged(
        "unpacked beyond a recording", [&](auto& v) { Put32(v, off4 + 16, 102408); }, runs0, none);
    damaged(
        "not a container", [&](auto& v) { v[off4] = 'X'; }, runs0, none);
    // A stored size equal to the whole block cannot fit, because the block also holds the
    // container's own header.
    damaged(
        "stored size beyond the block", [&](auto& v) { Put32(v, off0 + 20, size0); }, none, runs4);

    for (const auto& c : cases) {
        CReplay streams[kReplayStreams];
        // Stream 9 has no entry in the image, so a restore clears its runs whether or not the
        // image is damaged.
        Record(streams[9], {5, 5, 6});  // no entry in the file: cleared
        streams[9].startLives = 9;
        Record(streams[0], {7, 7, 7});  // replaced by the file's stream 0 or emptied
        EXPECT_TRUE(RestoreReplayStreams(c.image.data(), c.image.size(), streams)) << c.what;
        EXPECT_EQ(Runs(streams[0]), c.stream0) << c.what;
        EXPECT_EQ(Runs(streams[4]), c.stream4) << c.what;
        EXPECT_EQ(streams[9].RunCount(), 0) << c.what;
    }

    // Shorter than its header: refused whole, no stream changes.
    CReplay streams[kReplayStreams];
    Record(streams[9], {5, 5, 6});
    EXPECT_FALSE(RestoreReplayStreams(good.data(), 711, streams));
    EXPECT_EQ(Runs(streams[9]), (Runs_{{5, 1}}));
}

// The start values of stream 0's entry (option level at +12, the 64-bit score at +16, bombs at
// +24, lives at +28): those a run reaches load as stored, up to each one's largest; any other
// refuses the whole image with the reason, and a restore without the check leaves that stream
// empty while the others load.
TEST(ReplayFile, StartValuesNoRunReachesRefuseTheImageAndEmptyTheirStream) {
    using V = ReplayStartValues;
    struct Case {
        const char* what;
        int64_t lives, bombs, option, score;
        bool held;
    } cases[] = {
        {"a new run's", 3, 3, 0, 0, true},
        {"each at its largest", V::kMaxLives, V::kMaxBombs, V::kMaxOptionLevel, V::kMaxScore, true},
        {"none left", 0, 0, 0, 0, true},
        {"bombs of 2^31-1", 3, INT32_MAX, 0, 0, false},
        {"one bomb past the largest", 3, V::kMaxBombs + 1, 0, 0, false},
        {"bombs of -1", 3, -1, 0, 0, false},
        {"lives of 2^31-1", INT32_MAX, 3, 0, 0, false},
        {"lives of -2^31", INT32_MIN, 3, 0, 0, false},
        {"one life past the largest", V::kMaxLives + 1, 3, 0, 0, false},
        {"an option level of 3", 3, 3, V::kMaxOptionLevel + 1, 0, false},
        {"a score past the cap", 3, 3, 0, V::kMaxScore + 1, false},
        {"a score of -1", 3, 3, 0, -1, false},
        {"a score of 2^63-1", 3, 3, 0, INT64_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = GoodImage();
        // Put32 writes the low 32 bits, so INT32_MIN becomes 0x80000000 and -1 becomes 0xFFFFFFFF.
        // The score is written as two halves.
        Put32(image, 72 + 12, uint32_t(c.option));
        Put32(image, 72 + 16, uint32_t(uint64_t(c.score)));
        Put32(image, 72 + 20, uint32_t(uint64_t(c.score) >> 32));
        Put32(image, 72 + 24, uint32_t(c.bombs));
        Put32(image, 72 + 28, uint32_t(c.lives));
        std::string why;
        // The check refuses the whole image, and the reason starts with the stream's number.
        EXPECT_EQ(CheckReplayImage(image.data(), image.size(), &why), c.held);
        if (!c.held) {
            EXPECT_EQ(why.rfind("stream 0: start values no run reaches", 0), 0u) << why;
        }
        CReplay streams[kReplayStreams];
        // A restore still succeeds in every case, emptying only stream 0 when its values are
        // refused.
        ASSERT_TRUE(RestoreReplayStreams(image.data(), image.size(), streams));
        EXPECT_EQ(streams[0].RunCount(), c.held ? 2 : 0);
        EXPECT_EQ(streams[4].RunCount(), 1) << "the other stream loads";
        if (c.held) {
            EXPECT_EQ(streams[0].startLives, c.lives);
            EXPECT_EQ(streams[0].startBombs, c.bombs);
            EXPECT_EQ(streams[0].startOptionLevel, c.option);
            EXPECT_EQ(streams[0].startScore, c.score);
        }
    }
}

TEST(ReplayFile, LoadRefusesMissingFilesAndOtherMagicTexts) {
    vgtest::TempDir dir;
    std::vector<uint8_t> other = GoodImage();
    // Byte 18 is the last character of the 19-byte magic, and byte 19 is the first zero after it,
    // so both files differ only in the magic text. On every refusal, the runs already in stream 0
    // stay as they were.
    other[18] = '3';  // "VESTRIGAL REPLAY1.3"
    std::vector<uint8_t> longer = GoodImage();
    longer[19] = 'x';  // the text goes on past the magic
    vgtest::WriteBytes(dir / "other.rep", std::string(other.begin(), other.end()));
    vgtest::WriteBytes(dir / "longer.rep", std::string(longer.begin(), longer.end()));
    for (const char* name : {"missing.rep", "other.rep", "longer.rep"}) {
        CReplay streams[kReplayStreams];
        Record(streams[0], {7, 7, 7});
        EXPECT_FALSE(LoadReplayFile(dir / name, streams)) << name;
        EXPECT_EQ(Runs(streams[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{7, 1}})) << name;
    }
}

// Three frames of 0x1010 are stored, and playback returns them with 0x1000 cleared. A disabled
// Process passes the live word through without using up a stored frame, so two 0x10 frames are
// still left, and after them the live 0x20 passes.
TEST(ReplayStream, PlaybackClearsThePBitAndDisabledPassesThrough) {
    CReplay s;
    Record(s, {0x1010, 0x1010, 0x1010, 0});
    s.StartPlayback();
    EXPECT_EQ(s.Process(0), 0x10u);
    s.disabled = true;
    EXPECT_EQ(s.Process(0x1234), 0x1234u);
    s.disabled = false;
    EXPECT_EQ(s.Process(0), 0x10u);
    EXPECT_EQ(s.Process(0), 0x10u);
    EXPECT_EQ(s.Process(0x20), 0x20u);
}

}  // namespace
