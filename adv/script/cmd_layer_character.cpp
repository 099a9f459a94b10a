// The commands on the animated characters that image layers carry (LAYER_ and an underscore):
// loading, part pictures, pastes, position, and the move, scale and animation tracks. Every
// separator is tested. A slot without a layer, a layer without a character and a track number
// outside 0 .. 15 leave the command without effect.
#include <string>

#include "adv/script/adv_script.h"

namespace {

constexpr float kPositionUnit = 1.6f;        // the commands' position unit in pixels
constexpr float kFramesPerMs = 0.06666667f;  // ms / 15
constexpr int32_t kTransitionFrames = 60;
constexpr int32_t kTransitionBorder = 255;

using Track = IAdvLayerCharacter::TrackKind;

bool IsTrack(int32_t k) {
    return k >= 0 && k < IAdvLayerCharacter::kTracks;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterLayerCharacterCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4390, &CAdvScript::CmdCharacterLoad);  // LAYER_LOAD
    EnterCommand(t, 4391, &CAdvScript::CmdCharacterLoad);  // LAYER_LOAD_OVERLAP
    EnterCommand(t, 4392, &CAdvScript::CmdCharacterPaste);
    EnterCommand(t, 4393, &CAdvScript::CmdCharacterPaste);
    EnterCommand(t, 4394, &CAdvScript::CmdCharacterParts);
    EnterCommand(t, 4397, &CAdvScript::CmdCharacterFadeOut);
    for (int32_t code : {4398, 4400, 4401, 4406}) EnterCommand(t, code, &CAdvScript::CmdCharacterValue);
    for (int32_t code : {4407, 4408, 4409, 4410, 4411, 4412, 4413, 4414, 4415, 4416, 4417, 4418, 4437, 4438,
                         4439, 4440, 4441, 4443})
        EnterCommand(t, code, &CAdvScript::CmdCharacterTrack);
}

IAdvLayerCharacter* CAdvScript::CharacterAt(int32_t n) const {
    IAdvLayer* layer = LayerAt(n);
    return layer ? layer->Character() : nullptr;
}

// LAYER_LOAD n, file; LAYER_LOAD_OVERLAP n, file (the old screen first fades into the new one).
StepResult CAdvScript::CmdCharacterLoad() {
    const bool overlap = token_ == 4391;
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    std::string file;
    if (!ReadStringArgument("ファイル名の指定がありません", file)) return StepResult::kFinish;
    if (overlap) StartTransition(kTransitionFrames, kTransitionBorder, false, "");
    if (IAdvLayer* layer = LayerAt(n))
        layer->LoadAnimatedCharacter(file);
    else
        CreateCharacterLayer(n, file);
    if (IAdvLayer* layer = LayerAt(n)) layer->SetAlpha(1.0f);
    Scan();
    return StepResult::kFinish;
}

// LAYER_LOAD_PASTE and LAYER_LOAD_PASTE_MUL n, file, x, y (the MUL form scans nothing after).
StepResult CAdvScript::CmdCharacterPaste() {
    const bool scanAfter = token_ == 4392;
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    std::string file;
    if (!ReadStringArgument("ファイル名の指定がありません", file)) return StepResult::kFinish;
    Scan();
    if (!ExpectComma()) return StepResult::kFinish;
    const int32_t x = ReadIntArgument();
    if (!ExpectComma()) return StepResult::kFinish;
    const int32_t y = ReadIntArgument();
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    if (IAdvLayerCharacter* character = CharacterAt(n)) character->PastePart(x, y, file);
    if (scanAfter) Scan();
    return StepResult::kFinish;
}

// LAYER_LOAD_PARTS n, k, file.
StepResult CAdvScript::CmdCharacterParts() {
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    const int32_t k = ReadIntArgument();
    if (!ExpectComma()) return StepResult::kFinish;
    std::string file;
    if (!ReadStringArgument("ファイル名の指定がありません", file)) return StepResult::kFinish;
    if (IAdvLayerCharacter* character = CharacterAt(n)) character->LoadPart(k, file);
    Scan();
    return StepResult::kFinish;
}

