/*
 * Runs the scenery tasks. Parallax layers share one Scroll step that moves them by the world's
 * scroll over their depth and records the last step, and that step's sign picks the side the
 * second copy covers. Picture and sprite layers draw two copies a tile apart so the wrap shows no
 * gap. Scenery elements move freely and wrap or delete between two x bounds. Scrolling and element
 * movement halt while a modal screen or a time stop is active. Sprite layers and elements read the
 * defaults record at construction, so scripts must fill it before creating them.
 */
#include "shooting/scenery/backgrounds.h"

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "media/sprite.h"
#include "shooting/world.h"

namespace tolvimar {

BackgroundDefaults g_BackgroundDefaults;

void ResetBackgroundDefaults() {
    // Restores every field of the shared defaults to its declared value.
    g_BackgroundDefaults = BackgroundDefaults{};
}

namespace {

bool Frozen() {
    // A missing main application counts as not frozen.
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

float WorldScroll(int axis) {
    return g_ShootingWorld ? g_ShootingWorld->scrollVelocity[axis] : 0.0f;
}

// The picture stretched from (x, y) by its scaled size.
void DrawStretched(CSurface& s, float x, float y, float scaleX, float scaleY) {
    if (!s.loaded) return;
    // The right and bottom edges come from the scaled size; for example, a 256-wide picture at x
    // 10 with scale 2 spans 10..522.
    const plat::Rect dst{static_cast<int>(x), static_cast<int>(y),
                         static_cast<int>(x + static_cast<float>(s.width) * scaleX),
                         static_cast<int>(y + static_cast<float>(s.height) * scaleY)};
    s.DrawRect(1.0f, dst, plat::Rect{0, 0, s.width, s.height}, kBlendNormal);
}

}  // namespace

// ---- parallax layers ----

CParallaxLayer::CParallaxLayer(const ParallaxValues& v)
    : ownSpeed(v.ownSpeed),
      verticalBase(v.verticalBase),
      x(v.x),
      y(v.y),
      scaleX(v.scaleX),
      scaleY(v.scaleY),
      depth(v.depth) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
}

void CParallaxLayer::Scroll(bool sideways, bool countWhileFrozen) {
    // Sprite layers count frames even while frozen, so their animation keeps running under a modal
    // screen.
    if (countWhileFrozen) ++frame;
    if (Frozen()) return;
    if (depth != 0.0f) {
        if (sideways) {
            // Example: a world scroll of -4 at depth 2 with an own speed of 1 gives a step of -1 a
            // frame.
            const float step = WorldScroll(0) / depth + ownSpeed;
            scrollX += step;
            lastStep = step;
        }
        const float cameraY = g_Main ? g_Main->cameraY : 0.0f;
        // The vertical offset is recomputed each frame rather than accumulated; for example,
        // camera y 100 at depth 2 gives verticalBase - 25.
        scrollY = verticalBase - cameraY / (2.0f * depth);
        const auto tile = static_cast<float>(tileWidth);
        // Wraps by one tile into -tile..tile, the range that the second copy in Draw covers.
        if (scrollX < -tile) scrollX += tile;
        if (scrollX > tile) scrollX -= tile;
    }
    // Picture layers count only the frames in which they actually scroll.
    if (!countWhileFrozen) ++frame;
}

CStageBackground::CStageBackground(const std::string& pictureFile, const ParallaxValues& values)
    : CParallaxLayer(values) {
    picture.Load(false, false, true, pictureFile);
    // The tile is the scaled picture size, so one wrap matches one drawn copy.
    tileWidth = static_cast<int32_t>(static_cast<float>(picture.width) * scaleX);
    tileHeight = static_cast<int32_t>(static_cast<float>(picture.height) * scaleY);
}

void CStageBackground::Update() {
    Scroll(true, false);
}

void CStageBackground::DrawCopy(float dx) {
    const float px = x + scrollX + dx, py = y + scrollY;
    // Unscaled pictures take the plain draw; scaled ones are stretched to their scaled rectangle.
    if (!Scaled()) {
        if (picture.loaded) picture.Draw(px, py, 1.0f, kBlendNormal);
    } else {
        DrawStretched(picture, px, py, scaleX, scaleY);
    }
}

void CStageBackground::Draw() {
    // Two copies one tile apart keep the view covered while scrollX moves within -tile..tile.
    const auto tile = static_cast<float>(tileWidth);
    DrawCopy(0.0f);
    // Unscaled layers cover the side they scroll away from; scaled ones always the right.
    DrawCopy(Scaled() || lastStep < 0.0f ? tile : -tile);
}

void CStageBackground2::Update() {
    // This layer never scrolls sideways, so scrollX stays 0 and one copy is enough.
    Scroll(false, false);
}

void CStageBackground2::Draw() {
    DrawCopy(0.0f);
}

CStageBackgroundSprite::CStageBackgroundSprite(int32_t m, int32_t tile, const ParallaxValues& values)
    : CParallaxLayer(values), sprite(g_BackgroundDefaults.sprite), motion(m) {
    // The tile width comes from the caller, not from the sprite's size.
    tileWidth = tile;
}

void CStageBackgroundSprite::Update() {
    Scroll(true, true);
}

void CStageBackgroundSprite::Draw() {
    CSprite* s = sprite.Get();
    if (!s) return;
    const float px = x + scrollX, py = y + scrollY;
    const auto tile = static_cast<float>(tileWidth);
    // The motion is set on every draw because the defaults' sprite can be shared with other layers
    // and elements.
    s->SetMotion(motion);
    s->DrawAt(frame, px, py, 1.0f, scaleX, scaleY, 0.0f, kBlendNormal);
    // Uses the same second-copy rule as picture layers.
    const float dx = Scaled() || lastStep < 0.0f ? tile : -tile;
    s->DrawAt(frame, px + dx, py, 1.0f, scaleX, scaleY, 0.0f, kBlendNormal);
}

// ---- full-screen backdrops ----

CAdvBackground::CAdvBackground(const std::string& pictureFile) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    picture.Load(false, false, true, pictureFile);
}

