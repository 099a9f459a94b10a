#!/usr/bin/env bash
# Installs the dependencies, builds the engine and runs every test headless:
# the normal build first, then the ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
JOBS=${JOBS:-$(nproc)}
export VG_HEADLESS=1

# Line tables only (-g1): stack traces keep their files and lines, and the build is about a
# third faster than with full debug information.
# Each test program runs in four shards rather than one process per test (starting a program
# costs more than most of its tests, most of all under the sanitizers).
SHARDS=-DVG_TEST_SHARDS=4
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" $SHARDS
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600

if [ "${VG_SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVG_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1" $SHARDS
  cmake --build build-asan -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 1500
fi
