// Reading scenario text: tokenising a generated 1 MB scenario, in bytes per second, against a
// plain pass that only counts its line feeds (the floor any reader pays).
#include <benchmark/benchmark.h>

#include <string>

#include "adv/script/adv_script.h"
#include "core/save/game_data.h"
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

struct Setup {
    Setup() {
        plat::PlatformOptions options;
        options.headless = true;
        plat::test::SetOptions(options);
        plat::Init();
        g_GameData = &record;
    }
    CGameData record;
};

void BM_TokeniseScenario(benchmark::State& state) {
    static Setup setup;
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

}  // namespace
