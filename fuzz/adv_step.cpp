// Arbitrary scenario text run by the interpreter step for a few frames: every statement's reading
// of its arguments, jumps, loops and waits must stay inside the text, and each frame must end
// (the runaway guard).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adv/script/adv_script.h"
#include "fuzz/adv_engine_setup.h"
#include "platform/plat_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AdvFuzzSetup setup;
    plat::test::ClearMessageBoxes();
    CAdvScript engine;
    engine.SetScenarioText(std::string_view(reinterpret_cast<const char*>(data), size));
    engine.ScanFrom(engine.TextStart());
    if (!engine.PreScan(CAdvScript::kDefine)) return 0;
    engine.ScanFrom(engine.TextStart());
    for (int frame = 0; frame < 4 && engine.IsRunning(); ++frame) {
        if (engine.IsCurrentTokenEmpty()) engine.ScanToken();
        engine.Step();
    }
    return 0;
}
