// Fills the application's seams with the media layer's frame drawing when the layer is linked
// (media/CMakeLists.txt keeps this object in every program that links the layer).
#include "core/app/cmain.h"
#include "media/layer/keyframe_curve.h"
#include "media/spine/spine_sprite.h"
#include "media/surface.h"

namespace {

int InstallMediaSeams() {
    g_EngineSeams.setBlend = &SetBlend;
    g_SpriteSkeletonFactory = &CreateSpineSkeleton;
    g_EngineSeams.fadeScreen = &FadeScreen;
    g_EngineSeams.presentMainScreen = [](CMain&) { PresentMainScreen(); };
    g_EngineSeams.presentMainScreenWhenDrawn = [](CMain&) { PresentMainScreenWhenDrawn(); };
    RegisterCurveSeams();
    return 1;
}

}  // namespace

extern "C" const int vg_media_seams_installed = InstallMediaSeams();
