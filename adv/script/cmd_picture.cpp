// Backgrounds and event pictures with their cross-fade and wait, the picture settings, effect
// pictures, movies, the standing characters with their arrangement, and the layer routines the
// picture commands share.
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/util/text.h"
#include "media/functions/media_functions.h"

namespace {

// CG/BG and EFFECT pass this to StartFadeOut, and EFFECT also passes it to StartFadeIn; MOVIE uses
// it for the outgoing layer only.
constexpr int32_t kEffectPictureFade = 60;  // frames an effect picture or movie fades over
constexpr int32_t kCharaFrames = 60;        // the wait counter MOVIE and CHARA leave

// True only when a main object exists and its fade value is exactly -1. The CG/BG, EFFECT and
// MOVIE commands then drop the old layer at once instead of fading it.
bool ScreenFullyBlack() {
    return g_Main && g_Main->fadeValue == -1.0f;
}

// Without a global config the mode counts as 3. CG and BG fade the old layer only from mode 2 up,
// and effect pictures need mode 3 to be created at all.
int32_t EffectMode() {
    return g_GlobalConfig ? g_GlobalConfig->effectMode : 3;
}

// Reads through the game record with no null test, so the record must exist whenever a picture
// command runs.
int32_t Setting(size_t offset) {
    return g_GameData->GetInt(offset);
}

// The standing place of character record n.
int32_t CharaPlace(int32_t n, int axis) {
    // The place sits 256 bytes into character record n: axis 0 reads the x value at +256 and axis
    // 1 the y value at +260. For n = 2 and axis 1 the offset is kCharacters + 2 * kCharacterSize +
    // 260.
    return g_GameData->GetInt(gameblock::kCharacters + size_t(n) * gameblock::kCharacterSize + 256 +
                              4 * size_t(axis));
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

// Both picture waits share one continuation, and the seven setting codes share one handler that
// chooses the record field from the current token.
void RegisterPictureCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4292, &CAdvScript::CmdCg);
    EnterCommand(t, 4293, &CAdvScript::CmdCgFast);
    EnterCommand(t, 4298, &CAdvScript::CmdBg);
    EnterCommand(t, 4299, &CAdvScript::CmdBgFast);
    EnterCommand(t, tok::kWaitCg, &CAdvScript::ContWaitPicture);
    EnterCommand(t, tok::kWaitBg, &CAdvScript::ContWaitPicture);
    // In CmdPictureSetting, 4315 and any code not listed there fall to the default branch, the
    // effect layer setting.
    for (int32_t code : {4295, 4296, 4297, 4301, 4302, 4303, 4315})
        EnterCommand(t, code, &CAdvScript::CmdPictureSetting);
    EnterCommand(t, 4313, &CAdvScript::CmdEffect);
    EnterCommand(t, 4304, &CAdvScript::CmdMovie);
    EnterCommand(t, tok::kWaitMovie, &CAdvScript::ContWaitMovie);
    EnterCommand(t, 4306, &CAdvScript::CmdChara);
    EnterCommand(t, 4308, &CAdvScript::CmdCharaOff);
    for (int32_t code : {4309, 4310, 4312}) EnterCommand(t, code, &CAdvScript::CmdCharaText);
    EnterCommand(t, 4311, &CAdvScript::CmdCharaSize);
}

// ---------------------------------------------------------------- shared layer routines

IAdvLayer* CAdvScript::LayerAt(int32_t n) const {
    // Unlike CheckLayerNumber, an out-of-range slot quietly gives null here, so callers may probe
    // any number.
    if (n < 0 || n >= kLayerSlots) return nullptr;
    return layers[size_t(n)].Get();
}

// Reports the error once and returns false. Every command here then returns kFinish without
// consuming the rest of its arguments.
bool CAdvScript::CheckLayerNumber(int32_t n) {
    if (n >= 0 && n < kLayerSlots) return true;
    ReportError("レイヤ総数を超えています");
    return false;
}

// Any layer already in the slot is deleted first. The file is stored in the slot's game-record
// entry and registered with the global flag before the layer is created. Priority is 3000 plus the
// slot, so slot 5 gets 3005.
bool CAdvScript::CreateLayer(int32_t n, const std::string& file) {
    if (n < 0 || n >= kLayerSlots) return false;
    DeleteLayer(n);
    g_GameData->SetLayerRecord(n, file);
    if (g_GlobalFlag) g_GlobalFlag->RegisterPicture(file);
    AdvScreenRef<IAdvLayer> layer =
        CreateAdvScreen<IAdvLayer>(g_AdvScreenFactories.createLayer, "画像レイヤー", int(n));
    if (!layer) return false;
    // The right-half-alpha flag comes from the member that CG clears and CHARA sets just before
    // they create layers.
    layer->LoadPicture(false, movieRightHalfAlpha != 0, 0, file);
    layer.GetTask()->SetPriority(3000.0f + float(n));
    layers[size_t(n)] = layer;
    return true;
}

