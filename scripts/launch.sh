#!/usr/bin/env bash
# Starts the game that scripts/play.sh has built (else the one in build/), from the repository root,
# with the resources as a relative folder, exactly as a player's first launch does. QM_GAME names
# another build of the binary (the window test runs the one it built); extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/quillmoor
[ -x build-play/quillmoor ] && game=build-play/quillmoor
exec "${QM_GAME:-$game}" --resources Resources "$@"