// LAYER_FADEOUT n: the old screen fades into the new one while part slot 0 is released.
StepResult CAdvScript::CmdCharacterFadeOut() {
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    if (IAdvLayerCharacter* character = CharacterAt(n)) {
        StartTransition(kTransitionFrames, kTransitionBorder, false, "");
        character->ReleasePart(0);
    }
    return StepResult::kFinish;
}

// LAYER_POSITION_SET n, x, y; LAYER_REFERENCE_SET n, m; LAYER_LOCKMOUSE_SET n, v;
// LAYER_ALLPASS_SPEED n, v %.
StepResult CAdvScript::CmdCharacterValue() {
    const int32_t keyword = token_;
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    const int32_t a = ReadIntArgument();
    int32_t b = 0;
    if (keyword == 4398) {
        if (!ExpectComma()) return StepResult::kFinish;
        b = ReadIntArgument();
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    if (IAdvLayerCharacter* character = CharacterAt(n)) {
        switch (keyword) {
            case 4398:
                character->SetPosition(float(a) * kPositionUnit, float(b) * kPositionUnit);
                break;
            case 4400:
                character->SetReferenceLayer(a);
                break;
            case 4401:
                character->SetLockMouse(a != 0);
                break;
            default:
                character->SetTrackSpeed(float(a) / 100.0f);
                break;
        }
    }
    Scan();
    return StepResult::kFinish;
}

// The track commands: n, k and the command's values.
StepResult CAdvScript::CmdCharacterTrack() {
    const int32_t keyword = token_;
    // Values after n and k: the ADD forms take a time and two values (the anime one value), INIT
    // and CLEAR none, the others one.
    int count = 1;
    if (keyword == 4409 || keyword == 4415) count = 3;
    if (keyword == 4439) count = 2;
    if (keyword == 4411 || keyword == 4412 || keyword == 4417 || keyword == 4418 || keyword == 4440 ||
        keyword == 4441)
        count = 0;
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    const int32_t k = ReadIntArgument();
    int32_t v[3] = {};
    for (int i = 0; i < count; ++i) {
        if (!ExpectComma()) return StepResult::kFinish;
        v[i] = ReadIntArgument();
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    Scan();
    IAdvLayerCharacter* character = CharacterAt(n);
    if (!character || !IsTrack(k)) return StepResult::kFinish;
    const float frames = float(v[0]) * kFramesPerMs;
    switch (keyword) {
        case 4407:
            character->SetTrackState(Track::kMove, k, v[0]);
            break;
        case 4408:
            character->PushMovePass(k, v[0]);
            break;
        case 4409:
            character->AddMovePass(frames, float(v[1]) * kPositionUnit, float(v[2]) * kPositionUnit, k);
            break;
        case 4410:
            character->SetTrackCurve(Track::kMove, k, v[0]);
            break;
        case 4411:
            character->InitMovePass(k);
            break;
        case 4412:
            character->ClearTrack(Track::kMove, k);
            break;
        case 4413:
            character->SetTrackState(Track::kScale, k, v[0]);
            break;
        case 4414:
            character->PushScalePass(k, v[0]);
            break;
        case 4415:
            character->AddScalePass(frames, float(v[1]), float(v[2]), k);
            break;
        case 4416:
            character->SetTrackCurve(Track::kScale, k, v[0]);
            break;
        case 4417:
        case 4418:
            character->ClearTrack(Track::kScale, k);
            break;
        case 4437:
            character->SetTrackState(Track::kAnime, k, v[0]);
            break;
        case 4438:
            character->PushAnime(k, v[0]);
            break;
        case 4439:
            character->AddAnimation(frames, k, v[1]);
            break;
        case 4440:
        case 4441:
            character->ClearTrack(Track::kAnime, k);
            break;
        default:
            character->SetLipSync(k, v[0] != 0);
            break;
    }
    return StepResult::kFinish;
}
