// The ranking board's records and replays: up to 100 records read from the ranking server's
// profile script (a form POST) or from the local records of the system save, and the input
// replay of a record, downloaded or read from the user folder, checked whole and loaded into the
// input streams. Nothing is uploaded. Every network failure (refused, unreachable, time-out, a
// status other than 200, an oversized or foreign answer) gives an empty board or no replay.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/input/replay.h"
#include "core/net/net_threads.h"

class CRankingEntry {
public:
    static constexpr int kFields = 16;

    // Field n (1-16) as received, Shift-JIS bytes.
    std::string& Field(int n) { return fields[static_cast<size_t>(n - 1)]; }
    const std::string& Field(int n) const { return fields[static_cast<size_t>(n - 1)]; }

    std::array<std::string, kFields> fields;
    uint64_t score = 0;       // field 6 as an unsigned decimal number (ParseBoardScore)
    int32_t localReplay = 0;  // the replay file number of a local record
};

// The player type of a field-5 text: 0, 1 or 2 for the three named types, 3 for any other.
int RankingPlayerType(const std::string& name);
// Difficulty and speed scale of a field-4 text ("EASY" 2 and 0.8, "NORMAL" 3 and 1.0, "HARD" 4
// and 1.1); false, with both unchanged, for any other text.
bool RankingDifficulty(const std::string& text, int32_t& difficulty, float& speedScale);

// Reads the profile script's answer into at most `capacity` entries: each record is the marker
// "--data-- " followed by 16 fields ended by ','; text after the 16th comma up to the next marker
// is skipped. The text is Shift-JIS: a lead byte takes the next byte with it, so the marker and
// the comma count only at character starts. A NUL byte ends the text. Returns the records read.
int ParseRankingBoard(const std::string& text, CRankingEntry* entries, int capacity);
// A board's score field: its leading decimal digits, held to the largest value the column holds
// (UINT64_MAX) rather than wrapped; 0 without digits.
uint64_t ParseBoardScore(const std::string& text);

// The server-supplied replay name of field 16 is used in a request path only when it is 1-256
// characters of letters, digits and "-._~!$&'()*+;=:@/", holds no "..", does not start with "/"
// and has no empty path step.
bool IsSafeReplayName(const std::string& name);

// One local ranking record (716 bytes) of the system save copied into an entry; fields 1 and 15
// keep what they held. Text fields end at their NUL or at the field's end.
void ReadLocalRankingRecord(const uint8_t* record, CRankingEntry& entry);

class CRankingClient {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr size_t kMaxBoardBytes = size_t(1) << 20;
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kReceiveTimeoutMs = 5000;
    static constexpr int kDeadlineMs = 15000;

    static const char kQueryAll[];
    static const char kQueryByKey[];
    static const char kQueryByKeyExact[];

    // Normal mode; the server named by the game definition (else the default host, port 80).
    CRankingClient();
    // Stops the request or download under way (Cancel).
    virtual ~CRankingClient();

    void SetNormalMode();
    void SetExMode();
    int Mode() const { return mode_; }

    // The server (host without scheme or path; port 1-65535) and the network deadlines.
    void SetServer(const std::string& host, int port);
    void SetTimeouts(int connectMs, int receiveMs, int deadlineMs);

    // The local records of the current mode, up to the first record with an empty field 3.
    void LoadLocal();
    // The board queries (page 1, at most 100 records). A key is percent-encoded beyond letters,
    // digits and "-._~".
    void RequestAll();
    void RequestByKey(const std::string& key);
    void RequestByKeyExact(const std::string& key);
    // Posts the query to the profile script and reads the answer; an empty board on any failure.
    // In the background (SetBackground) the request runs on a thread of its own and the board
    // stays empty until Poll takes its answer in.
    void Request(const std::string& query);

