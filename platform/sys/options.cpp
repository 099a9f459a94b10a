/*
 * Builds the platform options from environment variables. Counts, frame lists and monitor
 * rectangles are parsed by hand, and malformed entries are skipped rather than failing the whole
 * read. The global Options is filled once during static initialisation and again by
 * LoadOptionsFromEnvironment, which replaces every field. NoDisplayReason reads the environment
 * directly to explain why no window can be opened.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

namespace plat {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Parses a non-negative decimal integer; -1 when the text is not one (or overflows int).
long ParseCount(const std::string& s) {
    // Capping the text at 9 digits keeps the value at or below 999,999,999, which always fits an
    // int; an empty text gives -1.
    if (s.empty() || s.size() > 9) return -1;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Reads an optionally signed decimal at s[pos]; false when there is none or it is too large.
bool ReadInt(const std::string& s, size_t& pos, int& out) {
    bool negative = false;
    // A sign is consumed even when no digit follows, and then the pos == start test fails.
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    size_t start = pos;
    long v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 7) v = v * 10 + (s[pos++] - '0');
    if (pos == start || (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')) return false;
    out = static_cast<int>(negative ? -v : v);
    return true;
}

// "WxH", or "WxH+X+Y" where each offset may carry its own sign: "WxH+-1920+0" and
// "WxH-1920+0" both place the monitor left of the origin.
bool ParseMonitor(const std::string& s, Rect& out) {
    int w = 0, h = 0, x = 0, y = 0;
    size_t pos = 0;
    if (!ReadInt(s, pos, w) || pos >= s.size() || s[pos++] != 'x' || !ReadInt(s, pos, h)) return false;
    if (pos < s.size()) {
        for (int* offset : {&x, &y}) {
            if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return false;
            bool minus = s[pos] == '-';
            // A '-' is left in place for ReadInt to read as the sign. A '+' is skipped first, so
            // "+-1920" reads as -1920.
            if (minus) {
                if (!ReadInt(s, pos, *offset)) return false;
            } else {
                ++pos;
                if (!ReadInt(s, pos, *offset)) return false;
            }
        }
        // Anything after the two offsets makes the entry invalid.
        if (pos != s.size()) return false;
    }
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) return false;
    // Traced example: "800x600-1920+0" gives x=-1920 and y=0, so Rect{-1920, 0, -1120, 600}.
    out = Rect{x, y, x + w, y + h};
    return true;
}

PlatformOptions FromEnvironment() {
    PlatformOptions o;
    o.headless = Env("VG_HEADLESS") == "1";
    long frames = ParseCount(Env("VG_MAX_FRAMES"));
    // A value of 0, a negative or malformed text, or an unset variable all give 0, meaning
    // unlimited.
    o.maxFrames = frames > 0 ? static_cast<int>(frames) : 0;
    std::string dumps = Env("VG_DUMP_FRAMES");
    size_t pos = 0;
    // Entries that are not counts are skipped: "10,x,20" gives {10, 20}. An unset variable gives
    // no entries.
    while (pos <= dumps.size() && !dumps.empty()) {
        size_t comma = dumps.find(',', pos);
        std::string item = dumps.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        long n = ParseCount(item);
        if (n >= 0) o.dumpFrames.push_back(static_cast<int>(n));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    o.dumpDir = Env("VG_DUMP_DIR");
    o.presentLog = Env("VG_PRESENT_LOG");
    o.inputScript = Env("VG_INPUT");
    // Only the exact text "yes" answers Yes; any other value answers No.
    o.msgboxAnswer = Env("VG_MSGBOX_ANSWER") == "yes" ? MsgResult::Yes : MsgResult::No;
    std::string mons = Env("VG_MONITORS");
    pos = 0;
    // No more than 15 monitors are kept. Invalid entries are skipped and do not count toward the
    // limit.
    while (!mons.empty() && o.monitors.size() < 15) {
        size_t comma = mons.find(',', pos);
        Rect r;
        if (ParseMonitor(mons.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos), r))
            o.monitors.push_back(r);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    if (o.monitors.empty()) o.monitors.push_back(Rect{0, 0, 1920, 1080});
    o.audioDump = Env("VG_AUDIO_DUMP");
    o.fontMap = Env("VG_FONT_MAP");
    o.startLabel = Utf8ToSjis(Env("VG_START_LABEL"));
    return o;
}

}  // namespace

// Filled at program start, so code and tests that run before Init already see VG_HEADLESS.
PlatformOptions Options = FromEnvironment();

void LoadOptionsFromEnvironment() {
    // Every field is replaced, which discards any values a test set directly in Options.
    Options = FromEnvironment();
}

std::string NoDisplayReason() {
    if (Options.headless || !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty() ||
        !Env("SDL_VIDEODRIVER").empty())
        return "";
    return "vestrigal: no display to open the game's window on (neither DISPLAY nor WAYLAND_DISPLAY is "
           "set): start it from a desktop session, set DISPLAY (for example DISPLAY=:0), or run it "
           "without a window with VG_HEADLESS=1";
}

}  // namespace plat
