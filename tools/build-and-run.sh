#!/usr/bin/env bash
# Installs the dependencies, builds the engine and plays the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
# The game needs a display for its window: say so before anything is installed or built.
if [ "${VG_HEADLESS:-0}" != "1" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
  [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "build-and-run: no display to open the game's window on (neither DISPLAY nor WAYLAND_DISPLAY is set):" \
    "run it from a desktop session, set DISPLAY (for example DISPLAY=:0), or run it without a window with" \
    "VG_HEADLESS=1" >&2
  exit 1
fi
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vestrigal
cd demo
exec ../build/vestrigal "$@"
