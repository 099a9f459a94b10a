#include "shooting/actors/enemy_kinds.h"

#include "shooting/actors/enemy.h"

namespace tolvimar {

EnemyMaker g_EnemyMakers[static_cast<int>(EnemyKind::kCount)] = {};

CEnemy* MakeEnemy(EnemyKind kind, int32_t motion, float x, float y, float z, float parameter, TaskHandle parent) {
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= static_cast<int>(EnemyKind::kCount)) return nullptr;
    if (EnemyMaker maker = g_EnemyMakers[index]) return maker(motion, x, y, z, parameter, parent);
    auto* e = new CEnemy(nullptr, motion, x, y, z, parameter);
    if (!e) return nullptr;
    switch (kind) {
        case EnemyKind::kLarge:
        case EnemyKind::kDynamicBigBody:
        case EnemyKind::kStaticBigBody:
            e->margin = kLargeMargin;
            e->explosionSize = kLargeExplosionSize;
            break;
        case EnemyKind::kBoss:
            e->kind = kBossTaskKind;
            e->SetPriority(kBossPriority);
            e->checkOutside = false;
            break;
        default:
            break;
    }
    return e;
}

}  // namespace tolvimar
