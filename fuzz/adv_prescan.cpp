// Arbitrary scenario text through the pre-scan, in both modes (start-up, then after a load),
// and the line numbering of every label it entered.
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
    for (int mode : {CAdvScript::kDefine, CAdvScript::kFindOrCreate}) {
        engine.ScanFrom(engine.TextStart());
        engine.PreScan(mode);
    }
    // Every stored label value leads to a position inside the text.
    const CScriptSymbolTable& table = setup.record.symbols;
    const char* end = engine.TextStart() + engine.TextLength();
    for (int32_t i = 0; i < CScriptSymbolTable::kCount; ++i) {
        const ScriptSymbol& s = table.at(i);
        if (s.IsFree() || s.value < 0 || s.value > 1e9) continue;
        const char* p = engine.GetLineStart(static_cast<int32_t>(s.value));
        if (p < engine.TextStart() || p > end) __builtin_trap();
        engine.GetLineNumber(p);
    }
    return 0;
}