// Unlike CreateLayer, this writes no layer record and registers nothing. The slot keeps the new
// layer even when the load fails, and the return value is the load result.
bool CAdvScript::CreateCharacterLayer(int32_t n, const std::string& file) {
    if (n < 0 || n >= kLayerSlots) return false;
    DeleteLayer(n);
    AdvScreenRef<IAdvLayer> layer =
        CreateAdvScreen<IAdvLayer>(g_AdvScreenFactories.createLayer, "画像レイヤー", int(n));
    if (!layer) return false;
    layer.GetTask()->SetPriority(3000.0f + float(n));
    layers[size_t(n)] = layer;
    return layer->LoadAnimatedCharacter(file);
}

// The task is deleted at once. A fade already running on this layer ends with it.
void CAdvScript::DeleteLayer(int32_t n) {
    if (n < 0 || n >= kLayerSlots) return;
    delete layers[size_t(n)].GetTask();
    layers[size_t(n)].Reset();
}

// Only the reference is dropped, so a layer that is fading out lives on by itself. The first byte
// of the slot's layer record is zeroed.
void CAdvScript::ForgetLayer(int32_t n) {
    if (n < 0 || n >= kLayerSlots) return;
    layers[size_t(n)].Reset();
    if (uint8_t* record = g_GameData->GetLayerRecord(n)) record[0] = 0;
}

// Adds 0.1 to the priority, so an outgoing layer in slot 4 goes from 3004 to 3004.1. That stays
// above the 3004 its replacement in the same slot receives.
void CAdvScript::RaiseLayer(int32_t n) {
    if (Task* task = LayerAt(n) ? layers[size_t(n)].GetTask() : nullptr)
        task->SetPriority(task->GetPriority() + 0.1f);
}

// Clears the window as well, unlike HideMessageWindow, which only closes it.
void CAdvScript::CloseMessageWindow() {
    if (textWindow) textWindow->CloseAndClear();
}

// Leaves token_ on whatever follows the expression, which is how ReadPlacement sees the next
// comma.
float CAdvScript::ReadFloatArgument() {
    StepToArgument();
    return static_cast<float>(EvalExpression());
}

// With the token after the file current: ", x, y" sets the base position, ", sx %, sy %" the
// scales and (withAngle) ", angle" the angle; the values are read even without a layer.
void CAdvScript::ReadPlacement(IAdvLayer* layer, bool withAngle) {
    // Each group needs a leading comma, and parsing stops at the first group without one. Scales
    // are percentages, so 50 becomes 0.5.
    if (token_ != tok::kComma) return;
    const float x = ReadFloatArgument();
    const float y = ReadFloatArgument();
    if (layer) layer->SetBase(x, y);
    if (token_ != tok::kComma) return;
    const float sx = ReadFloatArgument() / 100.0f;
    const float sy = ReadFloatArgument() / 100.0f;
    if (layer) layer->SetScale(sx, sy);
    if (!withAngle || token_ != tok::kComma) return;
    const float degrees = ReadFloatArgument();
    if (layer) layer->SetAngle(degrees);
}

// ---------------------------------------------------------------- CG, BG and their FAST forms

