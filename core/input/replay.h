// Replay streams: one stream records the input word of every frame as runs of equal words or
// plays a recording back in place of the live input. Replay files hold every non-empty stream
// with its start values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReplayRun {
    uint32_t word = 0;
    uint32_t repeat = 0;  // the run covers repeat + 1 frames
};

class CReplay {
public:
    static constexpr size_t kInitialCapacity = 131072;  // bytes
    static constexpr size_t kRecordCapacity = 102400;   // bytes: 12,800 runs
    static constexpr uint16_t kMaxRepeat = 0xFFFF;

    enum Mode { kOff = 0, kPlay = 1, kRecord = 2 };

    CReplay() = default;
    virtual ~CReplay() = default;

    // Records or plays back; returns the word the game uses this frame.
    uint32_t Process(uint32_t word);
    void StartRecording();
    // Appends the pending run (one frame short, as stored replays have it).
    void FlushRun();
    // Ends an open recording, sets the mode to off and packs the runs into a new block.
    void Finish();
    // Unpacks a block into the runs; false when it does not decode. The mode stays.
    bool LoadStream(const uint8_t* block, size_t size);

    // Back to a new stream: the record buffers freed, mode, flags, counters and start values 0.
    void Reset();
    // The stage's helpers: an empty, closed stream; and the start of a playback.
    void Clear();
    void StartPlayback();
    // Ends a playback or recording where it stands: the mode becomes off, the runs stay.
    void Stop() { mode_ = kOff; }

    const std::vector<ReplayRun>& Runs() const { return runs_; }
    int RunCount() const { return runCount_; }
    const std::vector<uint8_t>& Block() const { return block_; }
    size_t Capacity() const { return capacity_; }
    bool IsLoaded() const { return loaded_; }
    bool IsRecordingOpen() const { return recordingOpen_; }
    int GetMode() const { return mode_; }

    bool playback = false;  // set by the stage while the stream plays back
    bool disabled = false;  // words pass through untouched
    int startLives = 0;
    int startBombs = 0;
    int startOptionLevel = 0;
    int64_t startScore = 0;

private:
    void AppendRun(uint32_t word, uint32_t repeat);

    std::vector<ReplayRun> runs_;  // capacity_ / 8 entries once a buffer exists
    bool loaded_ = false;
    std::vector<uint8_t> block_;
    size_t capacity_ = kInitialCapacity;
    int runCount_ = 0;
    uint16_t pendingWord_ = 0;
    uint16_t pendingCount_ = 0;
    bool recordingOpen_ = false;
    bool firstFrame_ = false;
    int playIndex_ = 0;
    uint16_t playedWord_ = 0xFFFF;
    uint16_t playCounter_ = 0;
    int mode_ = kOff;
};

// The start values a stage's stream carries are those a run itself reaches: lives up to 20 (the
// most any item or sequence gives), bombs up to 10, an option level up to 2 and a score up to the
// display's cap; none below 0. A stream read from a file with any other value is refused.
struct ReplayStartValues {
    static constexpr int32_t kMaxLives = 20;
    static constexpr int32_t kMaxBombs = 10;
    static constexpr int32_t kMaxOptionLevel = 2;
    static constexpr int64_t kMaxScore = 9999999999LL;
    int64_t lives = 0, bombs = 0, optionLevel = 0, score = 0;
    bool Held() const {
        return lives >= 0 && lives <= kMaxLives && bombs >= 0 && bombs <= kMaxBombs && optionLevel >= 0 &&
               optionLevel <= kMaxOptionLevel && score >= 0 && score <= kMaxScore;
    }
};

constexpr int kReplayStreams = 20;
constexpr size_t kReplayHeaderSize = 712;
constexpr size_t kReplayImageSize = 2097152;
extern const char kReplayMagic[];  // "VESTRIGAL REPLAY1.2"

class CReplayFile {
public:
    CReplayFile() = default;
    virtual ~CReplayFile() = default;

    // Builds the image from the streams (finishing each non-empty one) with the player-type
    // name and difficulty of the game record.
    void Build(CReplay (&streams)[kReplayStreams], const std::string& playerType, int32_t difficulty);
    // Builds and writes the image as one file; true when it was written.
    bool Save(const std::string& path, CReplay (&streams)[kReplayStreams], const std::string& playerType,
              int32_t difficulty);

    const uint8_t* Image() const { return image_.data(); }
    size_t ImageSize() const { return imageSize_; }

private:
    std::vector<uint8_t> image_;
    size_t imageSize_ = 0;
};

// Restores the streams from a replay file image: streams with a block are loaded with their
// start values, the others cleared. Each stream stands alone: an entry whose block lies outside
// the image, or whose start values are not held (ReplayStartValues), counts as no stream, and a
// block that does not decode (or unpacks beyond a recording)
// leaves its stream without runs; the other streams load. False, with no stream changed, only for
// an image shorter than its header.
bool RestoreReplayStreams(const uint8_t* image, size_t size, CReplay (&streams)[kReplayStreams]);
// The whole check of an image from outside (a download or a ranking record's file) before any
// stream is touched: the size (header to image size), the magic text with its NUL, and every
// entry with a block lying inside the image, after the header, and decoding to runs that fit a
// recording, with start values a run can carry (ReplayStartValues). An entry with offset 0 is no
// stream.
// False with `why` (when given) saying what was refused.
bool CheckReplayImage(const uint8_t* image, size_t size, std::string* why = nullptr);
// Reads a replay file through the data-file reader; false for a missing file, another magic
// text or a file shorter than its header (then no stream changes).
bool LoadReplayFile(const std::string& path, CReplay (&streams)[kReplayStreams]);
