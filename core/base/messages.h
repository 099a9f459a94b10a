// The two message boxes every part of the engine uses for what the user must see, and the form
// in which they name files.
#pragma once

#include <string>
#include <string_view>

#include "platform/sys/sys.h"

// Formats at most 1023 bytes and shows them with the caption "致命的エラー" and an OK button,
// then returns; the program goes on. Never pass outside text as the format: use "%s".
void ShowFatalError(const char* format, ...) VG_PRINTF_LIKE(1, 2);
// The same with the caption "情報".
void ShowInformation(const char* format, ...) VG_PRINTF_LIKE(1, 2);
// One frame of the game, from BeginMessageFrame to EndMessageFrame: a box of ShowFatalError or
// ShowInformation whose caption and text was shown or counted in the last kQuietMessageFrames
// frames is counted, not shown again (a script that fails the same way for each of thousands of
// objects, or a call that fails each frame, raises one box), and each frame's end writes its count
// to the log. Outside a frame every box shows.
void BeginMessageFrame();
void EndMessageFrame();
// ShowFatalError for a fault with a kind and a source (a script error and the function and line
// that raised it): inside frames, a box of the same kind and source as one shown or counted in
// the last kQuietMessageFrames frames is counted, not shown, whatever its text (thousands of
// enemies failing each with its own message raise one box), and each frame's end writes the count
// to the log. An empty source is the text itself.
constexpr long kQuietMessageFrames = 60;
void ShowFatalErrorFrom(const std::string& kind, const std::string& source, const char* format, ...)
    VG_PRINTF_LIKE(3, 4);
// While one lives, the boxes of ShowFatalError and ShowFatalErrorFrom (faults) begin with
// a line naming the place that where(context) gives (a scenario statement's "file(n行目)"), unless
// their text names its file already ("file(") or it is empty. where runs only when a box is asked
// for. They nest: the innermost names the place; its end brings back the one before.
class ScopedMessagePlace {
public:
    ScopedMessagePlace(std::string (*where)(const void*), const void* context);
    ~ScopedMessagePlace();
    ScopedMessagePlace(const ScopedMessagePlace&) = delete;
    ScopedMessagePlace& operator=(const ScopedMessagePlace&) = delete;

private:
    std::string (*savedWhere_)(const void*);
    const void* savedContext_;
};
// What a box of ShowFatalError or ShowInformation gets at its end to say where a script called the
// engine that shows it (the function it called and the script's file and line), given the box's
// text; "" for nothing. The Lua host sets it.
using MessagePlace = std::string (*)(const char* text);
void SetMessagePlace(MessagePlace place);
// ShowInformation, but only the first time in this run for the same key (a file path, for
// example): a problem that repeats at every save is told once.
void ShowInformationOnce(const std::string& key, const char* format, ...) VG_PRINTF_LIKE(2, 3);
// ShowFatalError, only the first time in this run for the same key.
void ShowFatalErrorOnce(const std::string& key, const char* format, ...) VG_PRINTF_LIKE(2, 3);

// An engine path as a person can paste it: the native, absolute disk path (Shift-JIS, for the
// boxes). ShownPathUtf8 gives the same for logs on stderr.
std::string ShownPath(std::string_view enginePath);
std::string ShownPathUtf8(std::string_view enginePath);
