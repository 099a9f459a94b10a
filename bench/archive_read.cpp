// Reading every file of a 100 MB data set loose, from a stored archive and from a compressed
// archive (all through CFile and the archive reader), and raw decompression throughput.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/archive/archive_format.h"
#include "core/archive/archive_packer.h"
#include "core/archive/archive_reader.h"
#include "core/file/cfile.h"
#include "core/memory/allocator.h"
#include "platform/plat.h"

namespace {

// Files per folder and per archive, each exactly 1 << 20 = 1,048,576 bytes, so one pass over a
// folder reads 100 MiB.
constexpr int kFiles = 100;
constexpr size_t kFileSize = 1 << 20;

// Game-like data: text made of a vocabulary of words, with spans of noise (ratio near 0.5).
std::vector<uint8_t> Content(size_t n, uint32_t seed) {
    // A given seed always yields the same bytes, so the loose copy and both archives hold
    // identical data and every run packs the same set.
    std::mt19937 rng(seed);
    // A vocabulary of 400 random lowercase words of 2 to 10 letters; these words repeat throughout
    // the output, which is what the compressor can find.
    std::vector<std::string> words(400);
    for (auto& w : words) {
        size_t len = 2 + rng() % 9;
        for (size_t i = 0; i < len; ++i) w.push_back(char('a' + rng() % 26));
    }
    std::vector<uint8_t> d;
    d.reserve(n + 512);
    while (d.size() < n) {
        // About one step in 16 appends 96 random bytes, which compress poorly; the other steps
        // append a word followed by a space, or by a newline one time in eight.
        if (rng() % 16 == 0) {
            for (int i = 0; i < 96; ++i) d.push_back(uint8_t(rng()));
        } else {
            const std::string& w = words[rng() % words.size()];
            d.insert(d.end(), w.begin(), w.end());
            d.push_back(rng() % 8 ? ' ' : '\n');
        }
    }
    // Each step adds at most 96 bytes, so the reserve of n + 512 holds the last overshoot; the
    // resize then cuts the result to exactly n bytes.
    d.resize(n);
    return d;
}

struct DataSet {
    std::string disk, engine;
    DataSet() {
        // The folder name includes the process id, so two runs at once do not share files.
        disk = (std::filesystem::temp_directory_path() / ("vgbench-archive-" + std::to_string(getpid())))
                   .string();
        engine = disk;
        // `disk` is the form given to the standard library; `engine` is the backslash form that
        // ReadAll builds the engine's paths from.
        for (char& c : engine)
            if (c == '/') c = '\\';
        std::filesystem::create_directories(disk + "/loose");
        ArchivePackNode root;
        root.directory = true;
        for (int i = 0; i < kFiles; ++i) {
            ArchivePackNode f;
            f.name = "f" + std::to_string(i) + ".dat";
            f.data = Content(kFileSize, uint32_t(i));
            std::ofstream(disk + "/loose/" + f.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(f.data.data()), std::streamsize(f.data.size()));
            root.children.push_back(std::move(f));
        }
        // Packs the same tree twice: stored.bin with compression off and packed.bin with it on. No
        // folders named stored or packed are created, so the paths ReadAll builds for them can
        // only be served from these archives.
        for (auto [name, mode] :
             {std::pair{"stored", ArchiveCompress::Never}, std::pair{"packed", ArchiveCompress::Always}}) {
            ArchivePackOptions opt;
            opt.compress = mode;
            auto bytes = PackArchive(root, opt);
            std::ofstream(disk + "/" + name + ".bin", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.value.data()),
                       std::streamsize(bytes.value.size()));
        }
        // Runs after every file is written, so the platform's path lookups see them; then .bin
        // files are handed to the archive reader.
        plat::InvalidatePathCache();
        GetArchiveReader().SetArchiveExtension("bin");
        InstallArchiveReader();
    }
    ~DataSet() {
        std::error_code ec;
        // The error_code overload does not throw, so a failed removal cannot escape the
        // destructor.
        std::filesystem::remove_all(disk, ec);
    }
};

// Built on first use, which ReadAll makes before its timed loop, so writing the data set and both
// archives is never timed; the folder is removed at program exit.
DataSet& Data() {
    static DataSet d;
    return d;
}

