#!/usr/bin/env bash
# Draws the guide's pictures of the guided game's steps (docs/steps/*.png) from the real game: the
# end-to-end test that holds each step to its picture runs every step headless, with the clicks
# it plays, and writes the frame it would compare into docs/steps/ instead. The same build and
# data give the same pictures.
#
#   bash tools/demo/make_step_pictures.sh [build dir]   (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mkdir -p "$root/docs/steps"
VG_WRITE_STEP_PICTURES=1 VG_SOURCE_DIR="$root" VG_TEST_DATA_DIR="$root/tests/data" \
    "$build/tests/test_e2e" --gtest_filter='GuidedGame/ExampleStepPictures.*'