void CAdvBackground::Update() {
    // Story backdrops hold their frame while frozen; menu backdrops count regardless.
    if (!Frozen()) ++frame;
}

void CAdvBackground::Draw() {
    if (picture.loaded) picture.Draw(0.0f, 0.0f, 1.0f, kBlendNormal);
}

CMenuBack::CMenuBack() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // Missing game data counts as normal mode; any EX mode other than 0 or 1 loads no picture, and
    // the backdrop then draws nothing.
    const int32_t ex = g_GameData ? g_GameData->GetExMode() : 0;
    if (ex == 0) picture.Load(false, false, true, "System\\Back2.png");
    if (ex == 1) picture.Load(false, false, true, "System\\Back3.png");
}

void CMenuBack::Update() {
    ++frame;
}

void CMenuBack::Draw() {
    if (picture.loaded) picture.Draw(0.0f, 0.0f, 1.0f, kBlendNormal);
}

// ---- scenery elements ----

CStageBG::CStageBG(int32_t m, float px, float py, float pz, float sx, float sy, float a, int32_t l, int32_t r)
    : CCollision(px, py, nullptr, pz),
      spriteRef(g_BackgroundDefaults.sprite),
      loop(g_BackgroundDefaults.loop),
      alpha(a),
      left(l),
      right(r) {
    kind = kTaskKind;
    SetPriority(g_BackgroundDefaults.priority);
    motion = m;
    scaleX = sx;
    scaleY = sy;
    vx = g_BackgroundDefaults.velocity[0];
    vy = g_BackgroundDefaults.velocity[1];
    vz = g_BackgroundDefaults.velocity[2];
}

void CStageBG::Update() {
    ++frame;
    if (Frozen()) return;
    // The world's scroll is added on every axis, so elements drift with the stage.
    x += vx + WorldScroll(0);
    y += vy + WorldScroll(1);
    z += vz + WorldScroll(2);
    const auto l = static_cast<float>(left), r = static_cast<float>(right);
    if (loop) {
        // Wrap example with bounds -100..100: x 105 becomes -95 and x -103 becomes 97.
        if (x > r)
            x = x - r + l;
        else if (x < l)
            x = r + x - l;
    } else if (x > r || x < l) {
        // A non-looping element ends on the first frame it leaves its bounds.
        delete this;
    }
}

void CStageBG::Draw() {
    CSprite* s = spriteRef.Get();
    if (!s) return;
    s->SetMotion(motion);
    // Drawn in 3D at x, y, z with the element's own frame count.
    s->Draw3D(x, y, frame, z, alpha, scaleX, scaleY, 0.0f, kBlendNormal);
}

}  // namespace tolvimar
