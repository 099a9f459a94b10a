// Runs a fuzz target without libFuzzer: every file of the corpus folders given on the command
// line, then a fixed number of deterministic mutations of each (bit flips, truncations,
// splices), so regressions show up in ordinary test runs and under the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Run(const std::vector<uint8_t>& bytes) {
    // Copy into an exact-size buffer so that reads past the end are caught by ASan.
    std::vector<uint8_t> exact(bytes);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path dir(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir, ec)) {
            inputs.push_back(ReadFile(dir));
            continue;
        }
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) inputs.push_back(ReadFile(f));
    }
    inputs.push_back({});
    std::mt19937 rng(12345);
    size_t runs = 0;
    for (const auto& in : inputs) {
        Run(in);
        ++runs;
        for (int m = 0; m < 200; ++m) {
            std::vector<uint8_t> v = in;
            int kind = static_cast<int>(rng() % 4);
            if (kind == 0 && !v.empty()) {
                v[rng() % v.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            } else if (kind == 1 && !v.empty()) {
                v.resize(rng() % v.size());
            } else if (kind == 2) {
                size_t n = 1 + rng() % 8;
                size_t at = v.empty() ? 0 : rng() % (v.size() + 1);
                for (size_t k = 0; k < n; ++k)
                    v.insert(v.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
            } else if (!v.empty()) {
                size_t at = rng() % v.size();
                v[at] = static_cast<uint8_t>((rng() & 1) ? 0xFF : 0x00);
            }
            Run(v);
            ++runs;
        }
    }
    std::printf("%zu inputs run\n", runs);
    return 0;
}
