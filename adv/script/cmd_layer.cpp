// The generic commands on the 128 image layers: load, change, release, fades, moves, zooms,
// angles, point paths, motion, skin and animation, blend, colour, alpha, speed, effect layers,
// position, shake and pastes. Separators are stepped over untested; a command on an empty slot
// reads its arguments and does nothing.
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/util/text.h"
#include "media/functions/media_functions.h"

namespace {

constexpr int32_t kDefaultEasing = 2;
constexpr float kSkippedFadeShare = 0.25f;  // a fade-in while effects are skipped
constexpr int32_t kFramesPerMs = 15;

// LAYERMODE m: the blend kind of m = 0 .. 4 (normal, additive, subtractive, inverted source,
// multiply); -1 for any other m.
int32_t BlendKindOfMode(int32_t m) {
    constexpr int32_t kinds[] = {0, 1, 2, 6, 7};
    return m >= 0 && m < 5 ? kinds[m] : -1;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterLayerCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4257, &CAdvScript::CmdLayerLoad);  // LAYERLOAD
    EnterCommand(t, 4258, &CAdvScript::CmdLayerLoad);  // LAYERCHANGE
    EnterCommand(t, 4259, &CAdvScript::CmdLayerRelease);
    EnterCommand(t, 4260, &CAdvScript::CmdLayerFade);  // LAYERFADEIN
    EnterCommand(t, 4261, &CAdvScript::CmdLayerFade);  // LAYERFADEOUT
    for (int32_t code : {4262, 4267, 4271}) EnterCommand(t, code, &CAdvScript::CmdLayerTrack);
    EnterCommand(t, 4270, &CAdvScript::CmdLayerScale);
    for (int32_t code : {4263, 4265, 4268, 4269, 4272, 4273})
        EnterCommand(t, code, &CAdvScript::CmdLayerPass);
    EnterCommand(t, 4264, &CAdvScript::CmdLayerMovePath);
    for (int32_t code : {4274, 4278, 4279, 4280, 4281, 4283, 4284})
        EnterCommand(t, code, &CAdvScript::CmdLayerValue);
    for (int32_t code : {4275, 4276, 4277}) EnterCommand(t, code, &CAdvScript::CmdLayerName);
    EnterCommand(t, 4282, &CAdvScript::CmdLayerEffect);
    EnterCommand(t, 4285, &CAdvScript::CmdLayerPaste);
    EnterCommand(t, 4286, &CAdvScript::CmdLayerPaste);
}

