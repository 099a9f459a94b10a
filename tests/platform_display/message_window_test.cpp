// The engine's own message box, without a display: its picture (the text set with the game's
// font, wrapped to the box), and its buttons' answers to keys, pad and mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/message_window.h"
#include "platform/text/font.h"

namespace {

using plat::MsgButtons;
using plat::MsgResult;
using plat::detail::BoxAction;
using plat::detail::BoxControl;
using plat::detail::BoxLayout;

// The box's font, as the window makes it.
class BoxFont : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = plat::CreateFont("ＭＳ ゴシック", 16, 4, plat::kFontTypeAntialiased);
        ASSERT_GT(font_, 0);
    }
    void TearDown() override { plat::DeleteFont(font_); }
    int font_ = -1;
};

std::u32string Joined(const BoxLayout& l, bool caption) {
    std::u32string s;
    for (size_t i = 0; i < l.lines.size(); ++i)
        if ((static_cast<int>(i) < l.captionLines) == caption)
            s.append(l.lines[i].text.begin(), l.lines[i].text.end());
    return s;
}

int LineWidth(int font, const std::vector<uint32_t>& text) {
    int w = 0;
    for (uint32_t cp : text) {
        plat::detail::GlyphView g;
        if (plat::detail::GetGlyph(font, cp, &g)) w += g.advance;
    }
    return w;
}

std::vector<uint8_t> MaskOf(int font, uint32_t cp) {
    plat::detail::GlyphView g;
    if (!plat::detail::GetGlyph(font, cp, &g) || !g.mask) return {};
    return std::vector<uint8_t>(g.mask, g.mask + g.pitch * g.height);
}

bool Dark(uint32_t px) {
    return ((px >> 16) & 255) < 0x60 && ((px >> 8) & 255) < 0x60 && (px & 255) < 0x90;
}

// Each character of a line: how many pixels its glyph covers at least half, with each pixel the
// glyph covers at all at least as dark as the lightest ink (the caption's blue) would make it over
// the white ground; -1 for a character with a pixel lighter than that.
std::vector<int> InkPerCharacter(const BoxLayout& l, const std::vector<uint32_t>& px, size_t line) {
    constexpr uint32_t kLightestInk = 0x78;
    std::vector<int> out;
    const int baseline = l.lines[line].y + plat::detail::FontAscent(l.font);
    int pen = l.lines[line].x;
    for (uint32_t cp : l.lines[line].text) {
        plat::detail::GlyphView g;
        plat::detail::GetGlyph(l.font, cp, &g);
        int ink = 0;
        for (int y = 0; y < g.height && ink >= 0; ++y)
            for (int x = 0; x < g.width; ++x) {
                const uint32_t c = g.mask[y * g.pitch + x];
                if (c == 0) continue;
                const int px_ = pen + g.left + x, py = baseline - g.top + y;
                const uint32_t most = (kLightestInk * c + 255 * (255 - c) + 127) / 255 + 2;
                const uint32_t p = (px_ < 0 || py < 0 || px_ >= l.width || py >= l.height)
                                       ? 0xFFFFFFu
                                       : px[py * l.width + px_];
                if (((p >> 16) & 255) > most || ((p >> 8) & 255) > most || (p & 255) > most) {
                    ink = -1;
                    break;
                }
                ink += c >= 128;
            }
        out.push_back(ink);
        pen += g.advance;
    }
    return out;
}