    // Board requests and replay downloads run off the calling thread: the frame loop never waits
    // on the server.
    void SetBackground(bool on) { background_ = on; }
    // A board request or a replay download is under way.
    bool Loading() const { return pending_ != nullptr || pendingReplay_ != nullptr; }
    bool BoardLoading() const { return pending_ != nullptr; }
    bool ReplayLoading() const { return pendingReplay_ != nullptr; }
    // Takes a finished background answer in; true when it did (the board is then current).
    bool Poll();
    // Forgets the request or download under way: its exchange is stopped (its thread ends
    // within kNetStopSliceMs, see net_threads.h) and its answer is dropped. A new board request or
    // local list drops them as well. The threads are never detached: StopNetThreads joins them.
    void Cancel();
    // The last board request failed (refused, unreachable, timed out, a status other than 200, an
    // oversized answer), as against a board that is merely empty.
    bool Failed() const { return failed_; }

    // The replay of entry n into the streams: the game record's difficulty and speed scale are set
    // from field 4 first (whatever follows), then the replay is fetched and checked whole before
    // any stream changes. False, with the streams untouched, when it cannot be loaded.
    bool PlayNetReplay(int n, CReplay (&streams)[kReplayStreams]);
    bool PlayLocalReplay(int n, CReplay (&streams)[kReplayStreams]);
    // The same into the input reader's streams.
    bool PlayNetReplay(int n);
    bool PlayLocalReplay(int n);

    // The download of entry n's replay as PlayNetReplay does it, but in two steps, so that the
    // frame loop goes on meanwhile: the difficulty is set and the name checked at once, the
    // download runs on a thread of its own in the background (at once otherwise), and
    // PollReplay takes the body in and checks it whole before any stream changes. False, with
    // nothing under way, for an entry that does not exist or a name that is never asked for.
    bool RequestNetReplay(int n);
    enum class ReplayPoll { kNone, kLoading, kLoaded, kRefused };
    // kLoading while the download is under way, kNone when none was asked for; else the replay
    // went into the streams (kLoaded) or was refused with the streams untouched (kRefused).
    ReplayPoll PollReplay(CReplay (&streams)[kReplayStreams]);
    ReplayPoll PollReplay();

    // The URLs of the current mode and the local replay file of entry n.
    const std::string& ProfileUrl() const { return profileUrl_; }
    const std::string& BaseUrl() const { return baseUrl_; }
    static std::string LocalReplayPath(int32_t number);

    int Count() const { return count_; }
    const CRankingEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    CRankingEntry& Entry(int i) { return entries_[static_cast<size_t>(i)]; }

private:
    // A board fetched on a thread of its own.
    struct Fetch {
        std::atomic<bool> done{false};
        bool ok = false;
        int count = 0;
        std::array<CRankingEntry, kMaxEntries> entries;
        NetStopFlag stop = MakeNetStopFlag();
    };
    void RunFetch(Fetch& fetch, const std::string& query) const;
    bool StartNetReplay(int n, bool background);
    // A replay downloaded on a thread of its own.
    struct ReplayFetch {
        std::atomic<bool> done{false};
        std::string body;
        NetStopFlag stop = MakeNetStopFlag();
    };
    // What a replay download needs, copied for its thread.
    struct ReplaySource {
        std::string url;
        int port, connectMs, receiveMs, deadlineMs;
        std::string Download(const NetStopFlag& stop) const;
    };

    void SetUrls(const char* profilePath, const char* basePath);
    bool HasEntry(int n) const { return n >= 0 && n < count_; }

    int count_ = 0;
    std::array<CRankingEntry, kMaxEntries> entries_;
    std::string profileUrl_, baseUrl_;
    int mode_ = 0;
    std::string host_;
    int port_ = 80;
    int connectMs_ = kConnectTimeoutMs, receiveMs_ = kReceiveTimeoutMs, deadlineMs_ = kDeadlineMs;
    bool background_ = false;
    bool failed_ = false;
    std::shared_ptr<Fetch> pending_;
    std::shared_ptr<ReplayFetch> pendingReplay_;
};
