#!/usr/bin/env bash
# Runs every libFuzzer program of a build (`-DVG_LIBFUZZER=ON`, clang; the test command's sanitizer
# build, build-asan, is one) for a fixed time each, from
# its seed corpus in fuzz/corpus/<name>/, a few at a time:
#
#   bash tools/run-fuzzers.sh [build folder] [seconds each] [programs at once]
#
# Defaults: build-fuzz, 10 seconds, the number of cores. New inputs the fuzzer finds go to a
# folder under the build (the seed corpus is only read); a crash, a leak, a time-out (20 s for one
# input) or a blow-up (2 GB) keeps its input as <build>/fuzz-findings/<name>/crash-... and fails
# the run, naming the program and the file. Longer runs: give more seconds, or run one program
# by hand, e.g. `build-fuzz/fuzz/fuzz_ini -max_total_time=600 new-corpus fuzz/corpus/ini`.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-10}
AT_ONCE=${3:-$(nproc)}
ROOT=$PWD
OUT="$ROOT/$BUILD/fuzz-findings"
rm -rf "$OUT"
mkdir -p "$OUT"
# Every libFuzzer program (the replay program a sanitizer build also makes is not one).
programs=()
for p in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$p" ] && [ -f "$p" ] && [ "$(basename "$p")" != fuzz_replay ] && programs+=("$p")
done
if [ "${#programs[@]}" -eq 0 ]; then
  echo "run-fuzzers: no fuzz programs in $BUILD/fuzz (configure with CC=clang CXX=clang++ -DVG_LIBFUZZER=ON)" >&2
  exit 2
fi

run_one() {
  local program=$1 name
  name=$(basename "$program")
  name=${name#fuzz_}
  mkdir -p "$OUT/$name/new"
  (cd "$OUT/$name" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0 VG_HEADLESS=1 \
      "$ROOT/$program" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 new "$ROOT/fuzz/corpus/$name" >log 2>&1)
  local rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$name/log" | grep -o '[0-9]*$')
  if [ $rc -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} inputs in ${SECONDS_EACH} s, nothing found"
  else
    echo "fuzz $name: FAILED (exit $rc); its input and log are in $OUT/$name:"
    ls "$OUT/$name" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed 's/^/    /'
    grep -m 12 -E 'ERROR|SUMMARY|runtime error|deadly signal|==[0-9]+==' "$OUT/$name/log" | sed 's/^/    /'
    return 1
  fi
}
export -f run_one
export OUT ROOT SECONDS_EACH

failed=0
printf '%s\n' "${programs[@]}" | xargs -P "$AT_ONCE" -I{} bash -c 'run_one "$@"' _ {} >"$OUT/summary" 2>&1 || failed=1
sort "$OUT/summary"
total=${#programs[@]}
bad=$(grep -c ': FAILED' "$OUT/summary")
echo "fuzz: $total programs run for $SECONDS_EACH s each, $bad failed"
[ "$failed" -eq 0 ] && [ "$bad" -eq 0 ]
