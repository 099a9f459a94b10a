// Glyph bullet lists from untrusted bytes: no record beyond the buffer is read, at most the
// records the buffer holds are fired, and the bullet cap holds whatever the count claims.
#include <cstdint>
#include <cstdlib>

#include "core/task/task.h"
#include "shooting/actors/bullet.h"
#include "shooting/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InitTaskSystem();
        new CShootingWorld(1, ShootingWorldOptions{true, false});
        return true;
    }();
    (void)ready;
    const int32_t fired = tolvimar::FireFontBullets(data, size, 0.0f, 0.0f);
    const size_t records = size < 4 ? 0 : (size - 4) / 20;
    if (fired < 0 || static_cast<size_t>(fired) > records) std::abort();
    if (tolvimar::g_BulletCount > tolvimar::CBullet::kCap + 1) std::abort();
    KillTasksOfKind(tolvimar::CBullet::kTaskKind);
    FreeDeferredTasks();
    FreeDeferredTasks();
    if (tolvimar::g_BulletCount != 0) std::abort();
    return 0;
}
