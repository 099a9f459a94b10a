// Pictures shared by many screens, kept for the whole run once loaded: screens borrow these
// sprites and never delete them.
#pragma once

#include <array>

#include "media/sprite.h"

class CMaterials {
public:
    // Loads (baked, one buffer, looped) the small flash and the loading overlay's skeleton, which
    // the loading screen draws; the score digits and the star (some thirty files) load the first
    // time a screen asks for them, so the start does not wait for sprites its first screens never
    // show. A file that cannot be loaded is reported by the sprite loader when it is loaded,
    // naming the file, and leaves that sprite unusable.
    CMaterials();
    virtual ~CMaterials();
    CMaterials(const CMaterials&) = delete;
    CMaterials& operator=(const CMaterials&) = delete;

    CSprite& RedDigits() { return Loaded(kRedDigits); }    // score digits: motions 0-9, plus 10, minus 11
    CSprite& BlueDigits() { return Loaded(kBlueDigits); }  // the same layout in blue
    CSprite& Star() { return Loaded(kStar); }
    CSprite& SmallFlash() { return Loaded(kSmallFlash); }
    CSprite& Wait() { return Loaded(kWait); }  // the loading overlay's skeleton

private:
    enum Material { kRedDigits, kBlueDigits, kStar, kSmallFlash, kWait, kMaterials };
    CSprite& Loaded(Material m);

    std::array<CSprite, kMaterials> sprites_;
    std::array<bool, kMaterials> tried_{};
};
