// The game executable: the whole program is RunApplication, run in the working directory
// that holds the game definition "vestrigal.xml". Everything a game shows comes from its data.
#include "adv/script/adv_script.h"
#include "core/app/startup.h"

int main(int argc, char** argv) {
    RegisterAdvScriptEngine();
    return RunApplication(ParseCommandLine(argc, argv));
}
