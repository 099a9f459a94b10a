// The game executable. Start-up proper lives in the core; until it lands this only
// reads the platform options.
#include "platform/plat.h"

int main() {
    plat::LoadOptionsFromEnvironment();
    return 0;
}
