// The plain waits (frames, milliseconds, keys, the music) and RAND.
//
// A waiting statement leaves a continuation code in place of its token and finishes; the step
// dispatches the code at once and then once a frame, and the code's routine either gives the
// frame back or scans the next token and lets the script go on.
#include <string>
#include <utility>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "media/functions/media_functions.h"
#include "media/sound/sound_objects.h"

namespace {

constexpr int32_t kFramesPerMs = 15;  // WAITMS t waits t / 15 frames

bool CancelWentDown() {
    return g_Main && g_Main->input.IsPushedCancel();
}
bool DecideWentDown() {
    return g_Main && g_Main->input.IsPushedDecideAny();
}

// A wait's count as the scenario gives it, held to 0 and up: a negative one (WAIT -2147483648
// would count down through the whole int range) is told in a box naming the file and line, and
// the statement waits no frames beyond its own.
int32_t HeldWait(const CAdvScript& script, const char* statement, int32_t frames) {
    if (frames >= 0) return frames;
    std::string file;
    const int32_t line = script.LocateLine(script.CurrentLineValue(), file);
    ShowInformation("%s(%d行目)\n%s命令の待ち時間(%d)が負の数です。待たずに次へ進みます。", file.c_str(),
                    line, statement, frames);
    return 0;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterWaitCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4114, &CAdvScript::CmdRand);
    EnterCommand(t, 4360, &CAdvScript::CmdWait);
    EnterCommand(t, 4361, &CAdvScript::CmdWaitMs);
    EnterCommand(t, 4363, &CAdvScript::CmdWaitBgm);
    EnterCommand(t, 4364, &CAdvScript::CmdKWait);
    EnterCommand(t, 4365, &CAdvScript::CmdKWaitMs);
    EnterCommand(t, 4367, &CAdvScript::CmdKeyWait);
    EnterCommand(t, tok::kWaitFrames, &CAdvScript::ContWaitFrames);
    EnterCommand(t, tok::kWaitKeyFrames, &CAdvScript::ContWaitKeyFrames);
}

int32_t CAdvScript::ReadIntArgument() {
    StepToArgument();
    return TruncateToInt32(EvalExpression());
}

bool CAdvScript::ExpectComma() {
    if (token_ == tok::kComma) return true;
    ReportError("','がありません");
    return false;
}

void CAdvScript::StepToArgument() {
    const bool statementWord = token_ >= tok::kFirstKeyword && token_ <= tok::kLastKeyword;
    if (token_ == tok::kComma || statementWord) {
        Scan();
        return;
    }
    // One box a statement: the script stops at this one.
    if (runFlag_) ReportError("','がありません");
}

bool CAdvScript::ExpectArgumentsEnd() {
    if (token_ == tok::kEol || token_ == tok::kEnd || token_ == '}') return true;
    if (runFlag_) ReportError(kStrayArgument);
    return false;
}

// On failure the text is the token's text all the same (the sound commands read it as no name).
bool CAdvScript::ReadStringArgument(const char* missing, std::string& text) {
    StepToArgument();
    text = tokenText();
    if (token_ == tok::kString) return true;
    if (runFlag_) ReportError(missing);  // not after a missing comma's box
    return false;
}

bool CAdvScript::TakeTextPair(std::string& first, std::string& second) {
    first = tokenText_.data();
    Scan();
    if (token_ != tok::kComma) return false;
    Scan();
    second = tokenText_.data();
    Scan();
    return true;
}

// RAND name, a, b: an integer from a to b drawn from the application's generator (the one the
// screen shake draws from). Reversed bounds are taken the other way round.
StepResult CAdvScript::CmdRand() {
    Scan();
    ScriptSymbol* variable = FindSymbol(tokenText_.data(), kFindOrCreate);
    Scan();
    ExpectComma();
    int32_t a = ReadIntArgument();
    ExpectComma();
    int32_t b = ReadIntArgument();
    if (a > b) std::swap(a, b);
    static CRand spare;  // only without an application object (engine tests)
    CRand& random = g_Main ? g_Main->random : spare;
    const uint32_t span = uint32_t(b) - uint32_t(a) + 1u;  // 0: the whole 32-bit range
    const uint32_t r = random.Next();
    variable->value = int32_t(uint32_t(a) + (span ? r % span : r));
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdWait() {
    const int32_t n = HeldWait(*this, "WAIT", ReadIntArgument());
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    waitCounter = IsFastSkipAllowed(*this) ? 1 : n;
    token_ = tok::kWaitFrames;
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdWaitMs() {
    const int32_t n = HeldWait(*this, "WAITMS", ReadIntArgument() / kFramesPerMs);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    waitCounter = IsFastSkipAllowed(*this) ? 1 : n;
    token_ = tok::kWaitFrames;
    return StepResult::kFinish;
}

StepResult CAdvScript::ContWaitFrames() {
    --waitCounter;
    if (!IsFastSkipAllowed(*this) && waitCounter > 0) return StepResult::kYield;
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdKWait() {
    waitCounter = HeldWait(*this, "KWAIT", ReadIntArgument());
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitKeyFrames;
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdKWaitMs() {
    waitCounter = HeldWait(*this, "KWAITMS", ReadIntArgument() / kFramesPerMs);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitKeyFrames;
    return StepResult::kFinish;
}

// A wait cut short by cancel leaves no frames behind: a BGFAST or CGFAST after it (which waits for
// what the counter still holds) would otherwise stand for the rest of the wait with nothing on
// the screen answering, as after a staff roll cancelled in the middle.
StepResult CAdvScript::ContWaitKeyFrames() {
    --waitCounter;
    const bool cancelled = CancelWentDown();
    if (!cancelled && waitCounter > 0) return StepResult::kYield;
    if (cancelled) waitCounter = 0;
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdKeyWait() {
    if (!DecideWentDown() && !CancelWentDown()) return StepResult::kYield;
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdWaitBgm() {
    CSoundObjects* sounds = MainSounds();
    const bool playing = sounds && sounds->bgm.IsPlaying();
    if (!IsFastSkipAllowed(*this) && !CancelWentDown() && playing) return StepResult::kYield;
    Scan();
    return StepResult::kFinish;
}
