#include "core/base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <set>

#include "platform/text/encoding.h"

namespace {

void ShowFormatted(const char* caption, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    plat::MessageBox(text, caption, plat::MsgButtons::Ok);
}

std::set<std::string>& ToldKeys() {
    static std::set<std::string> told;
    return told;
}

}  // namespace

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
