// Control flow: assignment, IF, labels, GOTO, GOSUB and RETURN, FOR and NEXT, macros, and the
// statements that end the frame or the script (END, QUIT, RESET, PLAYEND).
//
// The return points of GOSUB, FOR and "@" are hidden symbol entries "GS:n", "FS:n" and "MS:n"
// (n the depth they belong to) holding a resume number; the depths live in the game record, so
// both travel with a save.
#include <cstdio>
#include <cstring>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"

namespace {

constexpr int kGosub = 0;
constexpr int kLoop = 1;
constexpr int kMacroDepth = 2;

constexpr int32_t kTo = 4110;
constexpr int32_t kStep = 4112;
constexpr int32_t kEndMacro = 4378;
constexpr int32_t kOpenBrace = '{';
constexpr int32_t kCloseBrace = '}';

constexpr const char* kMissingEquals = "'='がありません";

std::string StackName(const char* prefix, int32_t depth) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, depth);
    return name;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterFlowCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, tok::kVariable, &CAdvScript::CmdAssign);
    EnterCommand(t, tok::kIf, &CAdvScript::CmdIf);
    EnterCommand(t, tok::kLabel, &CAdvScript::CmdLabel);
    EnterCommand(t, 4105, &CAdvScript::CmdGoto);
    EnterCommand(t, 4106, &CAdvScript::CmdGosub);
    EnterCommand(t, 4107, &CAdvScript::CmdReturn);
    EnterCommand(t, 4108, &CAdvScript::CmdEnd);
    EnterCommand(t, 4109, &CAdvScript::CmdFor);
    EnterCommand(t, 4111, &CAdvScript::CmdNext);
    EnterCommand(t, 4125, &CAdvScript::CmdQuit);
    EnterCommand(t, 4128, &CAdvScript::CmdReset);
    EnterCommand(t, 4376, &CAdvScript::CmdPlayEnd);
    EnterCommand(t, tok::kMacro, &CAdvScript::CmdMacro);
    EnterCommand(t, kEndMacro, &CAdvScript::CmdEndMacro);
    EnterCommand(t, tok::kMacroCall, &CAdvScript::CmdMacroCall);
}

int32_t CAdvScript::StackDepth(int which) const {
    return g_GameData ? g_GameData->GetInt(gameblock::kStackDepths + 4 * size_t(which)) : 0;
}

void CAdvScript::SetStackDepth(int which, int32_t depth) {
    if (g_GameData) g_GameData->SetInt(gameblock::kStackDepths + 4 * size_t(which), depth);
}

ScriptSymbol* CAdvScript::StackEntry(const char* prefix, int32_t depth) {
    return FindSymbol(StackName(prefix, depth), kFindOrCreate);
}

// GOSUB and "@": one level deeper, and the entry of the new level gets the line after the
// statement (read once the name after the keyword is current).
void CAdvScript::PushReturnPoint(int which, const char* prefix) {
    const int32_t depth = StackDepth(which) + 1;
    SetStackDepth(which, depth);
    ScriptSymbol* entry = StackEntry(prefix, depth);
    Scan();
    entry->value = CurrentLineValue() + 2;
}

// RETURN and ENDMACRO: back to the line the entry of the current level holds, one level up.
StepResult CAdvScript::PopReturnPoint(int which, const char* prefix, const char* noFrame) {
    const int32_t depth = StackDepth(which);
    if (depth < 1) {
        ReportError(noFrame);
        return StepResult::kFinish;
    }
    const ScriptSymbol* entry = FindSymbol(StackName(prefix, depth), kFind);
    SetStackDepth(which, depth - 1);
    if (!entry) return StepResult::kYield;
    JumpToLine(TruncateToInt32(entry->value));
    return StepResult::kFinish;
}

bool CAdvScript::JumpToLabelToken() {
    if (token_ != tok::kVariable) {
        ReportError("ラベルが見つかりません");
        return false;
    }
    const ScriptSymbol* label = FindSymbol(std::string(tokenText_.data()) + ":", kFind);
    if (!label) return false;
    JumpToLine(TruncateToInt32(label->value));
    return true;
}