// LAYERLOAD / LAYERCHANGE n, file [, x, y [, sx %, sy % [, angle]]].
StepResult CAdvScript::CmdLayerLoad() {
    const bool change = token_ == 4258;
    const int32_t n = ReadIntArgument();
    // "LAYERLOAD 10 "x.png"" (the comma left out) is said in a box, not a picture that never shows.
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    Scan();
    if (token_ != tok::kString) return StepResult::kFinish;
    const std::string file = tokenText_.data();
    std::string lower = file;
    ToLowerSjis(lower);
    IAdvLayer* layer = LayerAt(n);
    const bool sameSkeleton = layer && layer->GetFileName() == lower && layer->IsSkeleton();
    if (change && layer) {
        if (!sameSkeleton) {
            layer->ChangePicture(file);
            g_GameData->SetLayerRecord(n, lower);
            if (g_GlobalFlag) g_GlobalFlag->RegisterPicture(lower);
        }
    } else if (!sameSkeleton) {
        CreateLayer(n, file);
    }
    layer = LayerAt(n);
    if (layer && !change) layer->SetAlpha(1.0f);
    Scan();
    ReadPlacement(layer, true);
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdLayerRelease() {
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    DeleteLayer(n);
    ForgetLayer(n);
    return StepResult::kFinish;
}

// LAYERFADEIN / LAYERFADEOUT n, frames.
StepResult CAdvScript::CmdLayerFade() {
    const bool in = token_ == 4260;
    const int32_t n = ReadIntArgument();
    const int32_t frames = ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    IAdvLayer* layer = LayerAt(n);
    const bool skipped = ShouldSkipEffect(*this);
    if (in) {
        if (layer) {
            RaiseLayer(n);
            layer->StartFadeIn(skipped ? float(frames) * kSkippedFadeShare : float(frames));
        }
        return StepResult::kFinish;
    }
    if (layer) {
        if (skipped) {
            DeleteLayer(n);
        } else {
            RaiseLayer(n);
            layer->StartFadeOut(float(frames));
        }
    }
    ForgetLayer(n);
    return StepResult::kFinish;
}

// LAYERMOVE n, frames, x, y; LAYERZOOM n, frames, sx %, sy %; LAYERANGLE n, frames, angle; each
// with an optional easing kind (2).
StepResult CAdvScript::CmdLayerTrack() {
    const int32_t keyword = token_;
    const int32_t n = ReadIntArgument();
    const int32_t frames = ReadIntArgument();
    const float a = ReadFloatArgument();
    const float b = keyword == 4271 ? 0.0f : ReadFloatArgument();
    const int32_t easing = token_ == tok::kComma ? ReadIntArgument() : kDefaultEasing;
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    IAdvLayer* layer = LayerAt(n);
    if (!layer) return StepResult::kFinish;
    if (keyword == 4262)
        layer->StartMove(a, b, frames, easing);
    else if (keyword == 4267)
        layer->StartZoom(a / 100.0f, b / 100.0f, frames, easing);
    else
        layer->StartAngle(a, frames, easing);
    return StepResult::kFinish;
}

// LAYER_SCALE n, frames, sx0 %, sy0 %, sx1 %, sy1 % [, a value not used].
StepResult CAdvScript::CmdLayerScale() {
    const int32_t n = ReadIntArgument();
    const int32_t frames = ReadIntArgument();
    float v[4];
    for (float& x : v) x = ReadFloatArgument() / 100.0f;
    if (token_ == tok::kComma) ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    if (IAdvLayer* layer = LayerAt(n)) {
        layer->StartZoom(v[0], v[1], 0, kDefaultEasing);
        layer->StartZoom(v[2], v[3], frames, kDefaultEasing);
    }
    return StepResult::kFinish;
}

// LAYERMOVEPASS, LAYERZOOMPASS, LAYERANGLEPASS and their LOOP forms: n, curve kind {, frames, values}.
StepResult CAdvScript::CmdLayerPass() {
    const int32_t keyword = token_;
    const bool loop = keyword == 4265 || keyword == 4269 || keyword == 4273;
    const IAdvLayer::PathKind path = keyword == 4263 || keyword == 4265   ? IAdvLayer::PathKind::kMove
                                     : keyword == 4268 || keyword == 4269 ? IAdvLayer::PathKind::kZoom
                                                                          : IAdvLayer::PathKind::kAngle;
    const int axes = path == IAdvLayer::PathKind::kAngle ? 1 : 2;
    const float scale = path == IAdvLayer::PathKind::kZoom ? 0.01f : 1.0f;
    const int32_t n = ReadIntArgument();
    const int32_t curve = ReadIntArgument();
    struct Point {
        float frames, a, b;
    };
    std::vector<Point> points;
    while (token_ == tok::kComma && IsRunFlagSet()) {
        Point p{ReadFloatArgument(), 0.0f, 0.0f};
        p.a = ReadFloatArgument() * scale;
        if (axes == 2) p.b = ReadFloatArgument() * scale;
        points.push_back(p);
    }
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    IAdvLayer* layer = LayerAt(n);
    if (!layer) return StepResult::kFinish;
    layer->ClearPath(path);
    layer->PushPathPoint(path, 0.0f, 0.0f, 0.0f);
    for (const Point& p : points) layer->PushPathPoint(path, p.frames, p.a, p.b);
    layer->SetPathCurve(path, curve);
    layer->PlayPath(path, loop);
    return StepResult::kFinish;
}

// LAYER_MOVE n, ms, x0, y0, x1, y1, curve kind: a path of two points, played once.
StepResult CAdvScript::CmdLayerMovePath() {
    const int32_t n = ReadIntArgument();
    const int32_t ms = ReadIntArgument();
    float v[4];
    for (float& x : v) x = ReadFloatArgument();
    const int32_t curve = ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    IAdvLayer* layer = LayerAt(n);
    if (!layer) return StepResult::kFinish;
    using Path = IAdvLayer::PathKind;
    layer->ClearPath(Path::kMove);
    layer->PushPathPoint(Path::kMove, 0.0f, v[0], v[1]);
    layer->PushPathPoint(Path::kMove, float(ms / kFramesPerMs), v[2], v[3]);
    layer->SetPathCurve(Path::kMove, curve);
    layer->PlayPath(Path::kMove, false);
    return StepResult::kFinish;
}

// The commands that set a field: LAYERMOTION n, m; LAYERMODE n, m; LAYERCOLOR n, r %, g %, b %;
// LAYERALPHA n, a %; LAYERPLAYSPEED n, s %; LAYERPOSITION n, x, y; LAYERSHAKE n, frames, amplitude.
StepResult CAdvScript::CmdLayerValue() {
    const int32_t keyword = token_;
    const int32_t n = ReadIntArgument();
    const int count = keyword == 4279 ? 3 : keyword == 4283 || keyword == 4284 ? 2 : 1;
    double v[3] = {};
    for (int i = 0; i < count; ++i) {
        Scan();
        v[i] = EvalExpression();
    }
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    IAdvLayer* layer = LayerAt(n);
    if (!layer) return StepResult::kFinish;
    switch (keyword) {
        case 4274:
            layer->SetMotion(TruncateToInt32(v[0]));
            break;
        case 4278:
            if (const int32_t kind = BlendKindOfMode(TruncateToInt32(v[0])); kind >= 0)
                layer->SetBlendKind(kind);
            break;
        case 4279:
            layer->SetColour(float(v[0]) / 100.0f, float(v[1]) / 100.0f, float(v[2]) / 100.0f);
            break;
        case 4280:
            layer->SetAlpha(float(v[0]) / 100.0f);
            break;
        case 4281:
            layer->SetPlaySpeed(float(v[0]) / 100.0f);
            break;
        case 4283:
            layer->SetPosition(float(v[0]), float(v[1]));
            break;
        default:
            layer->SetShake(TruncateToInt32(v[0]), TruncateToInt32(v[1]));
            break;
    }
    return StepResult::kFinish;
}

// LAYERSKIN, LAYERANIMATION, LAYERADDANIMATION n, name (no string: nothing).
StepResult CAdvScript::CmdLayerName() {
    const int32_t keyword = token_;
    const int32_t n = ReadIntArgument();
    Scan();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    if (token_ != tok::kString) return StepResult::kFinish;
    const std::string name = tokenText_.data();
    Scan();
    IAdvLayer* layer = LayerAt(n);
    if (!layer) return StepResult::kFinish;
    if (keyword == 4275)
        layer->SetSkin(name);
    else if (keyword == 4276)
        layer->SetAnimation(name, true);
    else
        layer->AddAnimation(name, true, 0.0f);
    return StepResult::kFinish;
}

// LAYEREFFECT n, kind {, p}: an empty layer in slot n carries the effect.
StepResult CAdvScript::CmdLayerEffect() {
    const int32_t n = ReadIntArgument();
    const int32_t kind = ReadIntArgument();
    int32_t first = 0;  // the first of at most 20 values; kind 1 (dust) takes it as its count
    for (int count = 0; token_ == tok::kComma && IsRunFlagSet(); ++count) {
        const int32_t p = ReadIntArgument();
        if (count == 0) first = p;
    }
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    if (!LayerAt(n)) {
        g_GameData->SetLayerRecord(n, "");
        AdvScreenRef<IAdvLayer> layer =
            CreateAdvScreen<IAdvLayer>(g_AdvScreenFactories.createLayer, "画像レイヤー", int(n));
        if (!layer) return StepResult::kFinish;
        layer.GetTask()->SetPriority(3000.0f + float(n));
        layers[size_t(n)] = layer;
    }
    if (kind == 1) LayerAt(n)->SpawnDust(first);
    return StepResult::kFinish;
}

// LAYERPASTE n, file, x, y, strength %, a value not used; LAYERHITPASTE n, file, x, y, two values
// not used (pastes at full strength when the mouse is over the layer's picture).
StepResult CAdvScript::CmdLayerPaste() {
    const bool hit = token_ == 4286;
    const int32_t n = ReadIntArgument();
    Scan();
    const bool named = token_ == tok::kString;
    const std::string file = named ? tokenText_.data() : "";
    Scan();
    const int32_t x = ReadIntArgument();
    const int32_t y = ReadIntArgument();
    const float strength = ReadFloatArgument() / 100.0f;
    ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    IAdvLayer* layer = LayerAt(n);
    if (!layer || !named) return StepResult::kFinish;
    if (!hit) {
        layer->PasteImageBlend(x, y, file, strength);
    } else if (g_Main && layer->HitTestRegion(g_Main->input.mouseX - x, g_Main->input.mouseY - y)) {
        layer->PasteImage(x, y, file);
    }
    return StepResult::kFinish;
}
