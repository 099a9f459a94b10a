/*
 * Fetches ranking boards and replays for the ranking screen. A board comes from the system save's
 * local records (LoadLocal) or from a form POST to the current mode's profile script;
 * ParseRankingBoard splits that answer into entries. In the background the fetch runs on a net
 * thread into a shared Fetch, and Poll copies it into entries_ once done is set. Replays work in
 * the same two steps: StartNetReplay sets the difficulty, checks the field-16 name and downloads
 * into a ReplayFetch, and PollReplay checks the whole image before RestoreReplayStreams changes
 * any stream. Cancel raises both stop flags and drops both answers, and Request and LoadLocal call
 * it first, so only the newest request is ever taken in.
 */
#include "frontend/ranking/ranking_client.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/app/cmain.h"
#include "core/app/default_settings.h"
#include "core/base/folders.h"
#include "core/net/http2.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/util/text.h"
#include "platform/files/files.h"

namespace {

// Every board record starts with this marker; ParseRankingBoard skips to just past it before
// reading each record.
constexpr std::string_view kMarker = "--data-- ";
constexpr const char* kNormalProfile = "/tolvimar31/profile.cgi";
constexpr const char* kNormalBase = "/tolvimar31/";
constexpr const char* kExProfile = "/tolvimarex31/profile.cgi";
constexpr const char* kExBase = "/tolvimarex31/";

// A zero-terminated text inside a fixed field.
std::string FixedText(const uint8_t* p, size_t size) {
    const char* text = reinterpret_cast<const char*>(p);
    return std::string(text, strnlen(text, size));
}

// Little-endian: the loop builds the value from byte 7 down, so p[0] is the lowest byte. For
// example, bytes 01 02 00 00 00 00 00 00 give 0x0201, which is 513.
uint64_t U64At(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The bytes EncodeKey copies unchanged; IsSafeReplayName accepts them as well.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so each byte of a two-byte Shift-JIS character is encoded on its own. A
// space (0x20) becomes "%20" and a byte 0x83 becomes "%83", with uppercase hex digits.
std::string EncodeKey(const std::string& key) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : key) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The query with the page (1), the key and the maximum (100) in place of its %d, %s, %d.
std::string FormatQuery(const char* format, const std::string& key) {
    std::string out;
    int number = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += number++ == 0 ? "1" : std::to_string(CRankingClient::kMaxEntries);
            // Skips the conversion letter, so the loop's own ++p moves past both characters.
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            out += EncodeKey(key);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Starts from the record's current values, so a field-4 text RankingDifficulty does not know
// leaves the game record unchanged. Without g_GameData nothing is touched.
void ApplyDifficulty(const std::string& text) {
    if (!g_GameData) return;
    int32_t difficulty = g_GameData->GetDifficulty();
    float speed = g_GameData->speedFactor;
    if (!RankingDifficulty(text, difficulty, speed)) return;
    g_GameData->SetDifficulty(difficulty);
    g_GameData->speedFactor = speed;
}

// Checks the image whole, then restores the streams from it.
bool RestoreChecked(const uint8_t* image, size_t size, CReplay (&streams)[kReplayStreams]) {
    std::string why;
    // The reason is only logged. On a refused image the streams are never handed to
    // RestoreReplayStreams.
    if (!CheckReplayImage(image, size, &why)) {
        std::fprintf(stderr, "[ranking] replay refused: %s\n", why.c_str());
        return false;
    }
    return RestoreReplayStreams(image, size, streams);
}

// The input reader's streams when g_Main exists, else g_ReplayStreams. Callers treat a null result
// as having nowhere to load a replay.
CReplay (*InputStreams())[kReplayStreams] {
    if (g_Main) return &g_Main->input.replays;
    return g_ReplayStreams;
}

}  // namespace

// Each template holds two %d and, in the key forms, one %s, which FormatQuery fills in. The three
// differ only in the key, type and label parameters: empty key, "or" with label 3, and "eq" with
// label 2.
const char CRankingClient::kQueryAll[] =
    "?page=%d&key=&type=or&label=&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_mode=4&sort_item="
    "4&"
    "hor=1&max=%d&tpl=view&view=dammy";
const char CRankingClient::kQueryByKey[] =
    "?page=%d&key=%s&type=or&label=3&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_mode=4&sort_"
    "item=4&"
    "hor=1&max=%d&tpl=view&view=dammy";
const char CRankingClient::kQueryByKeyExact[] =
    "?page=%d&key=%s&type=eq&label=2&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_mode=4&sort_"
    "item=4&"
    "hor=1&max=%d&tpl=view&view=dammy";

// An exact, case-sensitive match, so any other spelling falls to type 3.
int RankingPlayerType(const std::string& name) {
    if (name == "TOLVIMAR-MAN") return 0;
    if (name == "PELZORIN-MAN") return 1;
    if (name == "QUESSRA-MAN") return 2;
    return 3;
}

bool RankingDifficulty(const std::string& text, int32_t& difficulty, float& speedScale) {
    if (text == "HARD") {
        difficulty = 4;
        speedScale = 1.1f;
    } else if (text == "NORMAL") {
        difficulty = 3;
        speedScale = 1.0f;
    } else if (text == "EASY") {
        difficulty = 2;
        speedScale = 0.8f;
    } else {
        return false;
    }
    return true;
}

uint64_t ParseBoardScore(const std::string& text) {
    // Past the largest the column holds, the score stays there: a wrapped number is a wrong one.
    uint64_t value = 0;
    for (const char c : text) {
        // Stops at the first non-digit: "123x" gives 123, while "" and "-5" give 0.
        if (c < '0' || c > '9') break;
        const uint64_t digit = uint64_t(c - '0');
        // value*10+digit overflows exactly when value > (UINT64_MAX-digit)/10. Take value
        // 1844674407370955161: digit 6 gives a limit of 1844674407370955160, so the result is
        // UINT64_MAX. Digit 5 gives a limit of 1844674407370955161 and reaches UINT64_MAX exactly.
        if (value > (UINT64_MAX - digit) / 10u) return UINT64_MAX;
        value = value * 10u + digit;
    }
    return value;
}

int ParseRankingBoard(const std::string& text, CRankingEntry* entries, int capacity) {
    const char* cursor = text.c_str();
    // A non-positive capacity, or a first SkipPastToken call that does not return 0, yields an
    // empty board.
    if (capacity <= 0 || SkipPastToken(cursor, kMarker) != 0) return 0;
    int count = 0;
    for (;;) {
        CRankingEntry& e = entries[count];
        // Fields 1 to 16 are taken in order from the cursor. Only field 6 is also kept as a
        // number.
        for (int f = 1; f <= CRankingEntry::kFields; ++f) e.Field(f) = ReadCommaField(cursor);
        e.score = ParseBoardScore(e.Field(6));
        ++count;
        // Stops at `capacity` so entries is never written past its end, or when no further marker
        // is found after a record.
        if (count >= capacity || SkipPastToken(cursor, kMarker) != 0) break;
    }
    return count;
}

bool IsSafeReplayName(const std::string& name) {
    // The name is appended to the mode's base URL. A leading '/', any "..", a "//" or a trailing
    // '/' would step outside that path or leave an empty step, so the name is rejected.
    if (name.empty() || name.size() > 256 || name[0] == '/') return false;
    if (name.find("..") != std::string::npos || name.find("//") != std::string::npos) return false;
    if (name.back() == '/') return false;
    static constexpr std::string_view kAllowed = "-._~!$&'()*+;=:@/";
    // Every byte must be unreserved or in kAllowed. Bytes of 0x80 and above, '%', '?', '#' and
    // spaces are refused, so the name goes into the URL without encoding.
    for (unsigned char c : name) {
        if (!Unreserved(c) && kAllowed.find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
}

void ReadLocalRankingRecord(const uint8_t* r, CRankingEntry& e) {
    // Bytes 0 to 7 hold the score and bytes 8 to 11 the replay file number, both little-endian.
    e.score = U64At(r);
    e.localReplay = static_cast<int32_t>(uint32_t(r[8]) | uint32_t(r[9]) << 8 | uint32_t(r[10]) << 16 |
                                         uint32_t(r[11]) << 24);
    struct Place {
        int field;
        size_t offset, size;
    };
    // Ordered by offset, not by field number: field 16 sits between fields 10 and 11. The last
    // field ends at 652+64 = 716, the record size.
    static constexpr Place kPlaces[] = {
        {2, 12, 32},   {3, 44, 32},   {4, 76, 32},   {5, 108, 32},  {6, 140, 32},
        {7, 172, 64},  {8, 236, 64},  {9, 300, 32},  {10, 332, 64}, {16, 396, 64},
        {11, 460, 64}, {12, 524, 64}, {13, 588, 64}, {14, 652, 64},
    };
    for (const Place& p : kPlaces) e.Field(p.field) = FixedText(r + p.offset, p.size);
}

CRankingClient::CRankingClient() {
    if (g_DefaultSettings) {
        SetServer(g_DefaultSettings->rankingHost, g_DefaultSettings->rankingPort);
    } else {
        SetServer(CDefaultSettings::kDefaultRankingHost, 80);
    }
    SetNormalMode();
}

void CRankingClient::SetServer(const std::string& host, int port) {
    host_ = host;
    port_ = port;
    // The URLs embed the host, so they are rebuilt for the current mode. A server change in EX
    // mode keeps the EX paths.
    SetUrls(mode_ == 1 ? kExProfile : kNormalProfile, mode_ == 1 ? kExBase : kNormalBase);
}

void CRankingClient::SetTimeouts(int connectMs, int receiveMs, int deadlineMs) {
    connectMs_ = connectMs;
    receiveMs_ = receiveMs;
    deadlineMs_ = deadlineMs;
}

void CRankingClient::SetUrls(const char* profilePath, const char* basePath) {
    // The port is not part of the URL; RunFetch and Download pass it to CHTTP2 separately.
    profileUrl_ = "http://" + host_ + profilePath;
    baseUrl_ = "http://" + host_ + basePath;
}

void CRankingClient::SetNormalMode() {
    mode_ = 0;
    SetUrls(kNormalProfile, kNormalBase);
}

void CRankingClient::SetExMode() {
    mode_ = 1;
    SetUrls(kExProfile, kExBase);
}

void CRankingClient::LoadLocal() {
    count_ = 0;
    failed_ = false;
    // Drops any network board still awaited, so a late answer cannot replace the local list.
    Cancel();
    if (!g_GlobalFlag) return;
    // Only records whose field 10 (offset 332) names the current mode are listed. A record that
    // does not match is skipped without ending the scan.
    const std::string wanted = mode_ == 1 ? "EXMODE" : "NORMALMODE";
    for (int i = 0; i < static_cast<int>(globalflag::kRankingRecordCount) && count_ < kMaxEntries; ++i) {
        const uint8_t* r = g_GlobalFlag->RankingRecord(i);
        if (!r || r[44] == 0) break;  // field 3 empty: the end of the used records
        if (FixedText(r + 332, 64) != wanted) continue;
        ReadLocalRankingRecord(r, entries_[static_cast<size_t>(count_)]);
        ++count_;
    }
}

void CRankingClient::RequestAll() {
    Request(FormatQuery(kQueryAll, std::string()));
}

void CRankingClient::RequestByKey(const std::string& key) {
    Request(FormatQuery(kQueryByKey, key));
}

void CRankingClient::RequestByKeyExact(const std::string& key) {
    Request(FormatQuery(kQueryByKeyExact, key));
}

// Reads nothing of the client but its settings, so that it can run on a thread of its own.
void CRankingClient::RunFetch(Fetch& fetch, const std::string& query) const {
    CHTTP2 http;
    http.SetPort(port_);
    http.SetTimeouts(connectMs_, receiveMs_);
    http.SetDeadline(deadlineMs_);
    // The answer is capped at kMaxBoardBytes (1 MiB).
    http.SetMaxResponseSize(kMaxBoardBytes);
    // Lets Cancel end the exchange from another thread.
    http.SetStopFlag(fetch.stop);
    fetch.ok = http.Post(profileUrl_, query);
    // The answer is parsed only after a successful Post; on failure count stays 0, which gives an
    // empty board.
    if (fetch.ok) fetch.count = ParseRankingBoard(http.Response(), fetch.entries.data(), kMaxEntries);
}

void CRankingClient::Request(const std::string& query) {
    count_ = 0;
    failed_ = false;
    // Any earlier board or replay is stopped and dropped before the new fetch starts.
    Cancel();
    auto fetch = std::make_shared<Fetch>();
    // In the foreground the board is fetched, marked done and taken in at once, so Count and
    // Failed are current when Request returns.
    if (!background_) {
        RunFetch(*fetch, query);
        fetch->done = true;
        pending_ = fetch;
        Poll();
        return;
    }
    // The thread holds its own copy of the settings and of the answer's place: a client (or a
    // screen) gone before the answer leaves it nothing to touch.
    auto settings = std::make_shared<CRankingClient>();
    settings->SetServer(host_, port_);
    settings->SetTimeouts(connectMs_, receiveMs_, deadlineMs_);
    // The copy's own constructor and SetServer left it in normal mode, so an EX profile URL has to
    // be copied across directly.
    settings->profileUrl_ = profileUrl_;
    StartNetThread(fetch->stop, [settings, fetch, query] {
        settings->RunFetch(*fetch, query);
        fetch->done = true;
    });
    // The client and the thread share the Fetch, and Poll reads it once done is set.
    pending_ = fetch;
}

CRankingClient::~CRankingClient() {
    Cancel();
}

void CRankingClient::Cancel() {
    // The flags are raised before the pointers are dropped. A running thread keeps its own
    // shared_ptr, so the Fetch outlives the client's reset.
    if (pending_) *pending_->stop = true;
    if (pendingReplay_) *pendingReplay_->stop = true;
    pending_.reset();
    pendingReplay_.reset();
}

bool CRankingClient::Poll() {
    // Returns false with nothing pending, or while the thread has not yet set done.
    if (!pending_ || !pending_->done) return false;
    const std::shared_ptr<Fetch> fetch = std::move(pending_);
    pending_.reset();
    failed_ = !fetch->ok;
    count_ = fetch->count;
    // Only the first count entries are copied. Older entries past that stay in entries_ but lie
    // outside Count.
    for (int i = 0; i < count_; ++i)
        entries_[static_cast<size_t>(i)] = fetch->entries[static_cast<size_t>(i)];
    return true;
}

std::string CRankingClient::ReplaySource::Download(const NetStopFlag& stop) const {
    CHTTP2 http;
    http.SetPort(port);
    http.SetTimeouts(connectMs, receiveMs);
    http.SetDeadline(deadlineMs);
    // A replay answer is capped at kReplayImageSize.
    http.SetMaxResponseSize(kReplayImageSize);
    http.SetStopFlag(stop);
    return http.GetString(url);
}

bool CRankingClient::PlayNetReplay(int n, CReplay (&streams)[kReplayStreams]) {
    // Always runs in the foreground, so PollReplay finds done set and never returns kLoading here.
    return StartNetReplay(n, false) && PollReplay(streams) == ReplayPoll::kLoaded;
}

bool CRankingClient::RequestNetReplay(int n) {
    return StartNetReplay(n, background_);
}

bool CRankingClient::StartNetReplay(int n, bool background) {
    pendingReplay_.reset();
    if (!HasEntry(n)) return false;
    const CRankingEntry& e = entries_[static_cast<size_t>(n)];
    // Applied before the name check, so a refused name still leaves the record's difficulty and
    // speed scale set.
    ApplyDifficulty(e.Field(4));
    if (!IsSafeReplayName(e.Field(16))) return false;
    // Everything the download needs is copied into source, so the thread never reads the client.
    const ReplaySource source{baseUrl_ + e.Field(16), port_, connectMs_, receiveMs_, deadlineMs_};
    auto fetch = std::make_shared<ReplayFetch>();
    if (background) {
        // The thread holds its own copy of the source and of the answer's place: a client gone
        // before the answer leaves it nothing to touch.
        StartNetThread(fetch->stop, [source, fetch] {
            fetch->body = source.Download(fetch->stop);
            fetch->done = true;
        });
    } else {
        fetch->body = source.Download(fetch->stop);
        fetch->done = true;
    }
    pendingReplay_ = std::move(fetch);
    return true;
}

CRankingClient::ReplayPoll CRankingClient::PollReplay(CReplay (&streams)[kReplayStreams]) {
    if (!pendingReplay_) return ReplayPoll::kNone;
    if (!pendingReplay_->done) return ReplayPoll::kLoading;
    // Taken out of pendingReplay_, so the next poll returns kNone.
    const std::shared_ptr<ReplayFetch> fetch = std::move(pendingReplay_);
    pendingReplay_.reset();
    const std::string& body = fetch->body;
    return RestoreChecked(reinterpret_cast<const uint8_t*>(body.data()), body.size(), streams)
               ? ReplayPoll::kLoaded
               : ReplayPoll::kRefused;
}

CRankingClient::ReplayPoll CRankingClient::PollReplay() {
    CReplay(*streams)[kReplayStreams] = InputStreams();
    // With streams available this delegates to the other overload. With none and nothing pending
    // it returns kNone; otherwise it waits for done and then drops the body as refused.
    if (streams || !pendingReplay_) return streams ? PollReplay(*streams) : ReplayPoll::kNone;
    if (!pendingReplay_->done) return ReplayPoll::kLoading;
    pendingReplay_.reset();
    return ReplayPoll::kRefused;  // nowhere to put it
}

std::string CRankingClient::LocalReplayPath(int32_t number) {
    char name[48];
    // Number 3 gives "replay03.replay"; numbers with more digits are written in full, such as
    // "replay100.replay".
    std::snprintf(name, sizeof name, "replay%02d.replay", number);
    return g_UserFolder + "savedata\\" + name;
}

bool CRankingClient::PlayLocalReplay(int n, CReplay (&streams)[kReplayStreams]) {
    if (!HasEntry(n)) return false;
    const CRankingEntry& e = entries_[static_cast<size_t>(n)];
    ApplyDifficulty(e.Field(4));
    // The read is capped at kReplayImageSize; a failed read leaves the streams untouched.
    auto bytes = plat::ReadWholeFile(LocalReplayPath(e.localReplay), kReplayImageSize);
    if (!bytes.ok()) return false;
    return RestoreChecked(bytes.value.data(), bytes.value.size(), streams);
}

bool CRankingClient::PlayNetReplay(int n) {
    CReplay(*streams)[kReplayStreams] = InputStreams();
    // False without touching anything when there are no streams to load into.
    return streams && PlayNetReplay(n, *streams);
}

bool CRankingClient::PlayLocalReplay(int n) {
    CReplay(*streams)[kReplayStreams] = InputStreams();
    return streams && PlayLocalReplay(n, *streams);
}
