#!/usr/bin/env bash
# The game in a real window under Xvfb, started by the play command's own launcher from the
# repository root (relative resources), with HOME and XDG_DATA_HOME in a temporary folder.
#   window_test.sh GAME X11_WINDOW launch
#     the menu comes up with no missing file or sprite frame logged, the window shows it (many
#     colours, the same picture the headless runner draws of the menu) and closing the window exits 0.
#   window_test.sh GAME X11_WINDOW close|term
#     a nut caught in the menu (seed 13 drops the first one on the idle pillow) is in save.db after
#     the window is closed, or after SIGTERM, and a relaunch reads it.
#   window_test.sh GAME X11_WINDOW quit
#     with the sound mixer playing the music (SDL's dummy audio driver), closing the window ends the
#     process soon after, with the nut caught in the menu saved first; the time from the close to the
#     exit is printed ("quit took N ms") and bounded only generously.
#   window_test.sh GAME X11_WINDOW second
#     with the save folder held by another copy (a lock on its instance.lock), the window says the game
#     is already running, stderr names the folder, closing it exits 4 and nothing else is in the folder.
#   window_test.sh GAME X11_WINDOW fullscreen
#     --fullscreen shows the whole menu over the whole screen, F11 gives the window back at its
#     default size with the whole menu in it, and F11 again fills the screen again.
#   window_test.sh GAME X11_WINDOW placement
#     on a 1280x800 screen, a remembered window too large for it (saved on a 4K monitor, 16384x16384,
#     off the screen) opens wholly on the screen, and a 1 GB window.txt is ignored with its line,
#     at a small cost in memory.
set -euo pipefail
game=$1 x11=$2 mode=$3
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in xvfb-run xwd convert compare sqlite3; do
  command -v "$tool" >/dev/null || { echo "window test: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [ -z "${QM_UNDER_XVFB:-}" ]; then
  screen=1400x1000
  [ "$mode" = placement ] && screen=1280x800
  QM_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" "$@"
fi

tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
mkdir -p "$HOME"
fail() { echo "window test: $*" >&2; echo "--- game log:" >&2; cat "$tmp/err" >&2 || true; exit 1; }

# The window as the player sees it, as a PNG.
shoot() { xwd -silent -name Vorrik | convert xwd:- "png:$1"; }
# Normalised RMSE of two pictures, 0 (equal) to 1.
# (compare's status says only whether they differ.)
difference() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -E 's/.*\(([0-9.e-]+)\).*/\1/'; }
# Waits until the window shows the reference picture (up to 60 s).
wait_for_picture() {
  local ref=$1 d=1
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || fail "the game ended before showing the menu"
    shoot "$tmp/shot.png" 2>/dev/null && d=$(difference "$tmp/shot.png" "$ref")
    awk -v d="$d" 'BEGIN { exit !(d < 0.05) }' && return 0
    sleep 0.5
  done
  fail "the window never showed the menu (last difference $d)"
}
launch() {
  (cd "$repo" && QM_GAME=$game exec bash scripts/launch.sh "$@") >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  "$x11" wait Vorrik 30 || fail "no window"
}
close_and_expect_exit_0() {
  "$x11" close Vorrik || fail "could not ask the window to close"
  local status=0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "closing the window gave exit status $status"
}

# What the menu looks like at size $1, drawn by the headless runner, into the picture $2.
reference() {
  echo "120 shot $2" >"$tmp/menu.txt"
  "$game" --headless --frame-size "$1" --frames 121 --resources "$repo/Resources" \
    --writable-dir "$tmp/ref-$1" --script "$tmp/menu.txt" 2>"$tmp/ref.log" || { cat "$tmp/ref.log" >&2; fail "no reference"; }
}
press() { "$x11" key Vorrik "$1" || fail "could not press $1"; }

case "$mode" in
launch)
  # The window's default size.
  reference 1136x768 "$tmp/menu.png"
  launch
  wait_for_picture "$tmp/menu.png"
  colours=$(convert "$tmp/shot.png" -format %k info:)
  [ "$colours" -gt 1000 ] || fail "the window shows only $colours colours"
  close_and_expect_exit_0
  if grep -E "not found|no sprite frame" "$tmp/err" >&2; then fail "the launch logged missing files"; fi
  grep -q "resources: $repo/Resources/" "$tmp/err" || fail "the resource root was not made absolute"
  ;;
close|term|quit)
  [ "$mode" = quit ] && export SDL_AUDIODRIVER=dummy
  mkdir -p "$XDG_DATA_HOME/quillmoor"
  db=$XDG_DATA_HOME/quillmoor/save.db
  sqlite3 "$db" "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL); INSERT INTO kv VALUES('nut', 10);"
  launch --seed 13 --frame-size 568x384
  # The nut comes 15 s into the menu and falls for 5 s; the wait allows for a slow machine.
  for _ in $(seq 1 900); do
    grep -q "caught a nut, 11 in all" "$tmp/err" && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended early"
    sleep 0.1
  done
  grep -q "caught a nut, 11 in all" "$tmp/err" || fail "no nut was caught in the menu (too few frames a second?)"
  [ "$(sqlite3 "$db" "SELECT value FROM kv WHERE key = 'nut'")" = 10 ] || fail "the nut was saved before quitting"
  if [ "$mode" = close ]; then
    close_and_expect_exit_0
  elif [ "$mode" = quit ]; then
    grep -q "using the silent backend" "$tmp/err" && fail "the mixer did not open SDL's dummy device"
    start=$(date +%s%N)
    "$x11" close Vorrik || fail "could not ask the window to close"
    status=0
    wait "$pid" || status=$?
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    pid=
    [ "$status" -eq 0 ] || fail "closing the window gave exit status $status"
    echo "window test quit: quit took $took ms"
    [ "$took" -lt 1500 ] || fail "the process ran on for $took ms after its window closed"
  else
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "SIGTERM gave exit status $status"
  fi
  [ "$(sqlite3 "$db" "SELECT value FROM kv WHERE key = 'nut'")" = 11 ] || fail "quitting lost the nut caught in the menu"
  # A relaunch reads it (the menu saves what was loaded).
  "$game" --headless --no-render --frames 70 --resources "$repo/Resources" 2>"$tmp/relaunch.log" || fail "relaunch failed"
  [ "$(sqlite3 "$db" "SELECT value FROM kv WHERE key = 'nut'")" = 11 ] || fail "the relaunch did not read 11 nuts"
  ;;
