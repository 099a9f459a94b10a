#!/usr/bin/env bash
# Installs the dependencies, builds the engine and plays the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vestrigal
cd demo
exec ../build/vestrigal "$@"
