#include "core/base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/text/encoding.h"

namespace {

// The boxes of the frame that runs: caption and text, and how many more times they came.
struct FrameBoxes {
    int depth = 0;  // a frame may run another inside it (a wait loop): the outer one counts
    std::map<std::pair<std::string, std::string>, long> repeats;
};

FrameBoxes& CurrentFrame() {
    static FrameBoxes frame;
    return frame;
}

void ShowFormatted(const char* caption, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    FrameBoxes& frame = CurrentFrame();
    if (frame.depth > 0) {
        const auto [it, first] = frame.repeats.try_emplace({caption, text}, 0);
        if (!first) {
            ++it->second;
            return;
        }
    }
    plat::MessageBox(text, caption, plat::MsgButtons::Ok);
}

std::set<std::string>& ToldKeys() {
    static std::set<std::string> told;
    return told;
}

}  // namespace

void BeginMessageFrame() {
    ++CurrentFrame().depth;
}

void EndMessageFrame() {
    FrameBoxes& frame = CurrentFrame();
    if (frame.depth > 0 && --frame.depth > 0) return;
    for (const auto& [box, more] : frame.repeats) {
        if (more == 0) continue;
        std::fprintf(stderr, "[msgbox] %s: %s (shown once; %ld more times in this frame)\n",
                     plat::SjisToUtf8(box.first).c_str(), plat::SjisToUtf8(box.second).c_str(), more);
    }
    frame.repeats.clear();
}

void ShowFatalError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowFormatted("致命的エラー", format, args);
    va_end(args);
}

void ShowInformation(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowFormatted("情報", format, args);
    va_end(args);
}

void ShowInformationOnce(const std::string& key, const char* format, ...) {
    if (!ToldKeys().insert(key).second) return;
    va_list args;
    va_start(args, format);
    ShowFormatted("情報", format, args);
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
