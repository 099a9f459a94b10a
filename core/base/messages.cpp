#include "core/base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/encoding.h"

namespace {

// The boxes of the frames that run: by key (the caption with the text, or with the kind and
// source of a fault), the first text and how many more came this frame. A box stays merged across
// frames while it keeps coming (a fault repeated each frame raises one box).
struct Repeat {
    std::string caption;
    std::string text;
    long lastFrame = 0;  // the last frame it was shown or counted in
    long more = 0;       // counted this frame
    bool fromSource = false;  // keyed by a fault's kind and source rather than its text
};

struct FrameBoxes {
    int depth = 0;   // a frame may run another inside it (a wait loop): the outer one counts
    long frame = 0;  // frames ended so far
    std::map<std::string, Repeat> repeats;
};

FrameBoxes& CurrentFrame() {
    static FrameBoxes frame;
    return frame;
}

struct Place {
    std::string (*where)(const void*) = nullptr;
    const void* context = nullptr;
};

Place& CurrentPlace() {
    static Place place;
    return place;
}

// The text with the place of the current statement on a first line, unless it names the place's
// file already (a report that gives its own line: "file(n行目)").
std::string Placed(const char* text) {
    const Place& place = CurrentPlace();
    if (!place.where) return text;
    const std::string where = place.where(place.context);
    const std::string file = where.substr(0, where.rfind('(') + 1);
    if (where.empty() || std::string_view(text).find(file) != std::string_view::npos) return text;
    return where + "\n" + text;
}

void ShowBox(const char* caption, const std::string& key, const std::string& text, bool fromSource) {
    FrameBoxes& frame = CurrentFrame();
    if (frame.depth > 0) {
        auto it = frame.repeats.find(key);
        if (it != frame.repeats.end() && frame.frame - it->second.lastFrame <= kQuietMessageFrames) {
            ++it->second.more;
            it->second.lastFrame = frame.frame;
            return;
        }
        frame.repeats[key] = Repeat{caption, text, frame.frame, 0, fromSource};
    }
    plat::MessageBox(text.c_str(), caption, plat::MsgButtons::Ok);
}

MessagePlace g_scriptPlace = nullptr;

// A fault's box names the place it came from; an information box (a value a script shows) does not.
// Either ends with where a script called the engine that shows it, when it does not say so already.
void ShowFormatted(const char* caption, const char* format, va_list args, bool fault) {
    char formatted[1024];
    std::vsnprintf(formatted, sizeof formatted, format, args);
    const std::string called = formatted + (g_scriptPlace ? g_scriptPlace(formatted) : std::string());
    const std::string text = fault ? Placed(called.c_str()) : called;
    ShowBox(caption, std::string(caption) + '\x1e' + text, text, false);
}

std::set<std::string>& ToldKeys() {
    static std::set<std::string> told;
    return told;
}

}  // namespace

void SetMessagePlace(MessagePlace place) {
    g_scriptPlace = place;
}

void BeginMessageFrame() {
    ++CurrentFrame().depth;
}

void EndMessageFrame() {
    FrameBoxes& frame = CurrentFrame();
    if (frame.depth > 0 && --frame.depth > 0) return;
    for (auto it = frame.repeats.begin(); it != frame.repeats.end();) {
        Repeat& box = it->second;
        if (box.more > 0)
            std::fprintf(stderr, "[boxes] %s: %s (shown once; %ld more %s in this frame)\n",
                         plat::SjisToUtf8(box.caption).c_str(), plat::SjisToUtf8(box.text).c_str(), box.more,
                         box.fromSource ? "from the same place" : "times");
        box.more = 0;
        // A box that keeps coming stays merged until it has been quiet a while.
        if (frame.frame - box.lastFrame < kQuietMessageFrames)
            ++it;
        else
            it = frame.repeats.erase(it);
    }
    ++frame.frame;
}

void ShowFatalErrorFrom(const std::string& kind, const std::string& source, const char* format, ...) {
    char formatted[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    const char* caption = "致命的エラー";
    const std::string text = Placed(formatted);
    ShowBox(caption, std::string(caption) + '\x1f' + kind + '\x1f' + (source.empty() ? text : source), text,
            true);
}

ScopedMessagePlace::ScopedMessagePlace(std::string (*where)(const void*), const void* context) {
    Place& place = CurrentPlace();
    savedWhere_ = place.where;
    savedContext_ = place.context;
    place = Place{where, context};
}

ScopedMessagePlace::~ScopedMessagePlace() {
    CurrentPlace() = Place{savedWhere_, savedContext_};
}

void ShowFatalError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowFormatted("致命的エラー", format, args, true);
    va_end(args);
}

void ShowInformation(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowFormatted("情報", format, args, false);
    va_end(args);
}

void ShowInformationOnce(const std::string& key, const char* format, ...) {
    if (!ToldKeys().insert(key).second) return;
    va_list args;
    va_start(args, format);
    ShowFormatted("情報", format, args, false);
    va_end(args);
}

void ShowFatalErrorOnce(const std::string& key, const char* format, ...) {
    if (!ToldKeys().insert("\x1d" + key).second) return;
    va_list args;
    va_start(args, format);
    ShowFormatted("致命的エラー", format, args, true);
    va_end(args);
}

std::string ShownPathUtf8(std::string_view enginePath) {
    std::string disk = plat::ToDiskPath(enginePath);
    if (disk.empty() || disk[0] != '/') {
        std::string cwd = plat::ToDiskPath(plat::GetCurrentDir());
        if (!cwd.empty() && cwd.back() != '/') cwd += '/';
        disk = disk.compare(0, 2, "./") == 0 ? cwd + disk.substr(2) : cwd + disk;
    }
    return disk;
}

std::string ShownPath(std::string_view enginePath) {
    return plat::Utf8ToSjis(ShownPathUtf8(enginePath));
}
