#!/usr/bin/env bash
# The records load benchmark on both backends: an SQLite file (kept in QM_LOAD_DIR, default
# /tmp/qm_records_load, so the seed is made once) and a throwaway PostgreSQL server (seeded each
# time). Arguments go to bench/records_load (e.g. --seconds 30 --rate 5).
#   bench/records_load.sh [--seconds S] [--clients N] [--rate R]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
LOAD=$BUILD/bench/records_load
[ -x "$LOAD" ] || { echo "records_load.sh: build $LOAD first (cmake --build $BUILD --target records_load)" >&2; exit 1; }
DIR=${QM_LOAD_DIR:-/tmp/qm_records_load}
mkdir -p "$DIR"

echo "== SQLite"
"$LOAD" --database "$DIR/records.sqlite" "$@"
if [ "${QM_SKIP_PG:-0}" != 1 ]; then
  echo "== PostgreSQL"
  tests/server/pg_cluster.sh bash -c '"$0" --database "$QM_RECORDS_DATABASE" "${@:1}"' "$LOAD" "$@"
fi