// A missing stage function's box names the function in Japanese and the script by its native
// path: the box shows the decoded characters (no '?', no replacement, no empty box of a face that
// lacks them), each drawn where the layout puts it with the glyph of the game's font.
TEST_F(BoxFont, JapaneseTextAndNativePathAreDrawnAsTheirOwnGlyphs) {
    const std::string text =
        "ステージ関数「StageMain」が見つかりません。\n/home/プレイヤー/ゲーム/data/stage01.lua";
    const BoxLayout l = plat::detail::LayOutBox(text, "スクリプトエラー", MsgButtons::Ok, font_);
    ASSERT_EQ(l.captionLines, 1);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(Joined(l, true), U"スクリプトエラー");
    EXPECT_EQ(Joined(l, false),
              U"ステージ関数「StageMain」が見つかりません。/home/プレイヤー/ゲーム/data/stage01.lua");

    // The face has these characters: none is drawn as the face's empty box or as a question mark.
    const std::vector<uint8_t> missing = MaskOf(font_, 0x0378), question = MaskOf(font_, '?');
    for (uint32_t cp : {0x30B9u, 0x95A2u, 0x6570u, 0x30D7u, 0x30A8u}) {
        const std::vector<uint8_t> m = MaskOf(font_, cp);
        EXPECT_FALSE(m.empty()) << cp;
        EXPECT_NE(m, missing) << cp;
        EXPECT_NE(m, question) << cp;
    }

    const std::vector<uint32_t> px = plat::detail::DrawBox(l, {});
    ASSERT_EQ(px.size(), size_t(l.width) * l.height);
    for (size_t line = 0; line < l.lines.size(); ++line) {
        const std::vector<int> ink = InkPerCharacter(l, px, line);
        for (size_t i = 0; i < ink.size(); ++i) {
            const uint32_t cp = l.lines[line].text[i];
            if (cp == ' ') continue;
            EXPECT_GT(ink[i], 0) << "line " << line << " character " << i << " U+" << std::hex << cp;
        }
    }
    // Outside the glyphs the text's ground is plain: a missing glyph drawn as a box, or mojibake
    // wider than the text, would leave ink right of the longest line.
    for (int y = 0; y < l.buttons.front().rect.top - 12; ++y)
        for (int x = l.textRight + 1; x < l.width - 1; ++x)
            ASSERT_FALSE(Dark(px[y * l.width + x])) << x << "," << y;
}

// A long sentence, a long path without spaces and a long English line all stay inside the box,
// broken where a line may break (beside a Japanese character, after a path separator, at a
// space), and lose no character.
TEST_F(BoxFont, LongTextAndPathsWrapToTheBoxWidth) {
    std::string sentence;
    for (int i = 0; i < 6; ++i) sentence += "ゲームデータの読み込みに失敗しました。";
    const std::string path =
        "C:\\Users\\プレイヤー\\AppData\\Roaming\\VestrigalGames\\SaveData\\Slot01\\scenario_progress_backup."
        "dat";
    const std::string english =
        "The stage function StageMain was not found in the script that the stage names, so the stage cannot "
        "start.";
    const BoxLayout l =
        plat::detail::LayOutBox(sentence + "\n" + path + "\n" + english, "", MsgButtons::YesNo, font_);
    ASSERT_EQ(l.captionLines, 0);
    EXPECT_LE(l.width, plat::detail::kBoxTextWidth + 2 * 16);
    EXPECT_GE(l.lines.size(), 7u);
    // The paragraphs without their spaces, and the English words.
    auto noSpaces = [](std::u32string t) {
        std::erase(t, U' ');
        return t;
    };
    std::u32string sentence32;
    for (int i = 0; i < 6; ++i) sentence32 += U"ゲームデータの読み込みに失敗しました。";
    const std::u32string path32 =
        U"C:\\Users\\プレイヤー\\AppData\\Roaming\\VestrigalGames\\SaveData\\Slot01\\scenario_progress_"
        U"backup.dat";
    const std::u32string english32 =
        U"The stage function StageMain was not found in the script that the stage names, so the stage cannot "
        U"start.";
    const std::u32string paragraphs[] = {sentence32, path32, noSpaces(english32)};
    std::vector<std::u32string> words;
    for (size_t at = 0; at < english32.size();) {
        size_t end = english32.find(U' ', at);
        if (end == std::u32string::npos) end = english32.size();
        words.push_back(english32.substr(at, end - at));
        at = end + 1;
    }
    size_t paragraph = 0, used = 0;
    std::u32string all;
    std::vector<int> linesOf(3, 0);
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const std::u32string line(l.lines[i].text.begin(), l.lines[i].text.end());
        EXPECT_LE(LineWidth(font_, l.lines[i].text), plat::detail::kBoxTextWidth) << i;
        EXPECT_LE(l.lines[i].x + LineWidth(font_, l.lines[i].text), l.textRight) << i;
        EXPECT_LE(l.lines[i].y + 16, l.buttons.front().rect.top) << i;
        ASSERT_FALSE(line.empty()) << i;
        EXPECT_NE(line.front(), U' ') << i;
        EXPECT_NE(line.back(), U' ') << i;
        ASSERT_LT(paragraph, 3u) << i;
        ++linesOf[paragraph];
        used += noSpaces(line).size();
        const bool last = used >= paragraphs[paragraph].size();
        // A path breaks after a separator, English between words.
        if (paragraph == 1 && !last) {
            EXPECT_EQ(line.back(), U'\\') << i;
        }
        for (size_t at = 0; paragraph == 2 && at < line.size();) {
            size_t end = line.find(U' ', at);
            if (end == std::u32string::npos) end = line.size();
            EXPECT_NE(std::find(words.begin(), words.end(), line.substr(at, end - at)), words.end()) << i;
            at = end + 1;
        }
        all += noSpaces(line);
        if (last) ++paragraph, used = 0;
    }
    EXPECT_EQ(all, paragraphs[0] + paragraphs[1] + paragraphs[2]);  // nothing lost
    for (int n : linesOf) EXPECT_GE(n, 2);
    for (const auto& b : l.buttons) {
        EXPECT_LE(b.rect.right, l.width - 16);
        EXPECT_LE(b.rect.bottom, l.height);
    }
}

