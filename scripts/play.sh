#!/usr/bin/env bash
# Builds the game and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --play
# Only the game, in its own folder: the tests, benchmarks and records service need packages playing
# does not, and a developer's build/ keeps its settings.
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DQM_BUILD_SERVER=OFF >/dev/null
cmake --build build-play -j"$(nproc)" --target quillmoor
QM_GAME=build-play/quillmoor exec bash scripts/launch.sh "$@"
