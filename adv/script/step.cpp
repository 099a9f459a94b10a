// The interpreter step: runs statements in this frame until one waits or ends the frame.
#include <algorithm>
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "platform/text/encoding.h"

bool CAdvScript::RunStep() {
    if (!runFlag_ || !scriptRunning) return false;
    const CommandTable& commands = Commands();
    int budget = kStatementBudget;
    for (;;) {
        if (g_Main && (!g_Main->interpreterEnabled || g_Main->modal)) return true;
        if (!runFlag_) return false;
        // At the end of the text nothing is left to run: the script rests there (a scan would
        // only give the end again, for ever).
        if (AtTextEnd()) return true;
        // A scenario that never waits (a jump to its own line, say) gives the frame back after
        // the budget and goes on in the next one, so the game keeps drawing and answering.
        // A long loop that ends by itself is no fault, so this is told in the log only, and once:
        // a loop that never waits is cut every frame.
        if (budget-- == 0) {
            std::string file;
            const int32_t line = LocateLine(CurrentLineValue(), file);
            if (runawayLine_ < 0) {
                runawayLine_ = line;
                std::fprintf(stderr,
                             "[script] %s(%d): %d statements ran without a wait; the frame is drawn and "
                             "the script goes on in the next one\n",
                             plat::SjisToUtf8(file).c_str(), line, kStatementBudget);
            }
            return true;
        }
        MarkReadText();
        ++statementsRun_;
        const Command command = (token_ >= kFirstDispatched && token_ <= tok::kLastDispatched)
                                    ? commands[size_t(token_ - kFirstDispatched)]
                                    : &CAdvScript::CmdDefault;
        const char* start = readPtr_;
        runningStatement_ = start;
        StepResult result;
        {
            // A box the statement raises (a picture that does not load, a name outside the data
            // folder) names the statement's file and line.
            ScopedMessagePlace place(&CAdvScript::RunningStatementPlace, this);
            result = (this->*command)();
        }
        afterStatement_ = command != &CAdvScript::CmdDefault;
        statementStart_ = start;
        switch (result) {
            case StepResult::kYield:
                return true;
            case StepResult::kStop:
                return false;
            case StepResult::kGoOn:
                continue;
            case StepResult::kFinish:
                break;
        }
        if (g_Main) g_Main->input.Update();
    }
}

std::string CAdvScript::RunningStatementPlace(const void* engine) {
    const auto* self = static_cast<const CAdvScript*>(engine);
    if (!self->runningStatement_) return {};
    std::string file;
    const int32_t line = self->LocateLine(self->GetLineNumber(self->runningStatement_ - 1), file);
    if (file.empty()) return {};
    return file + "(" + std::to_string(line) + "行目)";
}

void CAdvScript::MarkReadText() {
    if (readPtr_ == lastMarked_) return;
    const size_t d = size_t(readPtr_ - text_.data());
    const size_t byte = d / 8;
    if (byte + 16 < readTextBitmap.size()) {
        const auto first = readTextBitmap.begin() + ptrdiff_t(byte);
        alreadyRead = std::any_of(first, first + 16, [](uint8_t b) { return b != 0; }) ? 1 : 0;
        readTextBitmap[byte] = uint8_t(readTextBitmap[byte] | (1u << (d % 8)));
    }
    lastMarked_ = readPtr_;
}

StepResult CAdvScript::CmdDefault() {
    // A number, a text or a sign where a statement should start, on the line of a statement that
    // acts, is what that statement left unread: an argument too many, or one after a missing comma.
    const bool stray = token_ == tok::kNumber || token_ == tok::kString ||
                       (token_ > 0 && token_ < 128 && token_ != tok::kEol && token_ != '{' && token_ != '}');
    const char* here = readPtr_ - 1;
    const bool sameLine = afterStatement_ && statementStart_ && statementStart_ <= here &&
                          std::find(statementStart_, here, '\n') == here;
    if (stray && sameLine) {
        ReportError(kStrayArgument);
        return StepResult::kFinish;
    }
    Scan();
    return StepResult::kFinish;
}
