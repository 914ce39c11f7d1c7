#!/usr/bin/env bash
# Redraws docs/screenshots/: the menu, a run, the result scene and the shop at the full (2272x1536)
# and quarter (568x384) tiers and on a 20:9 and a 4:3 screen, the records screen, the settings and the
# pause overlay at the design shape, 20:9 and 4:3, by the headless runner with a fixed seed: the menu,
# the shop, the settings, the pause and the run from fresh saves, the result scene and the records
# screen over the saves of an autoplayed session, so the pile has its earlier dead. Needs the built
# game (build/quillmoor, or QM_BINARY).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${QM_BINARY:-build/quillmoor}
OUT=$PWD/docs/screenshots
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The records screen and the result scene start from the saves of an autoplayed session (no drawing).
records=$(mktemp -d -p "$tmp")
"$BIN" --headless --no-render --autoplay --seed 1 --frames 60000 --resources "$PWD/Resources" \
  --writable-dir "$records/data" --log "$records/log.txt" 2>/dev/null \
  || { echo "screenshots: the records session failed; see its log:" >&2; tail -5 "$records/log.txt" >&2; exit 1; }

shoot() {  # tier, frame size, frames, script text, extra flags...
  local tier=$1 size=$2 frames=$3 script=$4
  shift 4
  local dir
  dir=$(mktemp -d -p "$tmp")
  if [ "${FROM_RECORDS:-}" = 1 ]; then cp -r "$records/data" "$dir/data"; fi
  printf '%s' "$script" >"$dir/script.txt"
  "$BIN" --headless --frame-size "$size" --frames "$frames" --seed 3 --resources "$PWD/Resources" \
    --writable-dir "$dir/data" --script "$dir/script.txt" --log "$dir/log.txt" "$@" 2>/dev/null \
    || { echo "screenshots: the $tier run failed; see its log:" >&2; tail -5 "$dir/log.txt" >&2; exit 1; }
}

for tier in hdr:2272x1536 sd:568x384 20x9:1200x540 4x3:1024x768; do
  name=${tier%%:*}
  size=${tier#*:}
  shoot "$name" "$size" 301 "300 shot $OUT/menu-$name.png
"
  # The shop button of the menu, then the shop once its transition is over.
  shoot "$name" "$size" 121 "70 tap 1106 468
120 shot $OUT/shop-$name.png
"
  # The built-in player: a run well under way.
  shoot "$name" "$size" 1501 "1500 shot $OUT/run-$name.png
" --autoplay
  # Play with no hand on the pillow: the first zumbit falls, and the result scene has photographed
  # the pile of the earlier dead and shows its buttons well before frame 1000.
  FROM_RECORDS=1 shoot "$name" "$size" 1001 "150 tap 1136 768
1000 shot $OUT/result-$name.png
"
done
# The records screen, at the design shape, 20:9 and 4:3.
for shape in hdr:2272x1536 20x9:2400x1080 4x3:2048x1536; do
  printf '70 tap 386 583\n100 shot %s\n' "$OUT/records-${shape%%:*}.png" >"$records/script.txt"
  "$BIN" --headless --frame-size "${shape#*:}" --frames 101 --resources "$PWD/Resources" \
    --writable-dir "$records/data" --script "$records/script.txt" --log "$records/log.txt" 2>/dev/null \
    || { echo "screenshots: the records shot failed; see its log:" >&2; tail -5 "$records/log.txt" >&2; exit 1; }
done
# The settings over the menu (its button is in the screen's top right corner, so its place follows
# the shape), and the pause overlay of a run paused by escape, at the design shape, 20:9 and 4:3.
for shape in hdr:2272x1536:1972,1401 20x9:1200x540:2542,1401 4x3:1024x768:1972,1485; do
  IFS=: read -r name size at <<<"$shape"
  shoot "$name" "$size" 91 "70 tap ${at/,/ }
90 shot $OUT/settings-$name.png
"
  shoot "$name" "$size" 271 "70 tap 1136 768
250 key escape down
251 key escape up
270 shot $OUT/pause-$name.png
"
done
echo "screenshots: $OUT" >&2
