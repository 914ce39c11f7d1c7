#!/usr/bin/env bash
# A long session: the autoplay player without drawing for LOOPS menu-run-result(-shop) loops, from
# a save with 160 deaths so the result scene's pile is full from the first loop.
#   scripts/soak.sh LOOPS            under AddressSanitizer, UBSan and the leak checker (build-asan/);
#                                    any sanitizer report or leak fails it
#   scripts/soak.sh LOOPS --release  a Release build (build-release/), for memory figures
# Prints the resident memory at loop 10 (20 with --release) and at the last loop.
set -euo pipefail
cd "$(dirname "$0")/.."
LOOPS=${1:?usage: scripts/soak.sh LOOPS [--release]}
MODE=${2:-sanitized}
JOBS=${JOBS:-6}
if [ "$MODE" = --release ]; then
  BUILD=${SOAK_BUILD_DIR:-build-release}
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >/dev/null
  FIRST=20
else
  BUILD=${SOAK_BUILD_DIR:-build-asan}
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF >/dev/null
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  FIRST=10
fi
cmake --build "$BUILD" -j"$JOBS" --target quillmoor >/dev/null

DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
sqlite3 "$DIR/save.db" "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
  INSERT INTO kv VALUES('killed', 160), ('rescue', 3);"
start=$(date +%s)
status=0
"$BUILD/quillmoor" --headless --no-render --autoplay --seed 1 --frames 2000000000 \
  --loop-scene DeathScene --loops "$LOOPS" --writable-dir "$DIR" --resources "$PWD/Resources" \
  --log "$DIR/soak.log" --report "$DIR/report.json" 2>"$DIR/stderr" || status=$?
elapsed=$(( $(date +%s) - start ))

grep -E "RUNNER: loop ($FIRST|$LOOPS):" "$DIR/soak.log" | sed 's/^INFO: RUNNER: /soak: /' || true
reports=$(grep -cE "^(==[0-9]+==ERROR|.*runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer)" "$DIR/stderr" || true)
echo "soak: $LOOPS loops in ${elapsed}s, exit status $status, sanitizer reports: $reports"
if [ "$status" != 0 ] || [ "$reports" != 0 ]; then
  grep -E -A30 "ERROR|runtime error|SUMMARY" "$DIR/stderr" | head -80 >&2
  exit 1
fi
grep -q "RUNNER: loop $LOOPS:" "$DIR/soak.log" || { echo "soak: only $(grep -c 'RUNNER: loop' "$DIR/soak.log") loops ran" >&2; exit 1; }