// A text of more lines than a screen holds (the box keeps 1023 bytes: a line feed each) is cut
// to the box's most lines, the last saying that more was left out, so the box and its buttons fit.
TEST_F(BoxFont, TooManyLinesAreCutWithAnEllipsis) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "行\n";
    const BoxLayout l = plat::detail::LayOutBox(text, "", MsgButtons::Ok, font_);
    ASSERT_EQ(l.lines.size(), 24u);
    EXPECT_EQ(l.lines.back().text, std::vector<uint32_t>{0x2026});
    EXPECT_EQ(l.lines.front().text, std::vector<uint32_t>{0x884C});
    EXPECT_LT(l.height, 600);
}

// The keys' focus is a frame that shows from the start on the default button and moves; the
// button under the mouse and the one held down show too, each its own way.
TEST_F(BoxFont, FocusHoverAndHeldButtonsLookDifferent) {
    const BoxLayout l = plat::detail::LayOutBox("続けますか?", "", MsgButtons::YesNo, font_);
    ASSERT_EQ(l.buttons.size(), 2u);
    EXPECT_EQ(std::u32string(l.buttons[0].label.begin(), l.buttons[0].label.end()), U"はい");
    EXPECT_EQ(std::u32string(l.buttons[1].label.begin(), l.buttons[1].label.end()), U"いいえ");
    auto buttonPixels = [&](const plat::detail::BoxState& s, int button) {
        const std::vector<uint32_t> px = plat::detail::DrawBox(l, s);
        const plat::Rect r = l.buttons[button].rect;
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(px[y * l.width + x]);
        return out;
    };
    const auto plain = buttonPixels({1, -1, -1}, 0), focused = buttonPixels({0, -1, -1}, 0);
    const auto hovered = buttonPixels({1, 0, -1}, 0), held = buttonPixels({1, 0, 0}, 0);
    EXPECT_NE(plain, focused);
    EXPECT_NE(plain, hovered);
    EXPECT_NE(hovered, held);
    EXPECT_NE(focused, hovered);
    EXPECT_EQ(plat::detail::BoxState{}.focus, 0);  // the default button has the focus from the start
    // The labels are drawn in the buttons.
    for (size_t b = 0; b < 2; ++b) {
        BoxLayout one = l;
        one.lines = {
            {l.buttons[b].rect.left + (l.buttons[b].rect.Width() - LineWidth(font_, l.buttons[b].label)) / 2,
             l.buttons[b].rect.top + (l.buttons[b].rect.Height() - 16) / 2, l.buttons[b].label}};
        one.captionLines = 0;
        for (int ink : InkPerCharacter(one, plat::detail::DrawBox(l, {5, -1, -1}), 0)) EXPECT_GT(ink, 8) << b;
    }
}

