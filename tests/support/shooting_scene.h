// A busy frame of the shooting world on the sample data's own pictures, shared by the frame
// benchmark and the test that every number of drawing threads draws it in the same bytes: the
// player with its motions, the HUD, a far and a near background layer, scenery sprites drifting
// and wrapping, enemies weaving round their start with a Lua coroutine each, and BulletML bullets
// (enemies of the bullet sprite carrying the game's runner) turned to their heading and added onto
// the frame as glowing bullets are.
#pragma once

#include <cstdint>
#include <string>

#include "bench/circling_bullets.h"
#include "core/lua/lua_host.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "scriptapi/made_caps.h"
#include "shooting/actors/bullet_runner.h"
#include "shooting/actors/enemy.h"
#include "shooting/bulletml_document.h"
#include "shooting/hud/score.h"
#include "shooting/world.h"

namespace vgtest {

inline const char* const kShootingSceneScript = R"(
StgPlayer_Create()
BackGround_SetScrollSpeed(-3, 0, 0)
BackGround_LoadPicture2("system\\back2.png", 0, 0, 8)
BackGround_LoadPicture("system\\back3.png", 0, 400, 2, 2, 2)
function SceneWalker(motion, x, y, z, param)
  StgEnemy_SetSprite(scene_enemy)
  StgEnemy_SetHitPoint(1000000)
  local t = param
  while true do
    t = t + 1
    StgEnemy_SetPosition(x + 40 * math.cos(t / 30), y + 30 * math.sin(t / 20))
    coroutine.yield()
  end
end
scene_enemy = Sprite_Load("enemy\\zako\\zako.ssf")
for i = 0, SCENE_ENEMIES - 1 do
  StgEnemy_Create("SceneWalker", 0, -440 + (i % 20) * 46, -240 + math.floor(i / 20) * 50, i)
end
BackGround_SetSprite(Sprite_Load("effects\\bullet\\fire.ssf"))
BackGround_SetAreaWidth(1100)
BackGround_SetMoveVector(-1, 0, 0)
for i = 0, SCENE_SPRITES - 1 do
  BackGround_Create3D(0, -520 + (i % 25) * 43, -270 + math.floor(i / 25) * 70, 1024, 1, 1)
end
)";

// A glowing bullet following `document` from `heading`: its picture turned to its runner's
// heading and added onto the frame.
class GlowBullet : public tolvimar::CEnemy {
public:
    GlowBullet(CSprite* sprite, float x, float y, float heading, CBulletDocument& document)
        : CEnemy(sprite, kMotion, x, y, tolvimar::CCollision::kGamePlaneZ, 0) {
        auto* runner = new tolvimar::CBulletRunner(&document, this);
        runner->SetHeading(heading);
        AdoptRunner(runner);
    }
    void Draw() override {
        if (!sprite) return;
        sprite->SetMotion(kMotion);
        sprite->Draw3D(DrawnX(), DrawnY(), frame, DrawnZ(), 1.0f, 1.0f, 1.0f,
                       (Runner() ? Runner()->Heading() : 0.0f) * 360.0f, kBlendAdd);
    }

private:
    static constexpr int32_t kMotion = 3;  // a bullet of the sample's bullet set
};

// Makes the scene in `world` (its preload lists and the player's files loaded): false when the
// script fails. The bullets follow `document`, which must outlive them.
inline bool MakeShootingScene(CShootingWorld& world, CBulletDocument& document, int bullets, int enemies,
                              int sprites) {
    // Each scene is a stage of its own: what earlier scenes made in the same frame (a benchmark makes
    // fields often, without frames between) is not counted against this one's creation caps.
    ResetMadeCaps();
    world.LoadPlayerResources();
    world.invincible = 1;  // the bullets pass over the player for good
    tolvimar::CreateStageHud(world);
    const std::string script = "SCENE_ENEMIES = " + std::to_string(enemies) +
                               " SCENE_SPRITES = " + std::to_string(sprites) + "\n" + kShootingSceneScript;
    if (!world.Lua()->DoBuffer(script.data(), script.size(), "scene")) return false;
    CSprite* sprite = &world.Sprite(WorldSprite::kBullet);
    uint32_t r = 12345;
    for (int i = 0; i < bullets; ++i) {
        const shootingbench::FieldPoint p = shootingbench::NextFieldPoint(r, 900, 480);
        auto* e = new GlowBullet(sprite, p.x, p.y, static_cast<float>(i % 64) / 64.0f, document);
        e->checkOutside = false;
    }
    return true;
}

}  // namespace vgtest
