#!/usr/bin/env bash
# Builds the browser version and serves it on http://127.0.0.1:${PORT:-8080}/ (this machine only).
# --no-build serves what build-web/site already holds.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--no-build" ] || bash scripts/web_build.sh
SITE=${WEB_BUILD_DIR:-build-web}/site
[ -f "$SITE/index.html" ] || { echo "web_serve: nothing built in $SITE" >&2; exit 1; }
PORT=${PORT:-8080}
echo "web_serve: http://127.0.0.1:$PORT/ (Ctrl-C stops it)" >&2
exec python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$SITE"
