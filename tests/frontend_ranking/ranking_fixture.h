// Shared pieces of the ranking tests: the canned answers of a loopback ranking server, replay
// images and local ranking records.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/replay.h"
#include "core/save/global_flag.h"
#include "tests/core_http/loopback_server.h"

namespace rankingtest {

inline std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

inline std::string Status(int code, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(code) + " Nope\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// One board record with 16 fields (the 16th is the replay name).
inline std::string Record(const std::string& no, const std::string& difficulty, const std::string& type,
                          const std::string& score, const std::string& name, const std::string& mode = "",
                          const std::string& replay = "r0001.rep") {
    return "--data-- " + no + ",a,b," + difficulty + "," + type + "," + score + "," + name + ",CPU3GHz,x," + mode +
           ",,,,,," + replay + ",";
}

// The body of a request as the server logged it.
inline std::string BodyOf(const std::string& request) {
    const size_t head = request.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : request.substr(head + 4);
}
inline std::string RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

// A replay image whose streams `withRuns` hold a few frames, each stream starting with
// lives = 10 + its index and score = 1000 x its index.
inline std::vector<uint8_t> ReplayImage(const std::vector<int>& withRuns) {
    CReplay streams[kReplayStreams];
    for (int i : withRuns) {
        CReplay& s = streams[i];
        s.StartRecording();
        for (int f = 0; f < 30; ++f) s.Process(f < 10 ? 0x10u : 0x1u);
        s.Finish();
        s.startLives = 10 + i;
        s.startBombs = 3;
        s.startOptionLevel = 2;
        s.startScore = 1000 * i;
    }
    CReplayFile file;
    file.Build(streams, "PELZORIN-MAN", 4);
    return std::vector<uint8_t>(file.Image(), file.Image() + file.ImageSize());
}

inline std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Writes local ranking record i of the system save record: score, replay number and the texts
// of fields 3, 4, 5, 7, 10 and 16 (the others are "f<n>").
struct LocalRecord {
    uint64_t score;
    int32_t replay;
    std::string field3, difficulty, type, name, mode;
};
inline void WriteLocalRecord(CGlobalFlag& flag, int i, const LocalRecord& r) {
    uint8_t* p = flag.RankingRecord(i);
    std::memset(p, 0, globalflag::kRankingRecordSize);
    for (int b = 0; b < 8; ++b) p[b] = static_cast<uint8_t>(r.score >> (8 * b));
    for (int b = 0; b < 4; ++b) p[8 + b] = static_cast<uint8_t>(static_cast<uint32_t>(r.replay) >> (8 * b));
    auto put = [p](size_t at, const std::string& text) { std::memcpy(p + at, text.data(), text.size()); };
    put(12, "f2");
    put(44, r.field3);
    put(76, r.difficulty);
    put(108, r.type);
    put(140, std::to_string(r.score));
    put(172, r.name);
    put(236, "Intel(R) Core(TM) i7");
    put(300, "f9");
    put(332, r.mode);
    put(396, "local.rep");
    put(460, "f11");
    put(652, "f14");
}

}  // namespace rankingtest
