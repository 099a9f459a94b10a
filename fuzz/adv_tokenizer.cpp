// Scenario text through the tokeniser: every token of arbitrary bytes, with the symbol table of
// a game record filling up as names are met.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "adv/script/adv_script.h"
#include "fuzz/adv_engine_setup.h"
#include "platform/plat_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AdvFuzzSetup setup;
    plat::test::ClearMessageBoxes();
    CAdvScript engine;  // a fresh symbol table each time
    engine.SetScenarioText(std::string_view(reinterpret_cast<const char*>(data), size));
    engine.ScanFrom(engine.TextStart());
    // Every token moves the reading position forward, except the end of the text.
    for (size_t n = 0; n <= size; ++n) {
        if (engine.token() == 0 && engine.ReadPosition()[-1] == '\0') break;
        engine.Scan();
    }
    if (engine.token() != 0 || engine.ReadPosition()[-1] != '\0') __builtin_trap();
    if (engine.ReadPosition() > engine.TextStart() + engine.TextLength() + 1) __builtin_trap();
    return 0;
}