// ---- keys, pad and mouse ----

constexpr uint32_t kBox = 7, kGame = 1;

SDL_Event Key(SDL_Scancode code, bool down, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    e.key.windowID = kGame;  // the keys count wherever the input focus is
    return e;
}
SDL_Event Pad(SDL_GameControllerButton b, bool down, SDL_JoystickID which = 3) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.which = which;
    return e;
}
SDL_Event Joy(int button, bool down, SDL_JoystickID which = 4) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.which = which;
    return e;
}
SDL_Event Hat(Uint8 value) {
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.value = value;
    e.jhat.which = 4;
    return e;
}
SDL_Event Mouse(Uint32 type, int x, int y, uint32_t window = kBox) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.windowID = window;
    } else {
        e.button.x = x, e.button.y = y, e.button.windowID = window, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}
SDL_Event Window(SDL_WindowEventID id, uint32_t window = kBox) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    e.window.windowID = window;
    return e;
}

SDL_Event Quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

TEST(BoxKeys, EachKeyAndPadButtonHasItsAction) {
    const struct {
        SDL_Event event;
        BoxAction action;
    } cases[] = {
        {Key(SDL_SCANCODE_RETURN, true), BoxAction::Decide},
        {Key(SDL_SCANCODE_KP_ENTER, true), BoxAction::Decide},
        {Key(SDL_SCANCODE_Z, true), BoxAction::Decide},
        {Key(SDL_SCANCODE_SPACE, true), BoxAction::Decide},
        {Key(SDL_SCANCODE_ESCAPE, true), BoxAction::Cancel},
        {Key(SDL_SCANCODE_X, true), BoxAction::Cancel},
        {Key(SDL_SCANCODE_LEFT, true), BoxAction::Previous},
        {Key(SDL_SCANCODE_UP, true), BoxAction::Previous},
        {Key(SDL_SCANCODE_RIGHT, true), BoxAction::Next},
        {Key(SDL_SCANCODE_DOWN, true), BoxAction::Next},
        {Key(SDL_SCANCODE_TAB, true), BoxAction::Next},
        {Key(SDL_SCANCODE_TAB, true, false, KMOD_LSHIFT), BoxAction::Previous},
        {Key(SDL_SCANCODE_RIGHT, true, true), BoxAction::Next},   // a held arrow walks on
        {Key(SDL_SCANCODE_RETURN, true, true), BoxAction::None},  // a held key never decides
        {Key(SDL_SCANCODE_ESCAPE, true, true), BoxAction::None},
        {Key(SDL_SCANCODE_RETURN, false), BoxAction::None},
        {Key(SDL_SCANCODE_A, true), BoxAction::None},
        {Pad(SDL_CONTROLLER_BUTTON_A, true), BoxAction::Decide},
        {Pad(SDL_CONTROLLER_BUTTON_B, true), BoxAction::Cancel},
        {Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), BoxAction::Previous},
        {Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, true), BoxAction::Previous},
        {Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), BoxAction::Next},
        {Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), BoxAction::Next},
        {Pad(SDL_CONTROLLER_BUTTON_A, false), BoxAction::None},
        {Pad(SDL_CONTROLLER_BUTTON_Y, true), BoxAction::None},
        {Joy(0, true), BoxAction::Decide},
        {Joy(1, true), BoxAction::Cancel},
        {Joy(2, true), BoxAction::None},
        {Hat(SDL_HAT_LEFT), BoxAction::Previous},
        {Hat(SDL_HAT_UP), BoxAction::Previous},
        {Hat(SDL_HAT_RIGHT), BoxAction::Next},
        {Hat(SDL_HAT_DOWN), BoxAction::Next},
        {Hat(SDL_HAT_CENTERED), BoxAction::None},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(plat::detail::BoxActionOf(cases[i].event), cases[i].action) << "case " << i;
}

