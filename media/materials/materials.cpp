#include "media/materials/materials.h"

CMaterials::CMaterials() {
    const struct {
        CSprite* sprite;
        const char* file;
    } files[] = {
        {&redDigits, "system\\spritefigure\\red\\score.ssf"},
        {&blueDigits, "system\\spritefigure\\blue\\score.ssf"},
        {&star, "system\\programEffects\\STAR\\star.ssf"},
        {&smallFlash, "system\\programEffects\\Flash\\smallFlash1.png"},
        {&wait, "System\\systemParts\\wait.atlas"},
    };
    for (const auto& f : files) f.sprite->Load(true, false, true, false, f.file);
}

CMaterials::~CMaterials() {
    CSprite* order[] = {&wait, &smallFlash, &star, &blueDigits, &redDigits};
    for (CSprite* s : order) s->ReleaseAll();
}
