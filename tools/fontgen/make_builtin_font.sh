#!/usr/bin/env bash
# Regenerates engine/nodes/BuiltinFontTable.cpp from Debian's DejaVu Sans Mono.
set -euo pipefail
cd "$(dirname "$0")/../.."
font=${1:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -O1 -o "$tmp/make_builtin_font" tools/fontgen/make_builtin_font.cpp $(pkg-config --cflags --libs freetype2)
"$tmp/make_builtin_font" "$font" > engine/nodes/BuiltinFontTable.cpp