class BoxAnswers : public BoxFont {};

// Sequences of events and what the box answers: a decision made by a press is the box's answer
// once that press is released (so the release does not reach the game as a held key); the keys act
// on the keys' focus, never on the button under the mouse; a click answers with the button pressed
// and released under the pointer.
TEST_F(BoxAnswers, KeysPadAndMouseAnswerTheBox) {
    const BoxLayout ok = plat::detail::LayOutBox("OK?", "", MsgButtons::Ok, font_);
    const BoxLayout yesNo = plat::detail::LayOutBox("はい?", "", MsgButtons::YesNo, font_);
    const int yesX = (yesNo.buttons[0].rect.left + yesNo.buttons[0].rect.right) / 2;
    const int noX = (yesNo.buttons[1].rect.left + yesNo.buttons[1].rect.right) / 2;
    const int by = (yesNo.buttons[0].rect.top + yesNo.buttons[0].rect.bottom) / 2;
    const struct Case {
        const char* name;
        const BoxLayout& layout;
        std::vector<SDL_Event> events;
        bool done;
        MsgResult answer;
        int focus;
    } cases[] = {
        {"OK by Enter",
         ok,
         {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, false)},
         true,
         MsgResult::Ok,
         0},
        {"OK by Esc",
         ok,
         {Key(SDL_SCANCODE_ESCAPE, true), Key(SDL_SCANCODE_ESCAPE, false)},
         true,
         MsgResult::Ok,
         0},
        {"Enter held, not released yet", yesNo, {Key(SDL_SCANCODE_RETURN, true)}, false, MsgResult::Yes, 0},
        {"Yes is the default",
         yesNo,
         {Key(SDL_SCANCODE_Z, true), Key(SDL_SCANCODE_Z, false)},
         true,
         MsgResult::Yes,
         0},
        {"Right then Space",
         yesNo,
         {Key(SDL_SCANCODE_RIGHT, true), Key(SDL_SCANCODE_RIGHT, false), Key(SDL_SCANCODE_SPACE, true),
          Key(SDL_SCANCODE_SPACE, false)},
         true,
         MsgResult::No,
         1},
        {"Up from the first goes round to the last",
         yesNo,
         {Key(SDL_SCANCODE_UP, true)},
         false,
         MsgResult::No,
         1},
        {"Down twice goes round to the first",
         yesNo,
         {Key(SDL_SCANCODE_DOWN, true), Key(SDL_SCANCODE_DOWN, true, true), Key(SDL_SCANCODE_RETURN, true),
          Key(SDL_SCANCODE_RETURN, false)},
         true,
         MsgResult::Yes,
         0},
        {"Esc answers No",
         yesNo,
         {Key(SDL_SCANCODE_ESCAPE, true), Key(SDL_SCANCODE_ESCAPE, false)},
         true,
         MsgResult::No,
         0},
        {"X answers No",
         yesNo,
         {Key(SDL_SCANCODE_X, true), Key(SDL_SCANCODE_X, false)},
         true,
         MsgResult::No,
         0},
        {"Enter held from before the box does nothing",
         yesNo,
         {Key(SDL_SCANCODE_RETURN, true, true), Key(SDL_SCANCODE_RETURN, false)},
         false,
         MsgResult::No,
         0},
        {"after a decision only its release counts",
         yesNo,
         {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RIGHT, true), Key(SDL_SCANCODE_ESCAPE, true),
          Key(SDL_SCANCODE_ESCAPE, false), Key(SDL_SCANCODE_RETURN, false)},
         true,
         MsgResult::Yes,
         0},
        {"Enter acts on the focus, not on the button under the pointer",
         yesNo,
         {Mouse(SDL_MOUSEMOTION, noX, by), Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, false)},
         true,
         MsgResult::Yes,
         0},
        {"a click on No",
         yesNo,
         {Mouse(SDL_MOUSEBUTTONDOWN, noX, by), Mouse(SDL_MOUSEBUTTONUP, noX, by)},
         true,
         MsgResult::No,
         0},
        {"a click on Yes",
         yesNo,
         {Mouse(SDL_MOUSEBUTTONDOWN, yesX, by), Mouse(SDL_MOUSEBUTTONUP, yesX, by)},
         true,
         MsgResult::Yes,
         0},
        {"pressed on No, released on Yes",
         yesNo,
         {Mouse(SDL_MOUSEBUTTONDOWN, noX, by), Mouse(SDL_MOUSEMOTION, yesX, by),
          Mouse(SDL_MOUSEBUTTONUP, yesX, by)},
         false,
         MsgResult::No,
         0},
        {"released in another window",
         yesNo,
         {Mouse(SDL_MOUSEBUTTONDOWN, yesX, by), Mouse(SDL_MOUSEBUTTONUP, yesX, by, kGame)},
         false,
         MsgResult::No,
         0},
        {"a click outside the buttons",
         yesNo,
         {Mouse(SDL_MOUSEBUTTONDOWN, 2, 2), Mouse(SDL_MOUSEBUTTONUP, 2, 2)},
         false,
         MsgResult::No,
         0},
        {"the window closed",
         yesNo,
         {Key(SDL_SCANCODE_RIGHT, true), Window(SDL_WINDOWEVENT_CLOSE)},
         true,
         MsgResult::No,
         1},
        {"the game's window closed", yesNo, {Window(SDL_WINDOWEVENT_CLOSE, kGame)}, false, MsgResult::No, 0},
        {"the game asked to quit", yesNo, {Key(SDL_SCANCODE_RIGHT, true), Quit()}, true, MsgResult::No, 1},
        {"pad A",
         yesNo,
         {Pad(SDL_CONTROLLER_BUTTON_A, true), Pad(SDL_CONTROLLER_BUTTON_A, false)},
         true,
         MsgResult::Yes,
         0},
        {"pad right then A",
         yesNo,
         {Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false),
          Pad(SDL_CONTROLLER_BUTTON_A, true), Pad(SDL_CONTROLLER_BUTTON_A, false)},
         true,
         MsgResult::No,
         1},
        {"pad B",
         yesNo,
         {Pad(SDL_CONTROLLER_BUTTON_B, true), Pad(SDL_CONTROLLER_BUTTON_B, false)},
         true,
         MsgResult::No,
         0},
        {"pad A released on another pad",
         yesNo,
         {Pad(SDL_CONTROLLER_BUTTON_A, true), Pad(SDL_CONTROLLER_BUTTON_A, false, 9)},
         false,
         MsgResult::Yes,
         0},
        {"joystick hat right then first button",
         yesNo,
         {Hat(SDL_HAT_RIGHT), Hat(SDL_HAT_CENTERED), Joy(0, true), Joy(0, false)},
         true,
         MsgResult::No,
         1},
        {"joystick second button", yesNo, {Joy(1, true), Joy(1, false)}, true, MsgResult::No, 0},
    };
    for (const Case& c : cases) {
        BoxControl control(c.layout, kBox);
        for (const SDL_Event& e : c.events) control.Handle(e);
        EXPECT_EQ(control.Done(), c.done) << c.name;
        EXPECT_EQ(control.Answer(), c.answer) << c.name;
        EXPECT_EQ(control.State().focus, c.focus) << c.name;
    }
}

