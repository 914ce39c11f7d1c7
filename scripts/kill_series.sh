#!/usr/bin/env bash
# The long series of SIGKILLs of the real binary at random moments of autoplayed runs (CTest runs a
# few hundred of them): every round checks that no death is left without its record and replay and
# no record without its replay, and the last line gives the figures. Usage:
#   scripts/kill_series.sh [ROUNDS]      (default 1000; needs the build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-1000}"
cmake --build build -j8 --target e2e_tests quillmoor
QM_KILL_ROUNDS="$rounds" build/tests/e2e_tests \
  --gtest_filter='FinishedRun.KillsAtRandomMomentsNeverLeaveADeathWithoutItsRecordOrARecordWithoutItsReplay'
