#!/usr/bin/env bash
# Fails on a log call whose subsystem is a string literal instead of one of the named constants
# (engine/base/LogTags.h for the engine, its shell and entry points; Classes/GameLogTags.h for the
# game), so every line of a subsystem keeps one name in the logs. Usage: check_log_tags.sh [ROOT]
set -uo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$ROOT" || exit 2

# QE_LOGW("X", ...) and qe::log(qe::LogLevel::Warning, "X", ...), the tag on the call's line.
call='(QE_LOG[DIWE][[:space:]]*\(|v?log[[:space:]]*\([^,()]*LogLevel::[A-Za-z]+[[:space:]]*,)[[:space:]]*"'
found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' "$call" engine skeleton Classes desktop web jni)
if [ -n "$found" ]; then
  echo "$found" | sed 's/^/check_log_tags: /' >&2
  echo "check_log_tags: name the subsystem by its constant (engine/base/LogTags.h, Classes/GameLogTags.h)" >&2
  exit 1
fi
echo "check_log_tags: every log call names its subsystem by a constant"