// A box that came up at tick 10000 takes no decision from a key or pad press made before it came up
// or within kBoxKeyGuardMs of it (the Z that was paging the story): the press and its release
// leave the box up; the same key pressed once that time has passed answers it. An arrow moves the
// focus at once, and so does the mouse answer.
TEST_F(BoxAnswers, AKeyPressedAsTheBoxComesUpDoesNotAnswerIt) {
    const BoxLayout yesNo = plat::detail::LayOutBox("はい?", "", MsgButtons::YesNo, font_);
    constexpr uint32_t kOpened = 10000;
    auto at = [](SDL_Event e, uint32_t ms) {
        e.common.timestamp = ms;
        return e;
    };
    const uint32_t kLate = kOpened + plat::detail::kBoxKeyGuardMs;
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        bool done;
        int focus;
    } cases[] = {
        {"Z queued before the box",
         {at(Key(SDL_SCANCODE_Z, true), kOpened - 20), at(Key(SDL_SCANCODE_Z, false), kOpened + 40)},
         false,
         0},
        {"Z just after",
         {at(Key(SDL_SCANCODE_Z, true), kLate - 1), at(Key(SDL_SCANCODE_Z, false), kLate + 60)},
         false,
         0},
        {"pad A just after",
         {at(Pad(SDL_CONTROLLER_BUTTON_A, true), kOpened + 100),
          at(Pad(SDL_CONTROLLER_BUTTON_A, false), kLate)},
         false,
         0},
        {"Escape just after",
         {at(Key(SDL_SCANCODE_ESCAPE, true), kOpened + 1), at(Key(SDL_SCANCODE_ESCAPE, false), kLate)},
         false,
         0},
        {"an arrow at once", {at(Key(SDL_SCANCODE_RIGHT, true), kOpened + 1)}, false, 1},
        {"Z once the time has passed",
         {at(Key(SDL_SCANCODE_Z, true), kLate), at(Key(SDL_SCANCODE_Z, false), kLate + 80)},
         true,
         0},
    };
    for (const auto& c : cases) {
        BoxControl control(yesNo, kBox, kOpened);
        for (const SDL_Event& e : c.events) control.Handle(e);
        EXPECT_EQ(control.Done(), c.done) << c.name;
        EXPECT_EQ(control.State().focus, c.focus) << c.name;
    }
}

