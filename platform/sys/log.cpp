// The kit's error log and the on-screen log.
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/encoding.h"

namespace plat {

namespace {

bool g_logEnabled = true;
// ScreenLog trims the kept lines to this count, dropping the oldest from the front, so
// ScreenLogLines gives at most the last 8.
constexpr size_t kScreenLogLines = 8;
std::mutex g_screenMutex;
std::deque<SjisString> g_screenLines;

// One line on stderr: the prefix, then the text in UTF-8 with line breaks shown as "\n".
void WriteLine(const char* prefix, const SjisString& sjis) {
    std::string utf8 = SjisToUtf8(sjis);
    std::string line(prefix);
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        // "\r\n" counts as a single break: "a\r\nb" becomes "a\\nb", and a lone "\r" also becomes
        // "\\n".
        if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            line += "\\n";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line.push_back(c);
        }
    }
    line.push_back('\n');
    // The whole line goes out in one fwrite and is flushed at once, so it shows even when stderr
    // is buffered.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void SetLogEnabled(bool on) {
    g_logEnabled = on;
}
bool IsLogEnabled() {
    return g_logEnabled;
}

void ErrorLog(const char* fmt, ...) {
    if (!g_logEnabled || !fmt) return;
    char buf[2048];
    va_list args;
    va_start(args, fmt);
    // Output longer than 2047 bytes is cut there, since vsnprintf always leaves room for the
    // terminator.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // The formatted text is handed on as Shift-JIS and converted to UTF-8 like any other line.
    WriteLine("[log] ", buf);
}

void ScreenLog(const SjisString& text) {
    // The stderr line is written before the lock is taken, so the mutex guards only the kept
    // lines.
    WriteLine("[screen] ", text);
    std::lock_guard<std::mutex> lock(g_screenMutex);
    g_screenLines.push_back(text);
    while (g_screenLines.size() > kScreenLogLines) g_screenLines.pop_front();
}

std::vector<SjisString> ScreenLogLines() {
    std::lock_guard<std::mutex> lock(g_screenMutex);
    // A copy is made under the lock, so the caller reads it without holding the mutex.
    return std::vector<SjisString>(g_screenLines.begin(), g_screenLines.end());
}

namespace detail {

void WriteStderrLine(const char* prefix, const SjisString& text) {
    WriteLine(prefix, text);
}

void ClearScreenLog() {
    std::lock_guard<std::mutex> lock(g_screenMutex);
    g_screenLines.clear();
}

}  // namespace detail

}  // namespace plat
