// How the enemy creators of the script API make an enemy of each kind. The kinds' own classes
// register their makers here; a kind without one is made as a plain enemy carrying the kind's
// start values (task kind and priority, off-field margin, explosion size), so a stage runs while
// the kind's own behaviour (following a parent, a tail, phases) is not in this build.
#pragma once

#include <cstdint>

#include "core/task/task.h"

namespace tolvimar {

class CEnemy;

enum class EnemyKind : int {
    kPlain,
    kChild,
    kWorker,
    kSnake,
    kLarge,
    kBoss,
    kCircleBody,
    kDynamicBody,
    kDynamicBigBody,
    kStaticBigBody,
    kCount
};

// The enemy of a kind at (x, y, z) with its motion and script parameter; `parent` is the enemy
// that was current at creation (children and workers ride on it). Null when no task memory is
// left.
using EnemyMaker = CEnemy* (*)(int32_t motion, float x, float y, float z, float parameter, TaskHandle parent);
extern EnemyMaker g_EnemyMakers[static_cast<int>(EnemyKind::kCount)];

CEnemy* MakeEnemy(EnemyKind kind, int32_t motion, float x, float y, float z, float parameter, TaskHandle parent);

// The boss's task kind and priority; the large kinds' off-field margin and explosion size.
constexpr int32_t kBossTaskKind = 25;
constexpr float kBossPriority = 995.0f;
constexpr int32_t kLargeMargin = 256;
constexpr float kLargeExplosionSize = 2.0f;

}  // namespace tolvimar
