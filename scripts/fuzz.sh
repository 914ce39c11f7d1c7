#!/usr/bin/env bash
# The libFuzzer targets of tests/fuzz, built with clang 14, AddressSanitizer and UBSan in build-fuzz/.
#   scripts/fuzz.sh [SECONDS]   fuzzes every target for SECONDS (default 60), FUZZ_JOBS (default 4)
#                               at a time; the corpus grows in build-fuzz/corpus/<target>/ and
#                               crashers land in build-fuzz/findings/<target>/. Prints the executions
#                               per target; fails if anything was found.
#   scripts/fuzz.sh --replay    runs the seeds (from Resources/ and tests/fuzz/seeds/) and every kept
#                               regression input (tests/fuzz/regressions/<target>/) once through each
#                               target; any crash fails it. The test command runs this.
# FUZZ_TARGETS="plist png" limits either mode to some targets.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_JOBS:-4}
ALL="plist sprite_sheet particles font skeleton atlas layout shapes script png store records_request"
TARGETS=${FUZZ_TARGETS:-$ALL}

# The seed files of a target, one a line.
seeds() {
  case "$1" in
    plist) ls Resources/physSheet.plist Resources/SD/*.plist Resources/particles/*.plist ;;
    sprite_sheet) ls Resources/SD/*.plist ;;
    particles) ls Resources/particles/*.plist ;;
    font) ls Resources/*.TTF ;;
    skeleton) ls Resources/spine/*.json ;;
    atlas) ls Resources/SD/atlas/*.atlas ;;
    layout) ls Resources/UI/*.csb ;;
    shapes) ls Resources/physSheet.plist ;;
    script) ls tests/e2e/scripts/*.txt ;;
    png) ls Resources/SD/atlas/*.png Resources/SD/motion*.png ;;
    store) ls tests/fuzz/seeds/store/* ;;
    records_request) ;;  # its seeds are all in tests/fuzz/seeds/records_request/
  esac
  if [ -d "tests/fuzz/seeds/$1" ] && [ "$1" != store ]; then ls "tests/fuzz/seeds/$1"/* 2>/dev/null || true; fi
}
regressions() { ls "tests/fuzz/regressions/$1"/* 2>/dev/null || true; }

bins=()
for t in $TARGETS; do bins+=("fuzz_$t"); done
mkdir -p "$BUILD"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON >/dev/null
# The system headers' warnings under clang are noise here; the log is printed when the build fails.
cmake --build "$BUILD" -j"$(nproc)" --target "${bins[@]}" >"$BUILD/build.log" 2>&1 || { cat "$BUILD/build.log" >&2; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp}

if [ "${1:-}" = --replay ]; then
  failed=0
  for t in $TARGETS; do
    mapfile -t inputs < <(seeds "$t"; regressions "$t")
    log=$(mktemp)
    # Files given one by one: each runs once, and the first crash ends the target with a report.
    if "$BUILD/tests/fuzz/fuzz_$t" -rss_limit_mb=4096 "${inputs[@]}" >"$log" 2>&1; then
      echo "fuzz replay: $t: ${#inputs[@]} inputs ok"
    else
      echo "fuzz replay: $t FAILED:" >&2
      grep -E "Running:|ERROR|runtime error|SUMMARY|#[0-9]+ " "$log" | tail -40 >&2
      failed=1
    fi
    rm -f "$log"
  done
  exit $failed
fi

SECONDS_EACH=${1:-60}
mkdir -p "$BUILD/logs"
run_one() {
  local t=$1 corpus="$BUILD/corpus/$1" findings="$BUILD/findings/$1"
  mkdir -p "$corpus" "$findings"
  seeds "$t" | while read -r f; do cp -n "$f" "$corpus/" 2>/dev/null || true; done
  regressions "$t" | while read -r f; do cp -n "$f" "$corpus/" 2>/dev/null || true; done
  # -fork-less: one process, so the shared machine sees at most FUZZ_JOBS busy cores.
  "$BUILD/tests/fuzz/fuzz_$t" "$corpus" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=3072 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$findings/" >"$BUILD/logs/$t.log" 2>&1 || true
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/logs/$t.log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  echo "fuzz: $t: $execs execs in ${SECONDS_EACH}s, $(ls "$findings" | wc -l) findings (log $BUILD/logs/$t.log)"
}
running=0
for t in $TARGETS; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n; running=$((running - 1)); fi
done
wait
found=0
for t in $TARGETS; do [ -z "$(ls "$BUILD/findings/$t" 2>/dev/null)" ] || found=1; done
[ $found = 0 ] || { echo "fuzz: findings under $BUILD/findings/; keep each fixed one in tests/fuzz/regressions/<target>/" >&2; exit 1; }