fullscreen)
  # No window manager runs here, so nothing but the game itself makes its window fill the screen
  # (1400x1000, above), going in and out with F11; the window in between has its default size.
  reference 1400x1000 "$tmp/full.png"
  reference 1136x768 "$tmp/windowed.png"
  launch --fullscreen
  wait_for_picture "$tmp/full.png"
  press F11
  wait_for_picture "$tmp/windowed.png"
  press F11
  wait_for_picture "$tmp/full.png"
  close_and_expect_exit_0
  # Quit in fullscreen, the next launch opens fullscreen again.
  db=$XDG_DATA_HOME/quillmoor/save.db
  [ "$(sqlite3 "$db" "SELECT value FROM kv WHERE key = 'fullscreen'")" = 1 ] || fail "fullscreen was not stored at quit"
  launch
  wait_for_picture "$tmp/full.png"
  close_and_expect_exit_0
  ;;
second)
  folder=$XDG_DATA_HOME/quillmoor
  mkdir -p "$folder"
  # The other copy: this shell holds the lock file's flock, as the game holds it.
  exec 9>"$folder/instance.lock"
  flock -n 9 || fail "cannot lock the folder for the test"
  launch
  for _ in $(seq 1 100); do grep -q "already running" "$tmp/err" && break; sleep 0.1; done
  grep -q "quillmoor: the game is already running on $folder/" "$tmp/err" || fail "stderr does not say the game is already running"
  # The plain message screen: its dark backdrop fills most of the window.
  sleep 1
  shoot "$tmp/shot.png"
  top=$(convert "$tmp/shot.png" -format %c histogram:info:- | sort -rn | head -1)
  case "$top" in *"#181A20"*) ;; *) fail "the window does not show the message screen (most common colour: $top)" ;; esac
  "$x11" close Vorrik || fail "could not ask the window to close"
  status=0
  wait "$pid" || status=$?
  pid=
  exec 9>&-
  [ "$status" -eq 4 ] || fail "the second copy exited with $status, not 4"
  [ "$(ls -A "$folder")" = instance.lock ] || fail "the second copy touched the folder: $(ls -A "$folder")"
  ;;
placement)
  dir=$XDG_DATA_HOME/quillmoor
  mkdir -p "$dir"
  for remembered in "- - 16384 16384" "0 0 3840 2160" "5000 -3000 1136 768" huge; do
    if [ "$remembered" = huge ]; then
      rm -f "$dir/window.txt"
      truncate -s 1G "$dir/window.txt"  # sparse: it costs no disk
    else
      echo "$remembered" >"$dir/window.txt"
    fi
    launch
    # The window manager's part (none runs here) is the game's own: wait until it has placed it.
    ok=
    for _ in $(seq 1 50); do
      read -r x y w h < <("$x11" geometry Vorrik) || fail "no geometry"
      if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] &&
        [ "$w" -ge 568 ] && [ "$h" -ge 384 ]; then ok=1; break; fi
      sleep 0.1
    done
    [ -n "$ok" ] || fail "remembered '$remembered': the window is ${w}x${h} at $x,$y, not on the 1280x800 screen"
    echo "window test placement: remembered '$remembered' opened ${w}x${h} at $x,$y"
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
    [ "$peak" -lt $((${QM_PEAK_LIMIT_MB:-300} * 1024)) ] || fail "remembered '$remembered': peak memory ${peak} kB"
    close_and_expect_exit_0
    if [ "$remembered" = huge ]; then
      grep -q "WARNING: WINDOW: ignoring $dir/window.txt is 1073741824 bytes" "$tmp/err" ||
        fail "the 1 GB window.txt gave no line"
    fi
    # What it writes back is the placement it opened at.
    read -r x y w h <"$dir/window.txt"
    [ "$w" -le 1280 ] && [ "$h" -le 800 ] || fail "remembered '$remembered': wrote back $(cat "$dir/window.txt")"
  done
  ;;
nodisplay)
  # Started where no display can be reached: one line and status 2, never a window nobody sees.
  status=0
  (cd "$repo" && env -u DISPLAY -u WAYLAND_DISPLAY QM_GAME=$game timeout 60 bash scripts/launch.sh) \
    >"$tmp/out" 2>"$tmp/err" || status=$?
  [ "$status" -eq 2 ] || { cat "$tmp/err" >&2; fail "without a display the game ended with status $status, not 2"; }
  grep -q "cannot open a window here (no display or no GL); --headless runs without one" "$tmp/err" ||
    fail "without a display the game did not say why it cannot start"
  ;;
*) echo "usage: window_test.sh GAME X11_WINDOW launch|close|term|quit|second|fullscreen|placement|nodisplay" >&2; exit 2 ;;
esac
echo "window test $mode: ok"
