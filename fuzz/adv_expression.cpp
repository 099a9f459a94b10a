// Arbitrary text through the expression evaluator: expressions are evaluated one after another
// until the text ends (a token no expression can start is stepped over).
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
    for (size_t n = 0; n <= size; ++n) {
        if (engine.token() == 0 && engine.ReadPosition()[-1] == '\0') break;
        const char* before = engine.ReadPosition();
        const int32_t token = engine.token();
        engine.EvalExpression();
        if (engine.ReadPosition() == before && engine.token() == token) engine.Scan();
    }
    if (engine.token() != 0 || engine.ReadPosition()[-1] != '\0') __builtin_trap();
    return 0;
}
