#!/usr/bin/env bash
# Runs the drawing threads' tests of a ThreadSanitizer build (`-DVG_TSAN=ON`) with four drawing
# threads: the draw queue, its bands, load policies, frames kept and batches, turned tiles, and the
# sprites and skeletons (and the shooting frame, where its program was built) drawn on several
# threads. Any report fails the run.
#
#   bash tools/run-tsan.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-tsan}
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export VG_DRAW_THREADS=4 VG_HEADLESS=1
export VG_TEST_DATA_DIR="$PWD/tests/data" VG_SOURCE_DIR="$PWD"
runs=(
  "test_gfx DrawBandsTest.*:DrawLoad.*:*FramesKeptTest.*:PictureBatch.*:TurnedTiles.*"
  "test_media_sprite SpriteThreadsTest.*"
  "test_media_spine SpineThreadsTest.*"
)
# The shooting frame drawn on several threads too, where that program was built.
[ -x "$BUILD/tests/test_shooting_world" ] && runs+=("test_shooting_world DrawnShootingFrame.*")
# The programs run side by side (much of their time is spent waiting on each other's threads), each
# into a log of its own, shown when it fails.
logs=$(mktemp -d)
pids=()
for i in "${!runs[@]}"; do
  read -r program filter <<<"${runs[$i]}"
  echo "tsan: $program --gtest_filter=$filter"
  "$BUILD/tests/$program" --gtest_filter="$filter" --gtest_brief=1 >"$logs/$i" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "tsan: ${runs[$i]} failed:"
    cat "$logs/$i"
    failed=1
  fi
done
rm -rf "$logs"
[ "$failed" -eq 0 ] || exit 1
echo "tsan: every drawing-thread test ran with no report"
