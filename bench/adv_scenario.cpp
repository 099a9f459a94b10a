// Reading scenario text: tokenising a generated 1 MB scenario, in bytes per second, against a
// plain pass that only counts its line feeds (the floor any reader pays); the pre-scan of a
// generated 50,000-line scenario as at start-up (with the throttled progress screen of a headless
// application object) and after a load; expressions evaluated per second; statements run per
// second by the interpreter step while skipping a generated 10,000-line scenario.
#include <benchmark/benchmark.h>

#include <string>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "adv/script/adv_script.h"
#include "bench/headless_app.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"

namespace {

// Statements, comments and message paragraphs in the proportions of a real scenario, over 100
// variables and labels.
std::string GenerateScenario(size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i) {
        const std::string n = std::to_string(i % 100);
        s += "LABEL SCENE" + std::to_string(i) + "\r\n";
        s += "COUNT" + n + " = COUNT" + n + " + 3.25 * (FLAG" + n + " - 1) # running total\r\n";
        s += "IF COUNT" + n + " >= 12 AND NOT SEEN" + n + " = 1 THEN GOSUB BONUS" + n + "\r\n";
        s += "BG \"bg\\room" + n + ".png\", 0, 0\r\n";
        s += "// a note for the writer\r\n";
        s += "【ミサキ,misaki_" + n + "】\r\n「おはよう！　これで[COUNT" + n +
             "]回目だね。」\r\n<SE file=\"se\\bell.ogg\">ベルが鳴った。\r\n\r\n";
    }
    return s;
}

// A headless application object, whose game record the engine uses; one for the whole run.
vgbench::HeadlessApp& TheApp() {
    static vgbench::HeadlessApp app(640, 480);
    return app;
}

// 50,000 lines: labels and scenes (2,500 each, so the names stay within the symbol table),
// assignments, conditions, commands, comments and message paragraphs.
std::string GenerateLines(int lines) {
    std::string s;
    for (int i = 0; i < lines; i += 10) {
        const std::string n = std::to_string(i);
        const bool mark = i % 20 == 0;
        s += mark ? "LABEL L" + n + "\r\n" : "X = X + 1\r\n";
        s += "A" + std::to_string(i % 50) + " = A" + std::to_string(i % 50) + " + 1\r\n";
        s += "IF A1 >= 3 AND NOT B = 2 THEN GOSUB L" + std::to_string(i / 20 * 20) + "\r\n";
        s += "BG \"bg\\room.png\", 0, 0  # note\r\n";
        s += mark ? "SCENE S" + n + "\r\n" : "SE \"se\\bell.ogg\"\r\n";
        s += "【ミサキ】\r\n「おはよう！」\r\n\r\n";
        s += "// comment\r\n";
        s += "WAIT 30\r\n";
    }
    return s;
}

// The pre-scan on a fresh engine (as at start-up), or again over the labels it made (as after a
// load).
void BM_PreScan(benchmark::State& state) {
    TheApp();
    const int mode = static_cast<int>(state.range(0));
    const std::string text = GenerateLines(50000);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<CAdvScript>();
        engine->SetScenarioText(text);
        if (mode == CAdvScript::kFindOrCreate) {
            engine->ScanFrom(engine->TextStart());
            engine->PreScan(CAdvScript::kDefine);
        }
        engine->ScanFrom(engine->TextStart());
        state.ResumeTiming();
        if (!engine->PreScan(mode)) state.SkipWithError("the pre-scan stopped");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PreScan)
    ->Arg(CAdvScript::kDefine)
    ->Arg(CAdvScript::kFindOrCreate)
    ->Unit(benchmark::kMillisecond);

void BM_Expression(benchmark::State& state) {
    TheApp();
    CAdvScript engine;
    engine.SetScenarioText("A + B * (C - 1) / 2 >= 3 AND NOT D(1, 2) = 1 OR INT E MOD 7 <> 0");
    for (auto _ : state) {
        engine.ScanFrom(engine.TextStart());
        benchmark::DoNotOptimize(engine.EvalExpression());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Expression);

void BM_TokeniseScenario(benchmark::State& state) {
    TheApp();
    CAdvScript engine;
    const std::string text = GenerateScenario(1 << 20);
    engine.SetScenarioText(text);
    size_t tokens = 0;
    for (auto _ : state) {
        engine.ScanFrom(engine.TextStart());
        while (engine.token() != 0 || engine.ReadPosition()[-1] != '\0') {
            engine.Scan();
            ++tokens;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokeniseScenario)->Unit(benchmark::kMillisecond);

void BM_CountLineFeeds(benchmark::State& state) {
    const std::string text = GenerateScenario(1 << 20);
    for (auto _ : state) {
        size_t n = 0;
        for (char c : text) n += c == '\n';
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);

// 10,000 lines in blocks of ten: a label, assignments, conditions with and without a jump, and a
// GOTO to the next block (the last back to the first), so the script never waits.
std::string GenerateLoop(int lines) {
    std::string s;
    const int blocks = lines / 10;
    for (int b = 0; b < blocks; ++b) {
        const std::string v = "A" + std::to_string(b % 100);
        s += "LABEL L" + std::to_string(b) + "\r\n";
        s += v + " = " + v + " + 1\r\n";
        s += "IF " + v + " MOD 3 = 0 THEN C = C + 1\r\n";
        s += "X = X * 2 - " + v + "\r\n";
        s += "IF X > 1000 OR X < -1000 THEN X = 0\r\n";
        s += "Y(" + std::to_string(b % 10) + ") = X + C\r\n";
        s += "IF C > 5 THEN GOTO N" + std::to_string(b) + "\r\n";
        s += "C = C + 2\r\n";
        s += "LABEL N" + std::to_string(b) + "\r\n";
        s += "GOTO L" + std::to_string((b + 1) % blocks) + "\r\n";
    }
    return s;
}

void BM_StepSkipping(benchmark::State& state) {
    TheApp();
    CAdvScript engine;
    engine.SetScenarioText(GenerateLoop(10000));
    engine.ScanFrom(engine.TextStart());
    if (!engine.PreScan(CAdvScript::kDefine)) state.SkipWithError("the pre-scan stopped");
    engine.ScanFrom(engine.TextStart());
    engine.skipMode = 1;
    const uint64_t before = engine.statementsRun();
    for (auto _ : state) engine.Step();  // each call runs until the per-frame budget
    if (!engine.IsRunFlagSet()) state.SkipWithError("the script stopped");
    state.SetItemsProcessed(int64_t(engine.statementsRun() - before));
}
BENCHMARK(BM_StepSkipping)->Unit(benchmark::kMillisecond);

}  // namespace
