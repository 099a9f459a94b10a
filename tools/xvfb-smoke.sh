#!/usr/bin/env bash
# Optional smoke test of the real window under Xvfb (not part of CI): the game opens its
# window, shows frames, and ends cleanly (exit 0) when the window is asked to close the way
# its close button does.  Usage: tools/xvfb-smoke.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
export VG_HEADLESS=0 SDL_AUDIODRIVER=dummy
# The demo's settings and saves go to a throw-away user folder.
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
cd demo
unset VG_MAX_FRAMES
xvfb-run -a bash -c "
  '$BUILD/vestrigal' & pid=\$!
  python3 ../tools/x11_close_window.py 'Vestrigal Demo version 1.00' 20 || { kill \$pid; exit 1; }
  for i in \$(seq 1 100); do
    kill -0 \$pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 \$pid 2>/dev/null; then echo 'xvfb-smoke: window did not close' >&2; kill \$pid; exit 1; fi
  wait \$pid
"
echo "xvfb-smoke: window opened and closed cleanly"