StepResult CAdvScript::CmdAssign() {
    const std::string name = tokenText_.data();
    ScriptSymbol* variable = ParseArrayName();
    if (token_ != tok::kEquals) {
        // A bare name that is not followed by '=' is a statement the engine does not know (a
        // misspelt keyword, or a page whose first line starts with a half-width letter).
        if (std::strchr(variable->name, '(') == nullptr) {
            const std::string message = "「" + name + "」という命令はありません(代入なら'='が要ります)";
            ReportError(message.c_str());
        } else {
            ReportError(kMissingEquals);
        }
        return StepResult::kFinish;
    }
    Scan();
    const double value = EvalExpression();
    variable->value = value;
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdIf() {
    Scan();
    const bool holds = EvalExpression() != 0.0;
    if (!runFlag_) return StepResult::kFinish;  // the condition's fault is told, and the script stopped
    if (token_ == tok::kThen) {
        Scan();
        if (holds) return StepResult::kGoOn;
        while (token_ != tok::kEol && token_ != tok::kEnd) Scan();
        return StepResult::kFinish;
    }
    if (token_ == kOpenBrace) {
        Scan();
        if (holds) return StepResult::kGoOn;
        // Skip to the matching "}" and leave it current; a block never closed ends at the text end.
        int depth = 0;
        while (!AtTextEnd()) {
            if (token_ == kOpenBrace) {
                ++depth;
            } else if (token_ == kCloseBrace) {
                if (depth == 0) break;
                --depth;
            }
            Scan();
        }
        return StepResult::kFinish;
    }
    ReportError("IFの使い方が間違っています");
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdLabel() {
    Scan();
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdGoto() {
    Scan();
    return JumpToLabelToken() ? StepResult::kFinish : StepResult::kYield;
}

StepResult CAdvScript::CmdGosub() {
    PushReturnPoint(kGosub, "GS:");
    return JumpToLabelToken() ? StepResult::kFinish : StepResult::kYield;
}

StepResult CAdvScript::CmdReturn() {
    return PopReturnPoint(kGosub, "GS:", "GOSUBが無いのにリターンしました");
}

StepResult CAdvScript::CmdFor() {
    const int32_t depth = StackDepth(kLoop) + 1;
    SetStackDepth(kLoop, depth);
    StackEntry("FS:", depth)->value = CurrentLineValue() + 1;
    Scan();
    if (token_ != tok::kVariable) {
        ReportError("Missing variable identifier");
        return StepResult::kFinish;
    }
    ScriptSymbol* variable = ParseArrayName();
    if (token_ != tok::kEquals) {
        ReportError(kMissingEquals);
        return StepResult::kFinish;
    }
    Scan();
    const double start = EvalExpression();
    variable->value = start;
    if (token_ != kTo) {
        ReportError("Missing 'TO'");
        return StepResult::kFinish;
    }
    Scan();
    EvalExpression();
    if (token_ == kStep) {
        Scan();
        EvalExpression();
    }
    return StepResult::kFinish;
}

// NEXT reads the FOR line again: the limit and the step are evaluated afresh each round, and the
// start only decides the direction.
StepResult CAdvScript::CmdNext() {
    const char* back = readPtr_ - 1;  // just after the word NEXT
    Scan();
    std::string named;
    if (token_ == tok::kVariable) named = ParseArrayName()->name;
    const int32_t depth = StackDepth(kLoop);
    if (depth < 1) {
        ReportError("FORが無いのにNEXTがあります");
        return StepResult::kFinish;
    }
    const ScriptSymbol* entry = FindSymbol(StackName("FS:", depth), kFind);
    if (!entry) return StepResult::kYield;
    JumpToLine(TruncateToInt32(entry->value));  // the word FOR is current
    Scan();
    if (token_ != tok::kVariable) {  // the line is no longer a FOR line (a changed scenario)
        ReportError("Missing variable identifier");
        return StepResult::kFinish;
    }
    ScriptSymbol* variable = ParseArrayName();
    if (!named.empty() && named != variable->name) {
        ScanFrom(back);
        ReportError("Mismatch variable");
        return StepResult::kFinish;
    }
    Scan();
    const double start = EvalExpression();
    Scan();
    const double limit = EvalExpression();
    const bool down = start > limit;
    if (token_ == kStep) {
        Scan();
        const double step = EvalExpression();
        variable->value += step;
    } else {
        variable->value += 1.0;
    }
    const bool ended = down ? variable->value < limit : variable->value > limit;
    if (!ended) return StepResult::kFinish;  // the body again, after the FOR header
    ScanFrom(back);
    if (token_ == tok::kVariable) ParseArrayName();
    SetStackDepth(kLoop, depth - 1);
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdMacro() {
    while (token_ != kEndMacro && token_ != tok::kEnd) Scan();
    if (token_ == tok::kEnd) ReportError("MACROに対応するENDMACROが存在しません");
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdMacroCall() {
    PushReturnPoint(kMacroDepth, "MS:");
    if (token_ != tok::kVariable) {
        ReportError("Missing macro idenrifier");
        return StepResult::kFinish;
    }
    return JumpToLabelToken() ? StepResult::kFinish : StepResult::kYield;
}

StepResult CAdvScript::CmdEndMacro() {
    return PopReturnPoint(kMacroDepth, "MS:", "'MACRO'命令が無いのに、'ENDMACRO'だけがあります");
}

StepResult CAdvScript::CmdEnd() {
    token_ = tok::kEnd;  // the frame loop scans the token after END next frame
    return StepResult::kYield;
}

StepResult CAdvScript::CmdQuit() {
    if (g_Main) g_Main->quitRequest = 1;
    return StepResult::kYield;
}

StepResult CAdvScript::CmdReset() {
    RestartAtLabel("TITLE");
    return StepResult::kYield;
}

StepResult CAdvScript::CmdPlayEnd() {
    scriptRunning = 0;
    return StepResult::kYield;
}