StepResult CAdvScript::PictureCommand(bool eventPicture, bool setCounter) {
    using namespace gameblock;
    // Cleared before CreateLayer reads it, so event pictures load without the right-half alpha
    // that CHARA turns on.
    if (eventPicture) movieRightHalfAlpha = 0;
    // The FAST forms keep the counter, which a finished wait leaves at 1.
    if (setCounter) waitCounter = Setting(eventPicture ? kCgWaitTime : kBgWaitTime);
    // A reference, so the chosen slot stays in cgLayerNumber or bgLayerNumber. MOVIE and its wait
    // later use cgLayerNumber.
    int32_t& n = eventPicture ? cgLayerNumber : bgLayerNumber;
    n = Setting(eventPicture ? kCgLayer : kBgLayer);
    if (eventPicture ? closeWindowOnCg : closeWindowOnBg) CloseMessageWindow();
    Scan();
    // The file is optional. Without a string, only the wait is scheduled.
    if (token_ == tok::kString) {
        const std::string file = tokenText_.data();
        // For a bad slot the error is reported, but the placement values are still read with no
        // layer, so parsing stays aligned.
        if (CheckLayerNumber(n)) {
            // Fast skip, an exactly black screen or effect mode below 2 deletes the old layer
            // outright. A counter of 1 then ends the wait on its first step.
            if (IsFastSkipAllowed(*this) || ScreenFullyBlack() || EffectMode() < 2) {
                DeleteLayer(n);
                waitCounter = 1;
            }
            // Otherwise the old layer is raised above its replacement and fades over the stored
            // effect time.
            if (IAdvLayer* old = LayerAt(n)) {
                RaiseLayer(n);
                old->StartFadeOut(float(Setting(eventPicture ? kCgEffectTime : kBgEffectTime)));
                layers[size_t(n)].Reset();  // it deletes itself once faded
            }
            // If creation fails, LayerAt gives null below and the placement is read but not
            // applied.
            CreateLayer(n, file);
        }
        Scan();
        ReadPlacement(LayerAt(n), false);
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    // The token after the arguments is saved because token_ is replaced by the wait token.
    // ContWaitPicture restores it, so execution resumes at that token.
    savedToken_ = token_;
    savedTokenText_ = tokenText_.data();
    savedTokenValue_ = tokenValue_;
    token_ = eventPicture ? tok::kWaitCg : tok::kWaitBg;
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdCg() {
    return PictureCommand(true, true);
}
StepResult CAdvScript::CmdCgFast() {
    return PictureCommand(true, false);
}
StepResult CAdvScript::CmdBg() {
    return PictureCommand(false, true);
}
StepResult CAdvScript::CmdBgFast() {
    return PictureCommand(false, false);
}

// Counts the wait down; a finished wait leaves 1, so a FAST form after it goes on at once.
StepResult CAdvScript::ContWaitPicture() {
    // A counter of 30 yields 29 times before finishing. Fast skip ends the wait on the next step
    // whatever the count.
    if (waitCounter > 1 && !IsFastSkipAllowed(*this)) {
        --waitCounter;
        return StepResult::kYield;
    }
    token_ = savedToken_;
    // The saved text is copied with truncation to the token buffer's size.
    std::snprintf(tokenText_.data(), tokenText_.size(), "%s", savedTokenText_.c_str());
    tokenValue_ = savedTokenValue_;
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdPictureSetting() {
    using namespace gameblock;
    const int32_t keyword = token_;
    const int32_t v = ReadIntArgument();
    size_t offset = 0;
    switch (keyword) {
        case 4295:
            offset = kCgEffectTime;
            break;
        case 4296:
            offset = kCgWaitTime;
            break;
        case 4297:
            offset = kCgLayer;
            break;
        case 4301:
            offset = kBgEffectTime;
            break;
        case 4302:
            offset = kBgWaitTime;
            break;
        case 4303:
            offset = kBgLayer;
            break;
        default:
            offset = kEffectLayer;
            break;
    }
    // Only the three layer settings are range-checked. Times are stored as given, negative values
    // included.
    const bool layerSetting = offset == kCgLayer || offset == kBgLayer || offset == kEffectLayer;
    if (!layerSetting || CheckLayerNumber(v)) g_GameData->SetInt(offset, v);
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- effect pictures and movies

StepResult CAdvScript::CmdEffect() {
    // The slot comes from the effect layer setting each time, not from a member.
    const int32_t n = Setting(gameblock::kEffectLayer);
    Scan();
    // Without a file, only the argument end is checked and passed.
    if (token_ != tok::kString) {
        if (ExpectArgumentsEnd()) Scan();
        return StepResult::kFinish;
    }
    const std::string file = tokenText_.data();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    // The threshold is 3 here against 2 for CG and BG, matching the mode needed to create the new
    // picture.
    if (IsFastSkipAllowed(*this) || ScreenFullyBlack() || EffectMode() < 3) {
        DeleteLayer(n);
        waitCounter = 1;
    }
    if (IAdvLayer* old = LayerAt(n)) {
        RaiseLayer(n);
        old->StartFadeOut(float(kEffectPictureFade));
    }
    // Runs whether or not the old layer was deleted. It drops the reference and clears the record,
    // leaving any fading layer unreferenced.
    ForgetLayer(n);
    if (!file.empty()) {
        // Below mode 3 no layer is made, and the placement that follows is consumed with a null
        // layer.
        if (EffectMode() >= 3) CreateLayer(n, file);
        IAdvLayer* layer = LayerAt(n);
        if (layer) {
            layer->SetBlendKind(1);
            layer->StartFadeIn(float(kEffectPictureFade));
        }
        Scan();
        // A picture given without a placement is fitted to the screen instead.
        if (token_ == tok::kComma)
            ReadPlacement(layer, false);
        else if (layer)
            layer->FitToScreen();
    } else {
        // An empty file name clears the effect, but any placement is still read and discarded.
        Scan();
        ReadPlacement(nullptr, false);
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    // Unlike CG and BG, the token after the arguments is passed here rather than saved.
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdMovie() {
    waitCounter = kCharaFrames;
    CloseMessageWindow();
    Scan();
    if (token_ == tok::kString) {
        const std::string file = tokenText_.data();
        // Uses the slot the last CG command stored, not the CG layer setting.
        const int32_t n = cgLayerNumber;
        if (CheckLayerNumber(n)) {
            // There is no effect-mode test here, unlike CG/BG and EFFECT. Only fast skip or a
            // black screen drops the old layer at once.
            if (IsFastSkipAllowed(*this) || ScreenFullyBlack()) {
                DeleteLayer(n);
                waitCounter = 1;
            }
            if (IAdvLayer* old = LayerAt(n)) {
                old->StartFadeOut(float(kEffectPictureFade));
                RaiseLayer(n);
                layers[size_t(n)].Reset();
            }
            CreateLayer(n, file);
        }
        Scan();
        ReadPlacement(LayerAt(n), false);
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    // No token is saved, because ContWaitMovie scans on when it ends.
    token_ = tok::kWaitMovie;
    return StepResult::kFinish;
}

StepResult CAdvScript::ContWaitMovie() {
    const bool decide = g_Main && g_Main->input.IsPushedDecideEx();
    IAdvLayer* layer = LayerAt(cgLayerNumber);
    // Yields while the slot's layer reports its picture ready and decide is not pushed. A decide
    // push, a missing layer or a picture that is not ready ends the wait.
    if (!decide && layer && layer->IsPictureReady()) return StepResult::kYield;
    Scan();
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- standing characters

StepResult CAdvScript::CmdChara() {
    using namespace gameblock;
    // Set before CreateLayer, so standing pictures load with the right-half alpha.
    movieRightHalfAlpha = 1;
    waitCounter = kCharaFrames;
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n)) return StepResult::kFinish;
    if (!ExpectComma()) return StepResult::kFinish;
    Scan();
    if (token_ != tok::kString) return StepResult::kFinish;
    const std::string text = tokenText_.data();
    // Effects are left out when skipped, or while the player asks to skip.
    const bool quick = ShouldSkipEffect(*this) || IsSkipping();
    const float fadeTime = g_GameData->GetFloat(kCharaFadeTime);
    if (!text.empty()) {
        std::string path;
        // Non-empty parts each get a trailing backslash, then the text is appended and the whole
        // path lowercased. Folder "chara", name "a", no size, clothes "b" and text "smile" give
        // "chara\a\b\smile".
        for (const std::string& part : {g_GameData->GetCharaFolder(n), g_GameData->GetCharaName(n),
                                        g_GameData->GetCharaSize(n), g_GameData->GetCharaClothes(n)})
            if (!part.empty()) path += part + "\\";
        path += text;
        ToLowerSjis(path);
        IAdvLayer* layer = LayerAt(n);
        if (layer) {
            // An existing layer keeps its picture only when the path matches and it reports
            // IsSkeleton; otherwise the picture is changed in place.
            if (!(layer->GetFileName() == path && layer->IsSkeleton())) layer->ChangePicture(path);
        } else if (CreateLayer(n, path)) {
            layer = LayerAt(n);
            // Anchor 1 marks the layer for ArrangeCharacters and CHARA_OFF. Only new layers get it
            // here.
            layer->SetAnchor(1);
            if (!quick) layer->StartFadeIn(fadeTime);
        }
        // The stored place plus the optional offsets gives the standing point, so offsets of 10
        // and -5 on a place of (0, 300) give (10, 295).
        float standX = float(CharaPlace(n, 0)), standY = float(CharaPlace(n, 1));
        Scan();
        if (token_ == tok::kComma) {
            standX += ReadFloatArgument();
            standY += ReadFloatArgument();
            if (token_ == tok::kComma) {
                const float sx = ReadFloatArgument() / 100.0f;
                const float sy = ReadFloatArgument() / 100.0f;
                if (layer) layer->SetScale(sx, sy);
                if (token_ == tok::kComma) {
                    const float degrees = ReadFloatArgument();
                    if (layer) layer->SetAngle(degrees);
                }
            }
        }
        if (layer) layer->SetStanding(standX, standY);
    } else {
        if (IAdvLayer* layer = LayerAt(n)) {
            // Removal deletes the layer at once when effects are skipped; otherwise it fades and
            // finishes its move. The slot is forgotten in both cases.
            if (quick) {
                DeleteLayer(n);
            } else {
                layer->StartFadeOut(fadeTime);
                layer->FinishMove();
            }
        }
        ForgetLayer(n);
    }
    // Runs after both showing and removing, so the remaining characters are spread again.
    ArrangeCharacters(n);
    return StepResult::kFinish;
}

// Spreads the characters (anchor 1) evenly over the screen width in slot order; the others than
// the one just handled keep their place on screen and slide to the new one.
void CAdvScript::ArrangeCharacters(int32_t handled) {
    // Screen width is split into count + 1 gaps. Three characters on a 1280-wide screen get width
    // 320 and bases 320, 640 and 960.
    int count = 0;
    for (int32_t i = 0; i < kLayerSlots; ++i)
        if (IAdvLayer* layer = LayerAt(i); layer && layer->GetAnchor() == 1) ++count;
    if (count == 0 || !g_Main) return;
    const int32_t width = g_Main->screenWidth / (count + 1);
    const bool fastSkip = IsFastSkipAllowed(*this);
    const bool quick = ShouldSkipEffect(*this) || IsSkipping();
    const int32_t moveTime = g_GameData->GetInt(gameblock::kCharaMoveTime);
    int k = 0;
    for (int32_t i = 0; i < kLayerSlots; ++i) {
        IAdvLayer* layer = LayerAt(i);
        if (!layer || layer->GetAnchor() != 1) continue;
        const float oldBase = layer->GetBaseX();
        const float newBase = float(++k * width);
        layer->SetBase(newBase, layer->GetBaseY());
        // The handled slot, and every slot under fast skip, jumps straight to its new base.
        if (i == handled || fastSkip) continue;
        // The move offset absorbs the jump so the layer stays put on screen. Going from one to two
        // characters on 1280 moves the first base from 640 to 426, and its move x grows by 214.
        layer->SetMoveX(layer->GetMoveX() + oldBase - newBase);
        layer->StartReturnMove(quick ? 1 : moveTime);
    }
}

// Every anchor-1 layer is removed like CHARA with empty text, but no arrangement follows.
StepResult CAdvScript::CmdCharaOff() {
    const bool quick = ShouldSkipEffect(*this) || IsSkipping();
    const float fadeTime = g_GameData->GetFloat(gameblock::kCharaFadeTime);
    for (int32_t i = 0; i < kLayerSlots; ++i) {
        IAdvLayer* layer = LayerAt(i);
        if (!layer || layer->GetAnchor() != 1) continue;
        if (quick) {
            DeleteLayer(i);
        } else {
            layer->StartFadeOut(fadeTime);
            layer->FinishMove();
        }
        ForgetLayer(i);
    }
    Scan();
    return StepResult::kFinish;
}

// CHARA_NAME, CHARA_CLOTHES, CHARA_FOLDER n, text.
StepResult CAdvScript::CmdCharaText() {
    const int32_t keyword = token_;
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    std::string text;
    if (!ReadStringArgument("ファイル名の指定がありません", text)) return StepResult::kFinish;
    // 4309 sets the name, 4310 the clothes, and any other code (4312) the folder. CHARA reads
    // these parts when it builds a path.
    if (keyword == 4309)
        g_GameData->SetCharaName(n, text);
    else if (keyword == 4310)
        g_GameData->SetCharaClothes(n, text);
    else
        g_GameData->SetCharaFolder(n, text);
    Scan();
    return StepResult::kFinish;
}

// CHARA_SIZE n, text, x, y: the size name and the standing place.
StepResult CAdvScript::CmdCharaSize() {
    // Stores the size name and the two numbers in the character record. The numbers are read
    // without a final end-of-arguments check.
    const int32_t n = ReadIntArgument();
    if (!CheckLayerNumber(n) || !ExpectComma()) return StepResult::kFinish;
    std::string text;
    if (!ReadStringArgument("ファイル名の指定がありません", text)) return StepResult::kFinish;
    Scan();
    if (!ExpectComma()) return StepResult::kFinish;
    const int32_t x = ReadIntArgument();
    if (!ExpectComma()) return StepResult::kFinish;
    const int32_t y = ReadIntArgument();
    g_GameData->SetCharaSize(n, text);
    g_GameData->SetCharaSizeParams(n, x, y);
    return StepResult::kFinish;
}