// The pointer lights the button under it and a press holds it; the picture changes exactly then.
TEST_F(BoxAnswers, PointerLightsAndHoldsTheButtonUnderIt) {
    const BoxLayout l = plat::detail::LayOutBox("?", "", MsgButtons::YesNo, font_);
    const int noX = (l.buttons[1].rect.left + l.buttons[1].rect.right) / 2;
    const int y = (l.buttons[1].rect.top + l.buttons[1].rect.bottom) / 2;
    BoxControl control(l, kBox);
    EXPECT_TRUE(control.Handle(Mouse(SDL_MOUSEMOTION, noX, y)));
    EXPECT_EQ(control.State().hover, 1);
    EXPECT_FALSE(control.Handle(Mouse(SDL_MOUSEMOTION, noX + 1, y)));
    EXPECT_TRUE(control.Handle(Mouse(SDL_MOUSEBUTTONDOWN, noX, y)));
    EXPECT_EQ(control.State().held, 1);
    EXPECT_TRUE(control.Handle(Window(SDL_WINDOWEVENT_LEAVE)));
    EXPECT_EQ(control.State().hover, -1);
    EXPECT_FALSE(control.Handle(Key(SDL_SCANCODE_A, true)));
    EXPECT_TRUE(control.Handle(Key(SDL_SCANCODE_RIGHT, true)));
    EXPECT_FALSE(control.Done());
}

}  // namespace
