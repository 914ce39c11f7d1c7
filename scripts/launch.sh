#!/usr/bin/env bash
# Starts the game that scripts/play.sh has built, from the repository root, with the resources as a
# relative folder, exactly as a player's first launch does. QM_GAME names another build of the binary
# (the window test runs the one it built); extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
exec "${QM_GAME:-build/quillmoor}" --resources Resources "$@"
