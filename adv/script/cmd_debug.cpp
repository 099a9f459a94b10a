// The debugging commands.
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterDebugCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4386, &CAdvScript::CmdDebugVariable);
    EnterCommand(t, 4387, &CAdvScript::CmdDebugKamisama);
}

// DEBUGVARIABLE a, b, ...: one line "name=value" per variable (values truncated) in an
// information box.
StepResult CAdvScript::CmdDebugVariable() {
    std::string text;
    Scan();
    while (token_ == tok::kVariable) {
        const ScriptSymbol* variable = ParseArrayName();
        char line[ScriptSymbol::kNameSize + 16];
        std::snprintf(line, sizeof line, "%s=%d\n", variable->name, TruncateToInt32(variable->value));
        text += line;
        if (token_ != tok::kComma) break;
        Scan();
    }
    ShowInformation("%s", text.c_str());
    return StepResult::kFinish;
}

// DEBUGKAMISAMA v: "name:value" (truncated) in an information box.
StepResult CAdvScript::CmdDebugKamisama() {
    Scan();
    if (token_ != tok::kVariable) return StepResult::kFinish;
    const ScriptSymbol* variable = ParseArrayName();
    ShowInformation("%s:%d\n", variable->name, TruncateToInt32(variable->value));
    return StepResult::kFinish;
}
