#!/usr/bin/env bash
# Builds the static libraries the browser build links against (SDL2, SDL2_mixer with its own MP3
# decoder, Box2D, SQLite, pugixml, FreeType) with Debian's emscripten, from Debian's own source packages, into a
# prefix cached outside the clone:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/quillmoor-web/<key>
# where key hashes this script, the emscripten version and the source package versions, so fresh
# clones reuse it and any change of either rebuilds it. Prints the prefix as its last line.
# Builds run one at a time per cache folder (an flock on its .lock file): a second build waits, then
# finds the prefix the first one made. Each builds in a temporary folder beside the prefix and renames
# it into place whole, so no one ever sees a half-built or half-replaced prefix.
# Options: --print-prefix (print the prefix it would use and exit), --rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SOURCES=(libsdl2 libsdl2-mixer box2d sqlite3 pugixml freetype)
JOBS=${WEB_JOBS:-6}
export NODE_PATH=/usr/share/nodejs

say() { echo "web_deps: $*" >&2; }

# Debian's source lines for the same archive as the binary ones, added once.
ensure_deb_src() {
  local src=/etc/apt/sources.list.d/debian.sources
  local dst=/etc/apt/sources.list.d/quillmoor-web-src.sources
  [ -f "$src" ] || { say "no $src to copy the archive from"; exit 1; }
  local want
  want=$(sed 's/^Types: deb$/Types: deb-src/' "$src")
  if [ ! -f "$dst" ] || [ "$(cat "$dst")" != "$want" ]; then
    [ "$(id -u)" -eq 0 ] || { say "run as root once to add $dst (deb-src lines)"; exit 1; }
    printf '%s\n' "$want" >"$dst"
    apt-get update -qq
  fi
  if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
    apt-get update -qq
  fi
}

source_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -1
}

cache_key() {
  {
    sha256sum "$ROOT/scripts/web_deps.sh" | cut -d' ' -f1
    # The whole output is read: a reader that stops early makes the compiler's Python driver die
    # of a broken pipe, with a traceback in the log.
    local version
    version=$(emcc --version)
    echo "${version%%$'\n'*}"
    for p in "${SOURCES[@]}"; do echo "$p $(source_version "$p")"; done
  } | sha256sum | cut -c1-16
}

fetch_sources() {
  local dir=$1
  mkdir -p "$dir"
  (cd "$dir" && for p in "${SOURCES[@]}"; do
    say "fetching the Debian source of $p $(source_version "$p")"
    apt-get source -qq "$p=$(source_version "$p")" >/dev/null
  done)
}

src_dir() { find "$1" -maxdepth 1 -mindepth 1 -type d -name "$2-[0-9]*" | head -1; }

cmake_lib() {
  local name=$1 src=$2 prefix=$3
  shift 3
  say "building $name"
  emcmake cmake -S "$src" -B "$WORK/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$WORK/$name.configure.log" 2>&1 \
    || { tail -30 "$WORK/$name.configure.log" >&2; exit 1; }
  cmake --build "$WORK/build-$name" -j"$JOBS" >"$WORK/$name.build.log" 2>&1 \
    || { tail -30 "$WORK/$name.build.log" >&2; exit 1; }
  cmake --install "$WORK/build-$name" >/dev/null
}

build_sdl2() {
  # No threads: the page runs single-threaded, without SharedArrayBuffer.
  cmake_lib sdl2 "$(src_dir "$WORK/src" libsdl2)" "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}

build_mixer() {
  # Only WAV effects and the MP3 music (dr_mp3, bundled in the source) are needed.
  cmake_lib sdl2_mixer "$(src_dir "$WORK/src" libsdl2-mixer)" "$1" -DSDL2_DIR="$1/lib/cmake/SDL2" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF
}

build_box2d() {
  cmake_lib box2d "$(src_dir "$WORK/src" box2d)" "$1" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF
}

build_pugixml() {
  cmake_lib pugixml "$(src_dir "$WORK/src" pugixml)" "$1" -DPUGIXML_BUILD_TESTS=OFF
}

build_freetype() {
  # TrueType outlines only: no compressed fonts, no PNG glyphs, no shaping library.
  cmake_lib freetype "$(src_dir "$WORK/src" freetype)" "$1" -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE \
    -DFT_DISABLE_PNG=TRUE -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
}

build_sqlite() {
  local prefix=$1 src
  src=$(src_dir "$WORK/src" sqlite3)
  say "building sqlite3 (the amalgamation is made with the host's tcl)"
  mkdir -p "$WORK/build-sqlite"
  (cd "$WORK/build-sqlite" && "$src/configure" --disable-tcl >"$WORK/sqlite.configure.log" 2>&1 \
    && make sqlite3.c >"$WORK/sqlite.build.log" 2>&1) || { tail -30 "$WORK/sqlite.build.log" >&2; exit 1; }
  # One thread, no extensions; no WAL, whose shared-memory index a browser's file system cannot
  # give: every commit then lands in save.db itself, which is what gets copied to IndexedDB.
  emcc -O2 -c "$WORK/build-sqlite/sqlite3.c" -o "$WORK/build-sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_DQS=0
  mkdir -p "$prefix/lib" "$prefix/include"
  emar rcs "$prefix/lib/libsqlite3.a" "$WORK/build-sqlite/sqlite3.o"
  cp "$WORK/build-sqlite/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null \
    || cp "$WORK/build-sqlite/sqlite3.h" "$prefix/include/"
}

main() {
  local rebuild=0 print_only=0
  for a in "$@"; do
    case "$a" in
      --rebuild) rebuild=1 ;;
      --print-prefix) print_only=1 ;;
      *) say "unknown option $a"; exit 2 ;;
    esac
  done
  bash "$ROOT/scripts/setup.sh" --web >&2
  ensure_deb_src
  local base="${XDG_CACHE_HOME:-$HOME/.cache}/quillmoor-web"
  local key prefix
  key=$(cache_key)
  prefix="$base/$key"
  if [ "$print_only" -eq 1 ]; then echo "$prefix"; return; fi
  if [ -f "$prefix/.complete" ] && [ "$rebuild" -eq 0 ]; then
    say "cached: $prefix"
    echo "$prefix"
    return
  fi
  mkdir -p "$base"
  exec 9>"$base/.lock"
  if ! flock -n 9; then
    say "another build holds $base/.lock; waiting for it"
    flock 9
  fi
  # The build that held the lock may have made this very prefix.
  if [ -f "$prefix/.complete" ] && [ "$rebuild" -eq 0 ]; then
    say "cached (built meanwhile): $prefix"
    echo "$prefix"
    return
  fi
  WORK=$(mktemp -d "$base/work-XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  local stage="$WORK/prefix"
  fetch_sources "$WORK/src"
  build_sdl2 "$stage"
  build_mixer "$stage"
  build_box2d "$stage"
  build_pugixml "$stage"
  build_sqlite "$stage"
  build_freetype "$stage"
  touch "$stage/.complete"
  # An old or unfinished prefix is renamed out of the way first (into the work folder, removed with
  # it), so the path always names either the old prefix or the new one, never a mix.
  if [ -e "$prefix" ]; then mv "$prefix" "$WORK/old"; fi
  mv "$stage" "$prefix"
  say "built $prefix"
  echo "$prefix"
}

main "$@"
