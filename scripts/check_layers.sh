#!/usr/bin/env bash
# Checks every #include of the layered folders against the layer order below and fails on an include
# that points up or sideways, on another module's internal/ header, and on a platform library header
# (SDL, GL ES, EGL, emscripten) outside the modules that may use one. Usage: check_layers.sh [ROOT]
#
# The layer order (dependencies point down only; folders on one line are peers and never include
# each other):
#
#   8  web jni                  entry points (the browser and Android ones reuse desktop's helpers)
#   7  desktop                  the desktop entry point and the headless runner's main
#   6  Classes engine/platform  the game | the shell: window, GL context, frame loop, runner
#   5  skeleton engine/ui       skeletal animation | widgets and the layout loader
#   4  engine/action            concrete timed actions
#   3  engine/nodes             drawable nodes
#   2  engine/scene             node tree, scene, director, scheduler, action manager, touches
#   1  engine/gfx engine/audio  GL ES 2 device | effects and music
#   0  engine/base              log, assert, files, plist, key-value store
set -uo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$ROOT" || exit 2

declare -A RANK=(
  [engine/base]=0 [engine/gfx]=1 [engine/audio]=1 [engine/scene]=2 [engine/nodes]=3 [engine/action]=4
  [skeleton]=5 [engine/ui]=5 [Classes]=6 [engine/platform]=6 [desktop]=7 [web]=8 [jni]=8
)
# The platform libraries, and the modules whose files may include them.
declare -A PLATFORM_HEADERS=(
  [SDL]='^<(SDL2/)?SDL[_.a-z0-9]*h>'
  [GL]='^<(GLES2|GLES3|EGL|GL)/'
  [emscripten]='^<emscripten(/|\.h)'
)
declare -A MAY_USE=(
  [SDL]='engine/audio engine/platform desktop web jni'
  [GL]='engine/gfx engine/platform desktop web jni'
  [emscripten]='engine/platform web'
)

# Sets MODULE to the module a repository path belongs to ("" when it is in none).
module_of() {
  local m
  MODULE=""
  for m in "${!RANK[@]}"; do
    [[ $1 == "$m/"* ]] && { MODULE=$m; return; }
  done
}

# Sets NORMAL to a path with its "." and ".." steps taken.
normalise() {
  local part out=()
  local IFS=/
  for part in $1; do
    case $part in
      "" | .) ;;
      ..) [ ${#out[@]} -gt 0 ] && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  NORMAL="${out[*]}"
}

# Sets TARGET to where a quoted include lands: next to the including file first, then the include
# roots the build gives (the repository root, skeleton/ and Classes/); "" when nowhere.
resolve() {
  local cand
  TARGET=""
  for cand in "$1/$2" "$2" "skeleton/$2" "Classes/$2"; do
    if [ -f "$cand" ]; then
      normalise "$cand"
      TARGET=$NORMAL
      return
    fi
  done
}

failures=0
checked=0
fail() {
  echo "check_layers: $1" >&2
  failures=$((failures + 1))
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"])'
while IFS= read -r file; do
  module_of "$file"
  from=$MODULE
  [ -n "$from" ] || continue
  dir=${file%/*}
  line=0
  while IFS= read -r text || [ -n "$text" ]; do
    line=$((line + 1))
    [[ $text =~ $include_re ]] || continue
    spec=${BASH_REMATCH[1]}
    checked=$((checked + 1))
    if [[ $spec == \<* ]]; then
      for lib in "${!PLATFORM_HEADERS[@]}"; do
        if [[ $spec =~ ${PLATFORM_HEADERS[$lib]} ]] && [[ " ${MAY_USE[$lib]} " != *" $from "* ]]; then
          fail "$file:$line: $from includes $spec ($lib); only ${MAY_USE[$lib]// /, } may include $lib"
        fi
      done
      continue
    fi
    name=${spec:1:${#spec}-2}
    resolve "$dir" "$name"
    if [ -z "$TARGET" ]; then
      fail "$file:$line: $spec is not a file of this repository"
      continue
    fi
    module_of "$TARGET"
    to=$MODULE
    if [ -z "$to" ]; then
      fail "$file:$line: $spec ($TARGET) is outside every layer"
    elif [[ $TARGET == */internal/* ]] && [ "$to" != "$from" ]; then
      fail "$file:$line: $from includes $TARGET, an internal header of $to"
    elif [ "$to" != "$from" ] && [ "${RANK[$to]}" -ge "${RANK[$from]}" ]; then
      fail "$file:$line: $from (layer ${RANK[$from]}) includes $TARGET of $to (layer ${RANK[$to]}): layers include only those below them"
    fi
  done <"$file"
done < <(find engine skeleton Classes desktop web jni -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) break the layer order" >&2
  exit 1
fi
echo "check_layers: $checked includes follow the layer order"
