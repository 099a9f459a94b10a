#!/usr/bin/env bash
# Installs the dependencies, builds the engine and runs every test headless: the normal build and
# its tests, the drawing threads' tests under ThreadSanitizer, then one clang build that serves
# both the libFuzzer programs (each run a few seconds from its corpus) and the tests under
# ASan+UBSan. Each stage prints its wall time and the processor time it took (user + system).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
JOBS=${JOBS:-$(nproc)}
export VG_HEADLESS=1
# The tests' temporary folders go to a folder of their own rather than a shared /tmp.
export TMPDIR="$PWD/build/test-tmp"
mkdir -p "$TMPDIR"

# The compiler cache (where installed): paths relative to the tree, so that clones share entries,
# and no preprocessor run of its own on a miss (it reads the compiler's dependency list instead:
# with a cold cache, as in CI, the cache then costs next to nothing).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}

# stage <name> <command>...: runs the command and says what it cost (also when it fails).
stage() {
  local name=$1 start end rc=0
  shift
  start=$(date +%s.%N)
  local before
  before=$(awk '{print $16 + $17}' /proc/$$/stat)
  "$@" || rc=$?
  end=$(date +%s.%N)
  # Processor time of this script's finished children (ticks), before and after.
  local ticks
  ticks=$(awk '{print $16 + $17}' /proc/$$/stat)
  awk -v n="$name" -v s="$start" -v e="$end" -v t0="$before" -v t1="$ticks" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "stage %s: %.0f s wall, %.0f s processor\n", n, e - s, (t1 - t0) / hz }' |
    tee -a "$PWD/build/stage-times.txt"
  return $rc
}
mkdir -p build
: >build/stage-times.txt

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
stage "normal build" cmake --build build -j "$JOBS"
stage "normal tests" ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600

# ThreadSanitizer over the drawing threads: the draw queue, its bands and batches, and the byte
# tests that draw a frame on several threads (a third build, of those programs only).
if [ "${VG_SKIP_TSAN:-0}" != "1" ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVG_TSAN=ON -DVG_UNITY_ENGINE=ON -DVG_UNITY_TESTS=ON -DVG_WERROR=ON
  stage "TSan build" cmake --build build-tsan -j "$JOBS" --target test_gfx test_media_sprite test_media_spine
  stage "TSan tests" bash tools/run-tsan.sh build-tsan
fi

# ASan+UBSan and libFuzzer in one clang build: the engine compiled once with both sanitizers and
# the fuzzer's coverage, the tests linked against it (their own code uninstrumented), and every
# fuzz target a libFuzzer program. clang holds the engine's literals in CP932 as gcc does
# (tools/exec-charset.py). Without clang the sanitizer build is gcc's, and there is no fuzzing.
if [ "${VG_SKIP_SANITIZERS:-0}" != "1" ]; then
  SANITIZER_OPTIONS="-DVG_SANITIZE=ON"
  FUZZ=0
  if [ "${VG_SKIP_FUZZ:-0}" != "1" ] && command -v clang++ >/dev/null; then
    export CC=clang CXX=clang++
    SANITIZER_OPTIONS="$SANITIZER_OPTIONS -DVG_LIBFUZZER=ON"
    FUZZ=1
  fi
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" $SANITIZER_OPTIONS $TEST_OPTIONS
  stage "ASan+UBSan and libFuzzer build" cmake --build build-asan -j "$JOBS"
  # libFuzzer: every fuzz target for a short, fixed time from its corpus.
  if [ "$FUZZ" = 1 ]; then stage "fuzzing" bash tools/run-fuzzers.sh build-asan "${VG_FUZZ_SECONDS:-5}" "$JOBS"; fi
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
  stage "ASan+UBSan tests" ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 1500
fi
cat build/stage-times.txt
