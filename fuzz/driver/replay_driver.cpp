// Runs a fuzz target without libFuzzer (`fuzz_replay <target> <corpus folder or file>...`): every
// file of the corpus folders given on the command line, then a fixed number of deterministic
// mutations of each (bit flips, truncations, splices), so regressions show up in ordinary test runs
// and under the sanitizers.
//
// Each input has a time and a memory limit, as libFuzzer's -timeout and -rss_limit_mb: an input
// that runs longer than VG_FUZZ_INPUT_SECONDS (default 20) or takes the resident memory of the
// process above VG_FUZZ_RSS_MB (default 2048) ends the run with a failure that names the input
// and keeps its bytes in the working folder, so a hang or a blow-up cannot pass unnoticed.
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    const long value = std::strtol(text, nullptr, 10);
    return value > 0 ? value : fallback;
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The input being run, watched by a thread of its own (plain POSIX threads: <chrono> does not
// build with the engine's execution character set).
class Watchdog {
public:
    Watchdog()
        : seconds_(EnvNumber("VG_FUZZ_INPUT_SECONDS", 20)),
          rssBytes_(static_cast<size_t>(EnvNumber("VG_FUZZ_RSS_MB", 2048)) << 20) {
        pthread_create(
            &thread_, nullptr,
            [](void* self) -> void* {
                static_cast<Watchdog*>(self)->Watch();
                return nullptr;
            },
            this);
    }
    ~Watchdog() {
        done_ = true;
        pthread_join(thread_, nullptr);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Begin(const std::vector<uint8_t>& bytes, const std::string& label) {
        pthread_mutex_lock(&mutex_);
        bytes_ = bytes;
        label_ = label;
        start_ = Now();
        running_ = true;
        pthread_mutex_unlock(&mutex_);
    }
    void End() {
        pthread_mutex_lock(&mutex_);
        running_ = false;
        pthread_mutex_unlock(&mutex_);
    }

private:
    static size_t ResidentBytes() {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0, resident = 0;
        if (!(statm >> pages >> resident)) return 0;
        return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    }

    void Watch() {
        while (!done_) {
            usleep(20000);
            pthread_mutex_lock(&mutex_);
            if (running_) {
                const size_t resident = ResidentBytes();
                if (Now() - start_ > static_cast<double>(seconds_))
                    Fail("ran longer than " + std::to_string(seconds_) + " s");
                else if (resident > rssBytes_)
                    Fail("took " + std::to_string(resident >> 20) + " MB of memory, over the limit of " +
                         std::to_string(rssBytes_ >> 20) + " MB");
            }
            pthread_mutex_unlock(&mutex_);
        }
    }

    [[noreturn]] void Fail(const std::string& what) {
        const std::string kept = "fuzz-failed-input.bin";
        std::ofstream(kept, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        std::fprintf(stderr, "fuzz replay: %s %s (its bytes are in %s)\n", label_.c_str(), what.c_str(),
                     kept.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    const long seconds_;
    const size_t rssBytes_;
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    std::vector<uint8_t> bytes_;
    std::string label_;
    double start_ = 0;
    bool running_ = false;
    std::atomic<bool> done_{false};
    pthread_t thread_{};
};

const FuzzTarget* FindTarget(const char* name) {
    for (size_t i = 0; i < kFuzzTargetCount; ++i) {
        if (std::string(kFuzzTargets[i].name) == name) return &kFuzzTargets[i];
    }
    return nullptr;
}

void Run(const FuzzTarget& target, Watchdog& watchdog, const std::vector<uint8_t>& bytes,
         const std::string& label) {
    // Copy into an exact-size buffer so that reads past the end are caught by ASan.
    std::vector<uint8_t> exact(bytes);
    watchdog.Begin(bytes, label);
    target.run(exact.empty() ? nullptr : exact.data(), exact.size());
    watchdog.End();
}

}  // namespace

int main(int argc, char** argv) {
    const FuzzTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <corpus folder or file>...\n");
        if (argc > 1) std::fprintf(stderr, "fuzz_replay: no target named \"%s\"\n", argv[1]);
        std::fprintf(stderr, "targets:");
        for (size_t i = 0; i < kFuzzTargetCount; ++i) std::fprintf(stderr, " %s", kFuzzTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path dir(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir, ec)) {
            inputs.push_back(ReadFile(dir));
            names.push_back(dir.string());
            continue;
        }
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            inputs.push_back(ReadFile(f));
            names.push_back(f.string());
        }
    }
    inputs.push_back({});
    names.push_back("the empty input");
    Watchdog watchdog;
    std::mt19937 rng(12345);
    size_t runs = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<uint8_t>& in = inputs[i];
        Run(*target, watchdog, in, names[i]);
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
            Run(*target, watchdog, v, "mutation " + std::to_string(m) + " of " + names[i]);
            ++runs;
        }
    }
    std::printf("%s: %zu inputs run\n", target->name, runs);
    return 0;
}
