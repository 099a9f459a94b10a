// Commands on the message window and the text the player reads: opening and closing the window,
// the face picture, the run-time replacement pairs, the scrolling comment lines, the picture
// mouse cursor and the two menu bars. None of them waits.
#include <string>

#include "adv/script/adv_script.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "core/util/text.h"

namespace {

constexpr int32_t kMouseCursorKind = 59;
constexpr size_t kReplaceField = 64;  // each text of a pair; 63 bytes and the terminator
constexpr size_t kFaceField = 256;

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterWindowCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4142, &CAdvScript::CmdMouseCursorSet);
    EnterCommand(t, 4143, &CAdvScript::CmdMouseCursorReset);
    EnterCommand(t, 4147, &CAdvScript::CmdWindowClose);
    EnterCommand(t, 4148, &CAdvScript::CmdWindowOpen);
    EnterCommand(t, 4149, &CAdvScript::CmdSetReplaceText);
    EnterCommand(t, 4150, &CAdvScript::CmdRemoveReplaceText);
    EnterCommand(t, 4331, &CAdvScript::CmdFace);
    EnterCommand(t, 4358, &CAdvScript::CmdNText);
    EnterCommand(t, 4359, &CAdvScript::CmdClearNText);
    EnterCommand(t, 4371, &CAdvScript::CmdAdvMenuOn);
    EnterCommand(t, 4372, &CAdvScript::CmdAdvMenuOff);
}

StepResult CAdvScript::CmdWindowOpen() {
    if (textWindow) textWindow->OpenAndClear();
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdWindowClose() {
    if (textWindow) textWindow->CloseAndClear();
    Scan();
    return StepResult::kFinish;
}

// The text of a string argument cut to a pair's field, never inside a double-byte character.
std::string CAdvScript::ReplaceArgument() {
    Scan();
    if (token_ != tok::kString) {
        ReportError("置き換え文字列の指定がありません");
        return std::string();
    }
    std::string text(tokenText_.data());
    text.resize(SjisCutLength(text, kReplaceField - 1));
    return text;
}

// SETREPLACETEXT from, to: the first free pair of the game record (none: nothing stored).
StepResult CAdvScript::CmdSetReplaceText() {
    const std::string from = ReplaceArgument();
    Scan();
    if (!ExpectComma()) return StepResult::kFinish;
    const std::string to = ReplaceArgument();
    if (IsRunFlagSet() && g_GameData && !from.empty()) g_GameData->AddReplaceText(from, to);
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdRemoveReplaceText() {
    const std::string from = ReplaceArgument();
    if (IsRunFlagSet() && g_GameData && !from.empty()) g_GameData->RemoveReplaceText(from);
    Scan();
    return StepResult::kFinish;
}

// FACE file: the window's face picture ("" removes it), remembered in the game record.
StepResult CAdvScript::CmdFace() {
    std::string file;
    if (!ReadStringArgument("FACE命令にファイル名の指定がありません", file)) return StepResult::kFinish;
    if (textWindow) textWindow->SetFaceSprite(file);
    if (g_GameData) g_GameData->SetText(gameblock::kFaceName, kFaceField, file);
    Scan();
    return StepResult::kFinish;
}

// NTEXT text: one scrolling comment line; anything but a string does nothing.
StepResult CAdvScript::CmdNText() {
    Scan();
    if (token_ == tok::kString) {
        const std::string text(tokenText_.data());
        if (g_AdvScreenFactories.createCommentText)
            g_AdvScreenFactories.createCommentText(text);
        else
            ReportMissingAdvScreen("CNikoNikoText");
    }
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdClearNText() {
    KillTasksOfKind(kCommentTextKind);
    Scan();
    return StepResult::kFinish;
}

// MOUSECURSOR_SET file, x, y: one picture cursor whose hot spot is (x, y) inside the picture.
StepResult CAdvScript::CmdMouseCursorSet() {
    std::string file;
    if (!ReadStringArgument("ファイル名の指定がありません", file)) return StepResult::kFinish;
    Scan();
    if (!ExpectComma()) return StepResult::kFinish;
    const int32_t x = ReadIntArgument();
    if (!ExpectComma()) return StepResult::kFinish;
    const int32_t y = ReadIntArgument();
    KillTasksOfKind(kMouseCursorKind);
    CreateAdvScreen<IAdvMouseCursor>(g_AdvScreenFactories.createGraphicMouseCursor, "CAdvGraphicMouseCursor", file,
                                     float(-x), float(-y));
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdMouseCursorReset() {
    KillTasksOfKind(kMouseCursorKind);
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdAdvMenuOn() {
    for (IAdvMenuBar* bar : {topMenu.Get(), bottomMenu.Get()})
        if (bar) bar->SetEnabled(true);
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdAdvMenuOff() {
    for (IAdvMenuBar* bar : {topMenu.Get(), bottomMenu.Get()})
        if (bar) bar->SetEnabled(false);
    Scan();
    return StepResult::kFinish;
}
