// The commands on the whole screen: fades to and from black and white with a speed or over a
// time, flashes, shakes, the screen colour that tints every layer, the screen filters and the
// screen transition. None of them waits.
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "media/functions/media_functions.h"

namespace {

constexpr float kDefaultFadeSpeed = 0.02f;
constexpr float kDefaultFlashSpeed = 0.05f;
constexpr int32_t kDefaultShakeFrames = 60;
constexpr int32_t kShakeAmplitude = 8;
constexpr int32_t kFramesPerMs = 15;
constexpr int32_t kTransitionFrames = 120;
constexpr int32_t kTransitionBorder = 255;
constexpr int32_t kLayerKind = 53, kFilterKind = 58, kTransitionKind = 45;

enum ScreenCode : int32_t {
    kBlack = 4332,
    kBlackOut = 4333,
    kBlackIn = 4334,
    kWhiteOut = 4335,
    kWhiteIn = 4336,
    kFlash = 4337,
    kShake = 4357,
    kScreenWhiteIn = 4345,
    kScreenWhiteOut = 4346,
    kScreenBlackIn = 4347,
    kScreenBlackOut = 4348,
    kScreenFlash = 4349,
    kScreenWhiteInMs = 4351,
    kScreenWhiteOutMs = 4352,
    kScreenBlackInMs = 4353,
    kScreenBlackOutMs = 4354,
    kScreenFlashMs = 4355,
    kVibration = 4350,
    kVibrationMs = 4356,
    kFilterMono = 4339,
    kFilterGauss = 4340,
    kFilterGaussFast = 4341,
    kFilterHsb = 4342,
    kFilterRgb = 4343,
};

// Sets the fade value and its target at once.
void SetFadeNow(float value) {
    if (!g_Main) return;
    g_Main->fadeValue = g_Main->fadeTarget = value;
    g_Main->fadeTimedCount = 0;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterScreenCommands(CAdvScript::CommandTable& t) {
    for (int32_t code : {kBlack, kBlackOut, kBlackIn, kWhiteOut, kWhiteIn, kFlash, kShake})
        EnterCommand(t, code, &CAdvScript::CmdScreenFade);
    for (int32_t code :
         {kScreenWhiteIn, kScreenWhiteOut, kScreenBlackIn, kScreenBlackOut, kScreenFlash, kScreenWhiteInMs,
          kScreenWhiteOutMs, kScreenBlackInMs, kScreenBlackOutMs, kScreenFlashMs})
        EnterCommand(t, code, &CAdvScript::CmdScreenTimedFade);
    EnterCommand(t, kVibration, &CAdvScript::CmdScreenVibration);
    EnterCommand(t, kVibrationMs, &CAdvScript::CmdScreenVibration);
    EnterCommand(t, 4338, &CAdvScript::CmdScreenColor);
    for (int32_t code : {kFilterMono, kFilterGauss, kFilterGaussFast, kFilterHsb, kFilterRgb})
        EnterCommand(t, code, &CAdvScript::CmdScreenFilter);
    EnterCommand(t, 4344, &CAdvScript::CmdScreenFilterRemove);
    EnterCommand(t, 4316, &CAdvScript::CmdTransition);
}

// BLACK; BLACKOUT, BLACKIN, WHITEOUT, WHITEIN, FLASH [speed]; SHAKE [frames]. The optional value
// counts only as a plain number literal; 0 or none keeps the default.
StepResult CAdvScript::CmdScreenFade() {
    const int32_t keyword = token_;
    Scan();
    double literal = 0.0;
    if (token_ == tok::kNumber && keyword != kBlack) {
        literal = tokenValue_;
        Scan();
    }
    const float fallback = keyword == kFlash ? kDefaultFlashSpeed : kDefaultFadeSpeed;
    const float speed = literal != 0.0 ? float(literal / 100.0) : fallback;
    switch (keyword) {
        case kBlack:
            CloseMessageWindow();
            SetScreenBlack();
            break;
        case kBlackOut:
            CloseMessageWindow();
            FadeToBlack(speed);
            break;
        case kBlackIn:
            SetScreenBlack();
            FadeToClear(speed);
            break;
        case kWhiteOut:
            CloseMessageWindow();
            FadeToWhite(speed);
            break;
        case kWhiteIn:
        case kFlash:
            SetScreenWhite();
            FadeToClear(speed);
            break;
        default:
            ShakeScreen(literal != 0.0 ? TruncateToInt32(literal) : kDefaultShakeFrames, kShakeAmplitude);
            break;
    }
    return StepResult::kFinish;
}

// SCREEN{WHITE,BLACK}{IN,OUT}[MS] n, SCREENFLASH[MS] n: a fade over n frames (n / 15 for the MS
// forms) from the fade value of the moment; 0 frames (or fewer) sets the end value at once.
StepResult CAdvScript::CmdScreenTimedFade() {
    const int32_t keyword = token_;
    const bool ms = keyword >= kScreenWhiteInMs && keyword <= kScreenFlashMs;
    const int32_t n = ReadIntArgument();
    const int32_t frames = ms ? n / kFramesPerMs : n;
    float target = 0.0f;
    switch (keyword) {
        case kScreenWhiteOut:
        case kScreenWhiteOutMs:
            target = 1.0f;
            break;
        case kScreenBlackOut:
        case kScreenBlackOutMs:
            target = -1.0f;
            break;
        case kScreenWhiteInMs:
        case kScreenFlash:
        case kScreenFlashMs:
            SetFadeNow(1.0f);
            break;
        case kScreenBlackInMs:
            SetFadeNow(-1.0f);
            break;
        default:  // SCREENWHITEIN, SCREENBLACKIN: to clear from wherever the fade stands
            break;
    }
    if (frames <= 0)
        SetFadeNow(target);
    else
        StartTimedFade(frames, target);
    return StepResult::kFinish;
}

// SCREENVIBRATION frames, amplitude; SCREENVIBRATIONMS ms, amplitude.
StepResult CAdvScript::CmdScreenVibration() {
    const bool ms = token_ == kVibrationMs;
    const int32_t n = ReadIntArgument();
    const int32_t amplitude = ReadIntArgument();
    ShakeScreen(ms ? n / kFramesPerMs : n, amplitude);
    return StepResult::kFinish;
}

// SCREENCOLOR r %, g %, b %: the screen colour of the game record, which tints every layer.
StepResult CAdvScript::CmdScreenColor() {
    for (size_t i = 0; i < 3; ++i) {
        const float v = ReadFloatArgument() / 100.0f;
        g_GameData->SetFloat(gameblock::kScreenColour + 4 * i, v);
    }
    return StepResult::kFinish;
}

// SCREENFILTERMONO n, cb, cr; SCREENFILTERHSB / RGB n, r, g, b, s, v; SCREENFILTERGAUSS /
// GAUSSFAST n, strength; each with an optional alpha % (100). The filter draws at 3000 + n, over
// the layers below layer n.
StepResult CAdvScript::CmdScreenFilter() {
    const int32_t keyword = token_;
    const int32_t n = ReadIntArgument();
    const int count = keyword == kFilterMono ? 2 : keyword == kFilterHsb || keyword == kFilterRgb ? 5 : 1;
    float v[5] = {};
    for (int i = 0; i < count; ++i) v[i] = ReadFloatArgument();
    const float alpha = token_ == tok::kComma ? ReadFloatArgument() / 100.0f : 1.0f;
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    Task* filter = nullptr;
    switch (keyword) {
        case kFilterMono:
            if (g_AdvScreenFactories.createFilterMono)
                filter = g_AdvScreenFactories.createFilterMono(v[0] / 100.0f, v[1] / 100.0f, alpha);
            break;
        case kFilterGauss:
        case kFilterGaussFast: {
            auto* create = keyword == kFilterGauss ? g_AdvScreenFactories.createFilterGauss
                                                   : g_AdvScreenFactories.createFilterGaussFast;
            if (create) filter = create(alpha, TruncateToInt32(v[0]));
            break;
        }
        default:
            if (g_AdvScreenFactories.createFilterHsb)
                filter = g_AdvScreenFactories.createFilterHsb(v[0] / 100.0f, v[1] / 100.0f, v[2] / 100.0f,
                                                              v[3] / 100.0f, v[4] / 100.0f, alpha);
            break;
    }
    if (!filter) {
        ReportMissingAdvScreen("スクリーンフィルター");
        return StepResult::kFinish;
    }
    filter->SetPriority(3000.0f + float(n));
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdScreenFilterRemove() {
    KillTasksOfKind(kFilterKind);
    Scan();
    return StepResult::kFinish;
}

void CAdvScript::StartTransition(int frames, int borderWidth, bool keep, const std::string& rule) {
    delete transition.Get();
    transition = TaskHandle();
    AdvScreenRef<IAdvTransition> made = CreateAdvScreen<IAdvTransition>(
        g_AdvScreenFactories.createTransition, "トランジション", frames, borderWidth, keep, rule);
    if (made) transition = made.GetTask()->Handle();
}

// TRANSITION rule picture or "" [, frames [, border width]]: captures the screen as the layers now
// stand; the script's next changes then show through a cross-fade or a wipe.
StepResult CAdvScript::CmdTransition() {
    Scan();
    if (token_ != tok::kString) {
        if (ExpectArgumentsEnd()) Scan();
        return StepResult::kFinish;
    }
    const std::string rule = tokenText_.data();
    int32_t frames = kTransitionFrames, border = kTransitionBorder;
    Scan();
    if (token_ == tok::kComma) {
        frames = ReadIntArgument();
        if (token_ == tok::kComma) border = ReadIntArgument();
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    if (IsFastSkipAllowed(*this)) {
        delete transition.Get();
        transition = TaskHandle();
        return StepResult::kFinish;
    }
    for (int32_t kind : {kLayerKind, kFilterKind, kTransitionKind}) DrawTasksOfKind(kind);
    StartTransition(frames, border, true, rule);
    Scan();
    return StepResult::kFinish;
}
