#!/usr/bin/env bash
# Builds everything and runs every test: the one command CI runs.
#   1. the whole suite in build/, then the engine's, the skeleton runtime's and the game's test
#      programs once more each whole in one process;
#   1b. the records service's tests again against a real PostgreSQL server started for them
#      (tests/server/pg_cluster.sh; QM_SKIP_PG=1 leaves it out);
#   2. the engine's, the skeleton runtime's and the game's tests and the full-loop runs of the real
#      binary again under AddressSanitizer and UBSan, in build-asan/ (the JVM bridge is left out: a
#      JVM does not run under the sanitizer).
#   3. the same tests and runs again under ThreadSanitizer, in build-tsan/ (QM_SKIP_TSAN=1 leaves it
#      out);
#   4. every fuzz target of tests/fuzz (clang, libFuzzer, ASan, UBSan; build-fuzz/) replaying its seeds
#      and the crashers kept as regressions, once each (QM_SKIP_FUZZ=1 leaves it out);
#   5. the browser build and its test in headless Chromium, then the run it recorded verified by the
#      native records service (QM_SKIP_WEB=1 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's wall time, printed as it ends and again all together at the end (also after a failure).
STAGE_START=$SECONDS
STAGE_TIMES=""
stage_done() {
  local took=$((SECONDS - STAGE_START))
  echo "test.sh: $1 took ${took} s" >&2
  STAGE_TIMES+="  $1: ${took} s"$'\n'
  STAGE_START=$SECONDS
}
trap 'printf "test.sh: stage times (wall)\n%s  total: %s s\n" "$STAGE_TIMES" "$SECONDS" >&2' EXIT
bash scripts/setup.sh
JOBS=$(nproc)
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$JOBS"
stage_done "build"
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" "$@")
# CTest runs every test in a process of its own; a developer runs a whole test program at once. Run
# so, a test that leaves process-wide state behind (a log level, a cache, a page) fails the next.
whole=()
for program in engine_tests skeleton_tests game_tests; do
  (cd "$BUILD/tests" && LP_NUM_THREADS=2 "./$program" --gtest_brief=1 >"$program-whole.log" 2>&1 ||
     { echo "test.sh: $program failed run whole in one process:" >&2; grep -E '^\[  FAILED  \]' "$program-whole.log" >&2; exit 1; }) &
  whole+=($!)
done
for job in "${whole[@]}"; do wait "$job"; done
stage_done "tests"

if [ "${QM_SKIP_PG:-0}" != 1 ]; then
  # One test at a time: they share the one database and its queue, and one test's verifiers would
  # claim (and hold the leases of) another's runs. About a minute.
  tests/server/pg_cluster.sh ctest --test-dir "$BUILD" --output-on-failure -j1 -L '^server_tests$'
  stage_done "PostgreSQL tests"
fi

if [ "${QM_SKIP_ASAN:-0}" != 1 ]; then
  ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
  cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$ASAN_BUILD" -j"$JOBS" --target quillmoor engine_tests skeleton_tests game_tests e2e_tests
  stage_done "sanitizer build"
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Memory errors and undefined behaviour stop every test. Leaks are checked on the full loop without
  # drawing: once SDL has unloaded the GL driver, its own blocks can no longer be told from ours.
  (cd "$ASAN_BUILD" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
     ctest --output-on-failure -j"$JOBS" -L '^(engine_tests|skeleton_tests|game_tests|e2e_tests)$')
  (cd "$ASAN_BUILD" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
     ctest --output-on-failure -R '^MenuFlow\.AutoplayGoesFromTheMenuThroughARunTheResultTheShopAndBack$')
  stage_done "sanitizer tests"
fi

if [ "${QM_SKIP_TSAN:-0}" != 1 ]; then
  TSAN_BUILD=${TSAN_BUILD_DIR:-build-tsan}
  cmake -S . -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE_THREAD=ON -DQM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$TSAN_BUILD" -j"$JOBS" --target quillmoor engine_tests skeleton_tests game_tests e2e_tests
  stage_done "thread sanitizer build"
  # The decode pool's workers and what they hand to the main thread (pictures, pages), in the tests
  # and in the real binary that the end-to-end tests start.
  export TSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/tests/tsan.supp
  (cd "$TSAN_BUILD" && ctest --output-on-failure -j"$JOBS" -L '^(engine_tests|skeleton_tests|game_tests|e2e_tests)$')
  unset TSAN_OPTIONS
  stage_done "thread sanitizer tests"
fi

if [ "${QM_SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh --replay
  stage_done "fuzz build and replay"
fi

# 5. The browser build in a real headless Chromium. A browser on a busy machine can miss a beat, so
#    a failed run is tried once more before it counts; both runs are printed.
if [ "${QM_SKIP_WEB:-0}" != 1 ]; then
  bash scripts/setup.sh --web
  rm -f build-web/browser-run.qmr
  bash scripts/web_test.sh || { echo "web: the browser test failed; trying once more" >&2; bash scripts/web_test.sh; }
  # The run the browser test copied out of the page verifies on the native service.
  QM_BROWSER_REPLAY="$PWD/build-web/browser-run.qmr" "$BUILD/tests/server_tests" --gtest_filter='EndToEndBrowser.*'
  stage_done "browser build and test"
fi
