#include "core/base/messages.h"

#include <cstdarg>
#include <cstdio>

namespace {

void ShowFormatted(const char* caption, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    plat::MessageBox(text, caption, plat::MsgButtons::Ok);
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
