#!/usr/bin/env bash
# Builds the browser version into build-web/site: the game (quillmoor.js, quillmoor.wasm), then the
# site around it (scripts/web_site.sh: the data packages, the page, the manifest, the service worker).
# The static libraries come from scripts/web_deps.sh (cached outside the clone).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${WEB_BUILD_DIR:-$ROOT/build-web}
SITE="$BUILD/site"
export NODE_PATH=/usr/share/nodejs

PREFIX=$(bash scripts/web_deps.sh | tail -1)
echo "web_build: libraries from $PREFIX" >&2

mkdir -p "$BUILD"
emcmake cmake -S web -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQM_WEB_PREFIX="$PREFIX" >"$BUILD/configure.log" 2>&1 \
  || { tail -30 "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j"${WEB_JOBS:-6}"

bash scripts/web_site.sh "$BUILD" "$SITE"
