// Pictures shared by many screens, loaded once with the application object and kept for the
// whole run: screens borrow these sprites and never delete them.
#pragma once

#include "media/sprite.h"

class CMaterials {
public:
    // Loads the five sprites (baked, one buffer, looped). A file that cannot be loaded is
    // reported by the sprite loader and leaves that sprite unusable; the others still load.
    CMaterials();
    virtual ~CMaterials();
    CMaterials(const CMaterials&) = delete;
    CMaterials& operator=(const CMaterials&) = delete;

    CSprite redDigits;   // score digits: motions 0-9, plus 10, minus 11 (for CSpriteFigure)
    CSprite blueDigits;  // the same layout in blue
    CSprite star;
    CSprite smallFlash;
    CSprite wait;  // the loading overlay's skeleton
};
