/*
 * Builds each enemy kind through a table of maker functions indexed by EnemyKind, with MakeEnemy
 * checking the kind before calling its entry. Children and workers keep the parent handle, and
 * every other maker drops it. Each frame a child or worker copies its parent's shown position into
 * its own offset before it runs. A child then does the full enemy update, while a worker only
 * resumes its script.
 */
#include "shooting/actors/enemy_kinds.h"

namespace tolvimar {

namespace {

// The sprite is null here, and the parent handle is ignored for kinds that do not ride on another
// enemy.
template <class T>
CEnemy* Make(int32_t motion, float x, float y, float z, float parameter, TaskHandle) {
    return new T(motion, x, y, z, parameter);
}

template <class T>
CEnemy* MakeRider(int32_t motion, float x, float y, float z, float parameter, TaskHandle parent) {
    return new T(motion, x, y, z, parameter, parent);
}

CEnemy* MakePlain(int32_t motion, float x, float y, float z, float parameter, TaskHandle) {
    return new CEnemy(nullptr, motion, x, y, z, parameter);
}

CEnemy* MakeLarge(int32_t motion, float x, float y, float z, float parameter, TaskHandle) {
    return new CBigEnemy(nullptr, motion, x, y, z, parameter);
}

// A boss takes only its position; the motion and parameter are discarded.
CEnemy* MakeBoss(int32_t, float x, float y, float z, float, TaskHandle) {
    return new CBossEnemy(x, y, z);
}

}  // namespace

// MakeEnemy indexes this table by the kind's value, so the entries must keep EnemyKind's order:
// kSnake (3) reaches Make<CSnakeEnemy>.
const EnemyMaker g_EnemyMakers[static_cast<int>(EnemyKind::kCount)] = {
    MakePlain,
    MakeRider<CChildEnemy>,
    MakeRider<CEnemyWorker>,
    Make<CSnakeEnemy>,
    MakeLarge,
    MakeBoss,
    Make<CCircleBodyEnemy>,
    Make<CDynamicBodyEnemy>,
    Make<CDynamicBigBodyEnemy>,
    Make<CStaticBigBodyEnemy>,
};

CEnemy* MakeEnemy(EnemyKind kind, int32_t motion, float x, float y, float z, float parameter,
                  TaskHandle parent) {
    const int index = static_cast<int>(kind);
    // A kind outside 0..kCount-1 gives null instead of reading past the table.
    if (index < 0 || index >= static_cast<int>(EnemyKind::kCount)) return nullptr;
    return g_EnemyMakers[index](motion, x, y, z, parameter, parent);
}

// ---- children and workers ----

CChildEnemy::CChildEnemy(int32_t m, float px, float py, float pz, float parameter, TaskHandle p)
    : CEnemy(nullptr, m, px, py, pz, parameter), parent(p) {}

void CChildEnemy::Update() {
    if (Frozen()) return;
    const auto* p = parent.As<CEnemy>();
    if (!p) {
        Die();  // explosion and drop, no score
        return;
    }
    // The parent's shown position for this frame becomes the offset before the enemy's own update
    // reads its shown position.
    offsetX = p->DrawnX();
    offsetY = p->DrawnY();
    offsetZ = p->DrawnZ();
    // The handle is taken first because CEnemy::Update may delete this enemy (ended script,
    // vanish, off the field); the handle then tests false and the extra step is skipped.
    TaskHandle self = Handle();
    CEnemy::Update();
    // A child's runner steps once more (its pattern runs at twice the speed).
    if (self && runner_) StepRunner();
}

int32_t CChildEnemy::GetParentStatus() {
    const auto* p = parent.As<CEnemy>();
    return p ? p->status : 0;
}

CEnemyWorker::CEnemyWorker(int32_t m, float px, float py, float pz, float parameter, TaskHandle p)
    : CEnemy(nullptr, m, px, py, pz, parameter), parent(p) {
    // With 0 hit points, Damage returns at once (it needs at least 1), so a worker can never be
    // hurt or killed.
    hitPoints = 0;
    collidable = false;
    checkOutside = false;
}

void CEnemyWorker::Update() {
    if (Frozen()) return;
    const auto* p = parent.As<CEnemy>();
    // Without its parent, or without a coroutine (none could be made), the worker ends.
    if (!p || !coroutine_) {
        delete this;
        return;
    }
    offsetX = p->DrawnX();
    offsetY = p->DrawnY();
    offsetZ = p->DrawnZ();
    // The worker skips CEnemy::Update, so it never moves, steps a runner, is culled or works out a
    // frame; whether RunScript deleted it does not matter, since nothing follows.
    RunScript();
}

}  // namespace tolvimar
