#!/usr/bin/env bash
# Lays out the browser site from a built game and a resource folder:
#   scripts/web_site.sh BUILD_DIR SITE_DIR [RESOURCES_DIR]
# BUILD_DIR holds quillmoor.js and quillmoor.wasm (scripts/web_build.sh makes them). The site gets
# the game, one data package per asset tier (sd, hd, hdr) plus the shared one (common), the page
# (web/shell/), its app manifest and icons, and a service worker that knows every file of this build
# by its SHA-256: the build's name is a hash over them all, so any changed file makes a new build.
# Sound effects are re-encoded as IMA ADPCM for the download. The site is made beside SITE_DIR and
# renamed into place, so a server never hands out half of it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
[ $# -ge 2 ] || { echo "usage: scripts/web_site.sh BUILD_DIR SITE_DIR [RESOURCES_DIR]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
mkdir -p "$(dirname "$2")"
SITE="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
RES=$(cd "${3:-$ROOT/Resources}" && pwd)
export NODE_PATH=/usr/share/nodejs
for f in quillmoor.js quillmoor.wasm; do
  [ -f "$BUILD/$f" ] || { echo "web_site: no $f in $BUILD" >&2; exit 1; }
done

WORK=$(mktemp -d "$(dirname "$SITE")/.site-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
OUT="$WORK/site"
mkdir -p "$OUT"

cp -r "$RES" "$WORK/res"
find "$WORK/res" -name '*.wav' -print0 | xargs -0 -r /usr/bin/python3 "$ROOT/tools/assetgen/adpcm.py" --in-place

cp "$BUILD/quillmoor.js" "$BUILD/quillmoor.wasm" "$OUT/"
cp web/shell/index.html web/shell/style.css web/shell/downloads.js web/shell/boot.js web/shell/manifest.webmanifest "$OUT/"
cp -r web/shell/icons "$OUT/icons"

# Packages mount under /res, the game's resource root. The tier folders go in packages of their own
# so a phone downloads only the one it uses.
PACKAGER=/usr/share/emscripten/tools/file_packager
package() {
  local name=$1
  shift
  (cd "$OUT" && "$PACKAGER" "$name.data" "$@" --js-output="$name.js" >"$WORK/$name.log" 2>&1) \
    || { cat "$WORK/$name.log" >&2; exit 1; }
  # The packager gives each package a random id (read only by its IndexedDB cache, which the page
  # does not use). An id from the package's own bytes keeps a rebuild of the same files the same
  # build, so a deployment that changes nothing does not make every player download the game again.
  local id
  id=$(sha256sum "$OUT/$name.data" | cut -c1-32)
  grep -q '"package_uuid": "' "$OUT/$name.js" || { echo "web_site: no package id in $name.js" >&2; exit 1; }
  sed -i -E "s/\"package_uuid\": \"[^\"]*\"/\"package_uuid\": \"$id\"/" "$OUT/$name.js"
}
common=()
for entry in "$WORK"/res/*; do
  base=$(basename "$entry")
  case "$base" in SD | HD | HDR) continue ;; esac
  common+=(--preload "$entry@/res/$base")
done
package common "${common[@]}"
for tier in SD HD HDR; do
  package "$(echo "$tier" | tr 'A-Z' 'a-z')" --preload "$WORK/res/$tier@/res/$tier"
done

/usr/bin/python3 "$ROOT/web/make_worker.py" "$OUT" "$ROOT/web/shell/sw.js"

# Precompressed copies beside every file worth it (NAME.br, NAME.gz), which web/serve.py and a well
# set up host hand to the browsers that take them (docs/hosting.md). The pictures in the packages are
# compressed already; their plists, skeletons, sounds and the code are not. Made in parallel.
find "$OUT" -maxdepth 1 -type f \( -name '*.js' -o -name '*.wasm' -o -name '*.data' -o -name '*.html' \
  -o -name '*.css' -o -name '*.webmanifest' \) -size +1k -print0 |
  xargs -0 -r -n1 -P"$(nproc)" sh -c 'brotli -q 11 -w 24 -k -f -o "$1.br" "$1" && gzip -9 -n -k -f "$1"' sh

rm -rf "$SITE.old"
if [ -e "$SITE" ]; then mv "$SITE" "$SITE.old"; fi
mv "$OUT" "$SITE"
rm -rf "$SITE.old"
echo "web_site: $SITE (build $(cat "$SITE/build.txt"))" >&2
