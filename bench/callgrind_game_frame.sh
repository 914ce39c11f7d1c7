#!/usr/bin/env bash
# Main-thread instructions of one drawn game frame at the full tier against a bare GL ES program
# that sends the same frames' vertices, each frame in one draw, measured with callgrind. Only the
# measured frames count: callgrind collects inside the benchmarks' measuredGameFrame and
# measuredBareFrame alone, so the set-up, the warm-up and the first frame (whose work depends on
# which pictures the decode workers reached first) stay out. Prints both, per frame, and their ratio.
#   [FRAMES=60] bench/callgrind_game_frame.sh [BUILD_DIR]
set -euo pipefail
shopt -s inherit_errexit
BUILD=${1:-build}
BIN="$BUILD/bench/bench_game_frame"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
FRAMES=${FRAMES:-60}
# The bare benchmark sends the 120 frames it captured from the game, then the first again.
if [ "$FRAMES" -lt 1 ] || [ "$FRAMES" -gt 120 ]; then
  echo "callgrind_game_frame: wants 1 <= FRAMES <= 120, got $FRAMES" >&2
  exit 2
fi
# Instructions of the main thread inside function $2 over the measured frames of benchmark $1.
instructions() {
  local file="$OUT/$1.out"
  QM_BENCH_ITERATIONS=$FRAMES valgrind --tool=callgrind --separate-threads=yes --toggle-collect="$2" \
    --callgrind-out-file="$file" "$BIN" --benchmark_filter="^$1(/.*)?\$" >/dev/null 2>&1
  # The main thread's file carries the suffix -01. A fixed iteration count names the benchmark
  # .../iterations:N, hence the filter; a run that matched nothing (or a function renamed) collects
  # nothing at all.
  local n
  n=$(grep -m1 '^summary:\|^totals:' "$file-01" | awk '{print $2}')
  if [ -z "$n" ] || [ "$n" -lt $((FRAMES * 100000)) ]; then
    echo "callgrind_game_frame: $1 collected nothing in $2" >&2
    exit 1
  fi
  echo $((n / FRAMES))
}
# The two runs are independent and each takes minutes under valgrind, so they run side by side.
instructions BM_GameFrameWithDrawingHdr '*measuredGameFrame*' >"$OUT/game.count" &
instructions BM_BareGlesBatchOfTheGameFrameHdr '*measuredBareFrame*' >"$OUT/bare.count" &
for job in $(jobs -p); do wait "$job"; done
game=$(cat "$OUT/game.count")
bare=$(cat "$OUT/bare.count")
echo "game frame drawn at HDR: $game instructions (main thread)"
echo "bare GL ES batch of the same vertices: $bare instructions (main thread)"
awk -v g="$game" -v b="$bare" 'BEGIN { printf "ratio: %.3f\n", g / b }'
