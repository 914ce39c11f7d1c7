#!/usr/bin/env bash
# Builds the browser version into build-web/site: the game (quillmoor.js, quillmoor.wasm), one data
# package per asset tier (sd, hd, hdr) plus the shared one (common), and the page around them.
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

rm -rf "$SITE"
mkdir -p "$SITE"
cp "$BUILD/quillmoor.js" "$BUILD/quillmoor.wasm" "$SITE/"
cp web/shell/index.html web/shell/style.css web/shell/boot.js "$SITE/"

# Packages mount under /res, the game's resource root. The tier folders go in packages of their own
# so a phone downloads only the one it uses.
PACKAGER=/usr/share/emscripten/tools/file_packager
package() {
  local name=$1
  shift
  (cd "$SITE" && "$PACKAGER" "$name.data" "$@" --js-output="$name.js" >/dev/null)
}
common=()
for entry in "$ROOT"/Resources/*; do
  base=$(basename "$entry")
  case "$base" in SD | HD | HDR) continue ;; esac
  common+=(--preload "$entry@/res/$base")
done
package common "${common[@]}"
for tier in SD HD HDR; do
  package "$(echo "$tier" | tr 'A-Z' 'a-z')" --preload "$ROOT/Resources/$tier@/res/$tier"
done
echo "web_build: $SITE" >&2
