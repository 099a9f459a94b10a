// Message boxes: the engine's own box window when a display is in use (SDL's modal box where
// that window cannot be had); always one stderr line; headless runs answer with the configured
// answer and keep every box for tests.
#include "platform/sys/sdl_library.h"

#include <deque>
#include <mutex>
#include <optional>

#include "platform/display/message_window.h"
#include "platform/plat_test.h"
#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/encoding.h"

namespace plat {

namespace {

constexpr size_t kMaxText = 1023;
constexpr size_t kMaxKept = 1000;

std::mutex g_boxMutex;
std::deque<test::MessageBoxRecord> g_boxes;
SDL_Window* g_parent = nullptr;
void (*g_passOn)(const SDL_Event&) = nullptr;

// Cuts to at most n bytes without splitting a double-byte character.
SjisString CutSjis(const SjisString& s, size_t n) {
    if (s.size() <= n) return s;
    size_t i = 0;
    while (i < n) {
        size_t step = (IsSjisLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return s.substr(0, i);
}

MsgResult ShowWithSdl(const std::string& text, const std::string& caption, MsgButtons buttons) {
    SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"}};
    // "Yes" / "No" in Japanese, as the system's own boxes show them.
    static const std::u8string yes = u8"はい", no = u8"いいえ";
    SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, reinterpret_cast<const char*>(yes.c_str())},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, reinterpret_cast<const char*>(no.c_str())}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = g_parent;
    data.title = caption.c_str();
    data.message = text.c_str();
    if (buttons == MsgButtons::YesNo) {
        data.numbuttons = 2;
        data.buttons = yesNo;
    } else {
        data.numbuttons = 1;
        data.buttons = ok;
    }
    int id = -1;
    if (!Sdl().error.empty() || Sdl().SDL_ShowMessageBox(&data, &id) != 0) id = -1;
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    // A box that could not be shown or was closed counts as "No".
    return id == 1 ? MsgResult::Yes : MsgResult::No;
}

}  // namespace

MsgResult MessageBox(const SjisString& text, const SjisString& caption, MsgButtons buttons) {
    SjisString cut = CutSjis(text, kMaxText);
    detail::WriteStderrLine("[msgbox] ", caption + ": " + cut);
    MsgResult answer;
    if (Options.headless) {
        answer = buttons == MsgButtons::Ok
                     ? MsgResult::Ok
                     : (Options.msgboxAnswer == MsgResult::Yes ? MsgResult::Yes : MsgResult::No);
    } else {
        std::optional<MsgResult> shown = detail::ShowMessageWindow(cut, caption, buttons, g_parent, g_passOn);
        answer = shown ? *shown : ShowWithSdl(SjisToUtf8(cut), SjisToUtf8(caption), buttons);
    }
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxes.push_back(test::MessageBoxRecord{cut, caption, buttons, answer});
    while (g_boxes.size() > kMaxKept) g_boxes.pop_front();
    return answer;
}

namespace detail {

void SetMessageBoxParent(SDL_Window* window, void (*passOn)(const SDL_Event&)) {
    g_parent = window;
    g_passOn = passOn;
}

}  // namespace detail

namespace test {

std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    return std::vector<MessageBoxRecord>(g_boxes.begin(), g_boxes.end());
}

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxes.clear();
}

}  // namespace test

}  // namespace plat
