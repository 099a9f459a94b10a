/*
 * Loads each shared sprite from its kFiles entry, indexed by Material, on the first request and
 * returns that same object afterwards. The constructor loads the flash and wait sprites up front.
 */
#include "media/materials/materials.h"

namespace {

constexpr const char* kFiles[] = {
    "system\\spritefigure\\red\\score.ssf",   "system\\spritefigure\\blue\\score.ssf",
    "system\\programEffects\\STAR\\star.ssf", "system\\programEffects\\Flash\\smallFlash1.png",
    "System\\systemParts\\wait.atlas",
};

}  // namespace

CMaterials::CMaterials() {
    Loaded(kSmallFlash);
    Loaded(kWait);
}

CMaterials::~CMaterials() {
    for (Material m : {kWait, kSmallFlash, kStar, kBlueDigits, kRedDigits}) sprites_[m].ReleaseAll();
}

CSprite& CMaterials::Loaded(Material m) {
    // The flag is set before loading, so a file that failed is never tried again and later calls
    // return the unusable sprite.
    if (!tried_[m]) {
        tried_[m] = true;
        sprites_[m].Load(true, false, true, false, kFiles[m]);
    }
    return sprites_[m];
}
