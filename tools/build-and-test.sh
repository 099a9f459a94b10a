#!/usr/bin/env bash
# Installs the dependencies, builds the engine and runs every test headless:
# the normal build first, then the ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
JOBS=${JOBS:-$(nproc)}
export VG_HEADLESS=1
# The tests' temporary folders go to a folder of their own rather than a shared /tmp.
export TMPDIR="$PWD/build/test-tmp"
mkdir -p "$TMPDIR"

# Line tables only (-g1): stack traces keep their files and lines, and the build is about a
# third faster than with full debug information.
# Each test program runs in four shards rather than one process per test (starting a program
# costs more than most of its tests, most of all under the sanitizers).
TEST_OPTIONS=-DVG_TEST_SHARDS=4
# The test programs compile in unity batches (several sources in one translation unit): about a
# third of their compile time.
TEST_OPTIONS="$TEST_OPTIONS -DVG_UNITY_TESTS=ON"
# The engine libraries compile in unity groups too: about half of their compile time.
TEST_OPTIONS="$TEST_OPTIONS -DVG_UNITY_ENGINE=ON"
# Every build here is free of warnings, and stays so.
TEST_OPTIONS="$TEST_OPTIONS -DVG_WERROR=ON"
# The normal build also compiles the benchmarks (not run here), so none stops compiling unseen.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" $TEST_OPTIONS -DVG_BUILD_BENCH=ON
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600

# ThreadSanitizer over the drawing threads: the draw queue, its bands and batches, and the byte
# tests that draw a frame on several threads (a third build, of those programs only).
if [ "${VG_SKIP_TSAN:-0}" != "1" ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVG_TSAN=ON -DVG_UNITY_ENGINE=ON -DVG_UNITY_TESTS=ON -DVG_WERROR=ON
  cmake --build build-tsan -j "$JOBS" --target test_gfx test_media_sprite test_media_spine
  bash tools/run-tsan.sh build-tsan
fi

# libFuzzer (clang): every fuzz target for a short, fixed time from its corpus.
if [ "${VG_SKIP_FUZZ:-0}" != "1" ] && command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVG_LIBFUZZER=ON -DVG_UNITY_ENGINE=ON -DVG_WERROR=ON
  cmake --build build-fuzz -j "$JOBS"
  bash tools/run-fuzzers.sh build-fuzz "${VG_FUZZ_SECONDS:-5}" "$JOBS"
fi

if [ "${VG_SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVG_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1" $TEST_OPTIONS
  cmake --build build-asan -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 1500
fi
