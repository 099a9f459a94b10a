#!/usr/bin/env bash
# Runs the drawing threads' tests of a ThreadSanitizer build (`-DVG_TSAN=ON`) with four drawing
# threads: the draw queue, its bands and batches, turned tiles, and the sprites and skeletons (and
# the shooting frame, where its program was built) drawn on several threads. Any report fails the run.
#
#   bash tools/run-tsan.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-tsan}
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export VG_DRAW_THREADS=4 VG_HEADLESS=1
export VG_TEST_DATA_DIR="$PWD/tests/data" VG_SOURCE_DIR="$PWD"
runs=(
  "test_gfx DrawBandsTest.*:PictureBatch.*:TurnedTiles.*"
  "test_media_sprite SpriteThreadsTest.*"
  "test_media_spine SpineThreadsTest.*"
)
# The shooting frame drawn on several threads too, where that program was built.
[ -x "$BUILD/tests/test_shooting_world" ] && runs+=("test_shooting_world DrawnShootingFrame.*")
for run in "${runs[@]}"; do
  read -r program filter <<<"$run"
  echo "tsan: $program --gtest_filter=$filter"
  "$BUILD/tests/$program" --gtest_filter="$filter" --gtest_brief=1
done
echo "tsan: every drawing-thread test ran with no report"
