// The game executable: the whole program is RunApplication, run in the working directory
// that holds the game definition "vestrigal.xml".
#include "adv/script/adv_script.h"
#include "app/demo_menu.h"
#include "app/demo_movie.h"
#include "app/demo_picture.h"
#include "app/demo_showcase.h"
#include "app/demo_skeleton.h"
#include "app/demo_sprite.h"
#include "core/app/startup.h"

int main() {
    InstallDemoSprite();
    RegisterAdvScriptEngine();
    InstallDemoPicture();
    InstallDemoSkeletons();
    InstallDemoMovie();
    InstallDemoShowcase();
    InstallDemoMenu();
    return RunApplication();
}