// Minor page faults of the whole process so far; ReadAll reports the rise per iteration.
long MinorFaults() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

enum class Reader { FileLayer, CFileLoad, CFileTrimmed, MallocRead };

// Whole files through CFile (each load takes a block from the engine's allocator), through the
// kit's file calls into one reused buffer (the file layer alone), or into a block from malloc
// freed after each file (the reference for CFile).
void ReadAll(benchmark::State& state, const char* folder, Reader reader) {
    DataSet& d = Data();
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i)
        paths.push_back(d.engine + "\\" + folder + "\\f" + std::to_string(i) + ".dat");
    // Used only by the file-layer reader; every file is exactly kFileSize, so a complete read
    // returns buffer.size().
    std::vector<uint8_t> buffer(kFileSize);
    const long faultsBefore = MinorFaults();
    for (auto _ : state) {
        for (const std::string& p : paths) {
            if (reader == Reader::CFileLoad || reader == Reader::CFileTrimmed) {
                {
                    CFile f;
                    if (f.Load(p.c_str())) state.SkipWithError("load failed");
                    benchmark::DoNotOptimize(f.data);
                }
                // Without the mapping cache: every freed mapping goes back at once.
                if (reader == Reader::CFileTrimmed) TrimMemory();
            } else if (reader == Reader::MallocRead) {
                // A negative size is clamped to 0; the block gets one extra byte for the zero
                // written after the data.
                const size_t size = size_t(std::max<int64_t>(plat::FileSize(p), 0));
                plat::FileHandle h = plat::FileOpen(p);
                uint8_t* block = static_cast<uint8_t*>(std::malloc(size + 1));
                if (!h || !block || plat::FileRead(block, size, h) != size)
                    state.SkipWithError("read failed");
                block[size] = 0;
                plat::FileClose(h);
                benchmark::DoNotOptimize(block);
                std::free(block);
            } else {
                plat::FileHandle h = plat::FileOpen(p);
                if (!h || plat::FileRead(buffer.data(), buffer.size(), h) != buffer.size())
                    state.SkipWithError("read failed");
                plat::FileClose(h);
                benchmark::DoNotOptimize(buffer.data());
            }
        }
    }
    // Each iteration reads 100 files of 1,048,576 bytes, 104,857,600 bytes in all.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
    state.counters["faults"] = double(MinorFaults() - faultsBefore) / double(state.iterations());
}

void BM_LayerLoose(benchmark::State& s) {
    ReadAll(s, "loose", Reader::FileLayer);
}
void BM_LayerStoredArchive(benchmark::State& s) {
    ReadAll(s, "stored", Reader::FileLayer);
}
void BM_LayerCompressedArchive(benchmark::State& s) {
    ReadAll(s, "packed", Reader::FileLayer);
}
void BM_CFileLoose(benchmark::State& s) {
    ReadAll(s, "loose", Reader::CFileLoad);
}
void BM_MallocReadLoose(benchmark::State& s) {
    ReadAll(s, "loose", Reader::MallocRead);
}
void BM_CFileLooseWithoutMappingCache(benchmark::State& s) {
    ReadAll(s, "loose", Reader::CFileTrimmed);
}
void BM_CFileStoredArchive(benchmark::State& s) {
    ReadAll(s, "stored", Reader::CFileLoad);
}
void BM_CFileCompressedArchive(benchmark::State& s) {
    ReadAll(s, "packed", Reader::CFileLoad);
}

void BM_Decompress(benchmark::State& state) {
    // 16 MiB of the same kind of content, encoded once outside the timed loop.
    std::vector<uint8_t> src = Content(16 << 20, 99);
    std::vector<uint8_t> packed = EncodeArchiveData(src.data(), src.size());
    std::vector<uint8_t> out(src.size());
    for (auto _ : state) {
        // The output buffer is exactly the original size, so each call decodes the whole 16 MiB.
        int64_t n = DecodeArchiveData(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
    // Packed size over original size; lower means better compression.
    state.counters["ratio"] = double(packed.size()) / double(src.size());
}

BENCHMARK(BM_LayerLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStoredArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerCompressedArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MallocReadLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFileLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFileLooseWithoutMappingCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFileStoredArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFileCompressedArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

}  // namespace
