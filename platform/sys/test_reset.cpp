/*
 * Returns every system service test hook to its fresh-start state in one call.
 */
#include "platform/plat_test.h"
#include "platform/sys/sys_internal.h"

namespace plat::test {

void ResetSystemServices() {
    SetVirtualClock(1000);
    ClearMessageBoxes();
    detail::ClearScreenLog();
    ResetKitRandom();
    InjectWriteFault(WriteFault::None);
    ClearOpenedWebAddresses();
}

}  // namespace plat::test
