#!/usr/bin/env bash
# Main-thread instructions of one drawn game frame at the full tier against a bare GL ES program
# that sends the same frames' vertices, each frame in one draw, measured with callgrind: each
# benchmark runs twice with a fixed number of iterations and the difference, divided by the extra
# iterations, is the cost of one frame (set-up and teardown cancel out). Prints both and their ratio.
#   [LOW=20 HIGH=80] bench/callgrind_game_frame.sh [BUILD_DIR]
set -euo pipefail
shopt -s inherit_errexit
BUILD=${1:-build}
BIN="$BUILD/bench/bench_game_frame"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
LOW=${LOW:-20}
HIGH=${HIGH:-80}
# The bare benchmark sends the 120 frames it captured from the game, then the first again.
if [ "$LOW" -ge "$HIGH" ] || [ "$HIGH" -gt 120 ]; then
  echo "callgrind_game_frame: wants LOW < HIGH <= 120, got $LOW and $HIGH" >&2
  exit 2
fi
# Instructions of the main thread for one run of benchmark $1 with $2 iterations.
instructions() {
  local file="$OUT/$1-$2.out"
  QM_BENCH_ITERATIONS=$2 valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$file" \
    "$BIN" --benchmark_filter="^$1(/.*)?\$" >/dev/null 2>&1
  # The main thread's file carries the suffix -01. A fixed iteration count names the benchmark
  # .../iterations:N, hence the filter; a run that matched nothing would count no frames at all.
  local n
  n=$(grep -m1 '^summary:\|^totals:' "$file-01" | awk '{print $2}')
  if [ -z "$n" ] || [ "$n" -lt 100000000 ]; then
    echo "callgrind_game_frame: $1 with $2 iterations did not run" >&2
    exit 1
  fi
  echo "$n"
}
# The four runs are independent and each takes many minutes under valgrind, so they run side by side.
for name in BM_GameFrameWithDrawingHdr BM_BareGlesBatchOfTheGameFrameHdr; do
  for n in $LOW $HIGH; do
    instructions "$name" "$n" >"$OUT/$name-$n.count" &
  done
done
for job in $(jobs -p); do wait "$job"; done
per_frame() {
  local lo hi
  lo=$(cat "$OUT/$1-$LOW.count")
  hi=$(cat "$OUT/$1-$HIGH.count")
  echo $(( (hi - lo) / (HIGH - LOW) ))
}
game=$(per_frame BM_GameFrameWithDrawingHdr)
bare=$(per_frame BM_BareGlesBatchOfTheGameFrameHdr)
echo "game frame drawn at HDR: $game instructions (main thread)"
echo "bare GL ES batch of the same vertices: $bare instructions (main thread)"
awk -v g="$game" -v b="$bare" 'BEGIN { printf "ratio: %.3f\n", g / b }'
