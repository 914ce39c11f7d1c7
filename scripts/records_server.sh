#!/usr/bin/env bash
# Starts the records service (docs/records-api.md), building it first when needed; every argument
# is passed on: scripts/records_server.sh --listen 127.0.0.1:8787 --database records.db
# With no --database it serves records.db in the current folder. BUILD picks the build folder.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The service plays runs back with the game binary, which it depends on.
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target quillmoor-records >"$BUILD/records_build.log" 2>&1 ||
  { cat "$BUILD/records_build.log" >&2; exit 1; }
exec "$BUILD/server/quillmoor-records" "$@"
