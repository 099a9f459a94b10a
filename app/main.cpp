// The game executable: the whole program is RunApplication, run in the working directory
// that holds the game definition "vestrigal.xml", with every layer above the core joined in.
#include "core/app/startup.h"
#include "media/media_objects.h"

int main() {
    RegisterMediaLayer();
    return RunApplication();
}
