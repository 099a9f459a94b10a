/*
 * Records one input word per frame as runs of a word and a repeat count, encodes each finished
 * stream as a container block, and packs the blocks behind a fixed header that holds a table of
 * entries, one per stream. Recording runs StartRecording, then Process every frame, then Finish.
 * Playback needs LoadStream and then StartPlayback, after which Process returns the recorded words
 * instead of the live ones. The header holds the magic at 0, the player type at 32 and the
 * difficulty at 64. CheckReplayImage validates an image without touching any stream, and
 * RestoreReplayStreams fills all the streams from one.
 */
#include "core/input/replay.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/codec/container.h"
#include "core/file/cfile.h"
#include "platform/plat.h"

const char kReplayMagic[] = "VESTRIGAL REPLAY1.2";

namespace {

// Stream i's entry starts at 72 + 32 * i (stream 2 at 136). It holds the block offset at 0 and the
// block size at 4, then the option level at 12, the score at 16, the bombs at 24 and the lives at
// 28.
constexpr size_t kEntryOffset = 72;
constexpr size_t kEntrySize = 32;

// Bytes go least significant first, whatever the host's byte order.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t GetU64(const uint8_t* p) {
    return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32;
}

// The start values of an entry of the header, as stored (signed 32-bit counts, a signed 64-bit
// score).
ReplayStartValues EntryStartValues(const uint8_t* e) {
    ReplayStartValues v;
    v.optionLevel = int32_t(GetU32(e + 12));
    v.score = int64_t(GetU64(e + 16));
    v.bombs = int32_t(GetU32(e + 24));
    v.lives = int32_t(GetU32(e + 28));
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void CReplay::AppendRun(uint32_t word, uint32_t repeat) {
    // There is no bound check here: both callers check the run count against the capacity before
    // appending. The screen log fires once the count reaches the buffer's run capacity.
    runs_[static_cast<size_t>(runCount_)] = ReplayRun{word, repeat};
    ++runCount_;
    if (static_cast<size_t>(runCount_) >= capacity_ / sizeof(ReplayRun))
        plat::ScreenLog("レコードバッファが溢れました");
}

uint32_t CReplay::Process(uint32_t word) {
    if (disabled) return word;
    if (mode_ == kPlay) {
        // The current run plays to its end, the last one included; then the live word.
        if (playCounter_ > 0) {
            --playCounter_;
            return playedWord_;
        }
        if (playIndex_ < runCount_) {
            const ReplayRun& run = runs_[static_cast<size_t>(playIndex_)];
            // Bit 0x1000 is dropped from every played word, and the repeat is clamped to
            // kMaxRepeat.
            playedWord_ = static_cast<uint16_t>(run.word & ~0x1000u);
            playCounter_ = static_cast<uint16_t>(std::min<uint32_t>(run.repeat, kMaxRepeat));
            ++playIndex_;
            return playedWord_;
        }
        return word;
    }
    if (mode_ == kRecord) {
        // The first frame only opens a pending run with count 0. For the words A A A B, the
        // pending run reaches A with count 2, then B appends {A, 2} and opens B with count 0.
        if (firstFrame_) {
            firstFrame_ = false;
            pendingWord_ = static_cast<uint16_t>(word);
            pendingCount_ = 0;
        } else if (static_cast<size_t>(runCount_) < capacity_ / sizeof(ReplayRun)) {
            // At kMaxRepeat a new run of the same word begins, so a long hold splits into several
            // runs.
            if (word == pendingWord_ && pendingCount_ < kMaxRepeat) {
                ++pendingCount_;
            } else {
                AppendRun(pendingWord_, pendingCount_);
                pendingWord_ = static_cast<uint16_t>(word);
                pendingCount_ = 0;
            }
        }
    }
    return word;
}

void CReplay::StartRecording() {
    // A second call while recording, or while a recording is still open, does nothing. Otherwise
    // the buffer is replaced by zeroed runs of the full capacity.
    if (mode_ == kRecord || recordingOpen_) return;
    capacity_ = kRecordCapacity;
    runs_.assign(capacity_ / sizeof(ReplayRun), ReplayRun{});
    runCount_ = 0;
    firstFrame_ = true;
    playback = false;
    pendingWord_ = 0;
    pendingCount_ = 0;
    disabled = false;
    recordingOpen_ = true;
    mode_ = kRecord;
}

void CReplay::FlushRun() {
    // A pending count of 0 stores nothing. Otherwise the pending word is stored with its count
    // less one.
    if (mode_ != kRecord || pendingCount_ == 0) return;
    if (static_cast<size_t>(runCount_) >= capacity_ / sizeof(ReplayRun)) return;
    AppendRun(pendingWord_, pendingCount_ - 1u);
    pendingWord_ = 0;
    pendingCount_ = 0;
    firstFrame_ = true;
}

void CReplay::Finish() {
    if (recordingOpen_) {
        FlushRun();
        recordingOpen_ = false;
    }
    mode_ = kOff;
    // Each run becomes 8 bytes, the word followed by the repeat, and the whole list is wrapped by
    // BuildContainer. The mode is off afterwards, so Process passes words through unchanged.
    std::vector<uint8_t> bytes(static_cast<size_t>(runCount_) * sizeof(ReplayRun));
    for (int i = 0; i < runCount_; ++i) {
        PutU32(bytes.data() + i * 8, runs_[static_cast<size_t>(i)].word);
        PutU32(bytes.data() + i * 8 + 4, runs_[static_cast<size_t>(i)].repeat);
    }
    block_ = BuildContainer(bytes.data(), bytes.size());
}

bool CReplay::LoadStream(const uint8_t* block, size_t size) {
    // The old runs are dropped before any check, so a failed load leaves the stream with no runs.
    // A later playback of it then returns the live word.
    recordingOpen_ = false;
    runs_.clear();
    runCount_ = 0;
    // A recording never holds more than its buffer: refuse larger claims before unpacking.
    if (!block || size < kContainerHeaderSize || GetU32(block + 16) > kRecordCapacity) return false;
    ContainerRead read = ParseContainer(block, size, 0);
    if (!read.ok()) return false;
    // The decoded bytes divided by the run size give the run count; leftover bytes shorter than a
    // run are ignored.
    capacity_ = read.record.size();
    runCount_ = static_cast<int>(capacity_ / sizeof(ReplayRun));
    runs_.resize(static_cast<size_t>(runCount_));
    for (int i = 0; i < runCount_; ++i) {
        runs_[static_cast<size_t>(i)] =
            ReplayRun{GetU32(read.record.data() + i * 8), GetU32(read.record.data() + i * 8 + 4)};
    }
    block_.assign(block, block + size);
    loaded_ = true;
    return true;
}

// The start values are left as they were; only the runs, flags and mode are cleared.
void CReplay::Clear() {
    recordingOpen_ = false;
    playback = false;
    disabled = false;
    runs_.clear();
    runs_.shrink_to_fit();
    runCount_ = 0;
    mode_ = kOff;
}

// Nothing checks that a stream was loaded: with no runs, Process returns the live word at once.
void CReplay::StartPlayback() {
    recordingOpen_ = false;
    playback = true;
    disabled = false;
    playIndex_ = 0;
    playedWord_ = 0;
    playCounter_ = 0;
    mode_ = kPlay;
}

// ---------------------------------------------------------------------------------------------

void CReplayFile::Build(CReplay (&streams)[kReplayStreams], const std::string& playerType,
                        int32_t difficulty) {
    // The whole fixed-size image is zero-filled, so the entries of skipped streams read offset 0,
    // which CheckReplayImage treats as no stream.
    image_.assign(kReplayImageSize, 0);
    // The size includes the terminating zero, so the magic is copied, and later compared, together
    // with it.
    std::memcpy(image_.data(), kReplayMagic, sizeof kReplayMagic);
    // A longer player type is cut to 31 bytes, which leaves the last byte of its 32-byte field
    // zero.
    std::memcpy(image_.data() + 32, playerType.data(), std::min<size_t>(playerType.size(), 31));
    PutU32(image_.data() + 64, static_cast<uint32_t>(difficulty));
    size_t end = kReplayHeaderSize;
    for (int i = 0; i < kReplayStreams; ++i) {
        CReplay& s = streams[i];
        // A stream without runs is not finished, and its entry stays zero.
        if (s.RunCount() <= 0) continue;
        s.Finish();
        const std::vector<uint8_t>& block = s.Block();
        if (block.size() > image_.size() - end) continue;  // cannot happen for bounded streams
        std::memcpy(image_.data() + end, block.data(), block.size());
        uint8_t* e = image_.data() + kEntryOffset + kEntrySize * static_cast<size_t>(i);
        PutU32(e, static_cast<uint32_t>(end));
        PutU32(e + 4, static_cast<uint32_t>(block.size()));
        PutU32(e + 12, static_cast<uint32_t>(s.startOptionLevel));
        PutU64(e + 16, static_cast<uint64_t>(s.startScore));
        PutU32(e + 24, static_cast<uint32_t>(s.startBombs));
        PutU32(e + 28, static_cast<uint32_t>(s.startLives));
        end += block.size();
    }
    // Only the header plus the blocks placed so far is written by Save, not the whole fixed image.
    imageSize_ = end;
}

bool CReplayFile::Save(const std::string& path, CReplay (&streams)[kReplayStreams],
                       const std::string& playerType, int32_t difficulty) {
    Build(streams, playerType, difficulty);
    return plat::WriteWholeFile(path, image_.data(), imageSize_) == 0;
}

bool RestoreReplayStreams(const uint8_t* image, size_t size, CReplay (&streams)[kReplayStreams]) {
    if (!image || size < kReplayHeaderSize) return false;
    for (int i = 0; i < kReplayStreams; ++i) {
        const uint8_t* e = image + kEntryOffset + kEntrySize * static_cast<size_t>(i);
        // Reading the fields as 64-bit and comparing offset with size minus blockSize, once
        // blockSize is within size, cannot wrap. For size 1000, blockSize 200 and offset 900, the
        // entry is refused because 900 is above 800.
        const uint64_t offset = GetU32(e);
        const uint64_t blockSize = GetU32(e + 4);
        CReplay& s = streams[i];
        const ReplayStartValues start = EntryStartValues(e);
        // A block that lies (even partly) outside the file counts as no stream, as do start values
        // no run reaches.
        if (offset < kReplayHeaderSize || blockSize > size || offset > size - blockSize || !start.Held()) {
            s.Clear();
            continue;
        }
        // A block that does not decode leaves only its own stream without runs.
        s.LoadStream(image + offset, static_cast<size_t>(blockSize));
        // The start values are set even when the block failed to decode.
        s.startOptionLevel = static_cast<int>(start.optionLevel);
        s.startScore = start.score;
        s.startBombs = static_cast<int>(start.bombs);
        s.startLives = static_cast<int>(start.lives);
    }
    return true;
}

bool CheckReplayImage(const uint8_t* image, size_t size, std::string* why) {
    const auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (!image || size < kReplayHeaderSize) return refuse("shorter than a replay's header");
    if (size > kReplayImageSize) return refuse("larger than a replay");
    if (std::memcmp(image, kReplayMagic, sizeof kReplayMagic) != 0)
        return refuse("not a replay (magic text)");
    for (int i = 0; i < kReplayStreams; ++i) {
        const uint8_t* e = image + kEntryOffset + kEntrySize * static_cast<size_t>(i);
        const uint64_t offset = GetU32(e);
        const uint64_t blockSize = GetU32(e + 4);
        // An offset of 0 marks an unused entry. RestoreReplayStreams refuses it as lying inside
        // the header and clears that stream.
        if (offset == 0) continue;
        const std::string stream = "stream " + std::to_string(i) + ": ";
        if (offset < kReplayHeaderSize || blockSize > size || offset > size - blockSize)
            return refuse(stream + "its block lies outside the file");
        if (const ReplayStartValues v = EntryStartValues(e); !v.Held()) {
            return refuse(stream + "start values no run reaches (lives " + std::to_string(v.lives) +
                          ", bombs " + std::to_string(v.bombs) + ", option level " +
                          std::to_string(v.optionLevel) + ", score " + std::to_string(v.score) + ")");
        }
        // The decode is tried on a throwaway object, so a check changes none of the caller's
        // streams.
        CReplay probe;
        if (!probe.LoadStream(image + offset, static_cast<size_t>(blockSize)))
            return refuse(stream + "its block does not decode to a recording");
    }
    return true;
}

bool LoadReplayFile(const std::string& path, CReplay (&streams)[kReplayStreams]) {
    CFile file;
    // Load returns true on failure.
    if (file.Load(path.c_str()) || file.size < static_cast<int32_t>(kReplayHeaderSize) ||
        static_cast<size_t>(file.size) > kReplayImageSize) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(file.data);
    // The magic text must end within the first 32 bytes and match exactly; strnlen never scans
    // past 32 bytes.
    if (strnlen(text, 32) == 32 || std::strcmp(text, kReplayMagic) != 0) return false;
    return RestoreReplayStreams(file.data, static_cast<size_t>(file.size), streams);
}

void CReplay::Reset() {
    *this = CReplay();
    // The assignment resets every field to its default, and the swaps leave both vectors with no
    // storage.
    std::vector<ReplayRun>().swap(runs_);
    std::vector<uint8_t>().swap(block_);
}
