#!/usr/bin/env bash
# Builds the browser version and serves it on http://127.0.0.1:${PORT:-8080}/ (this machine only).
# --no-build serves what build-web/site already holds. It serves the precompressed copies the site
# holds, answers ranges and gives builds' files a year in the cache (web/serve.py).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--no-build" ] || bash scripts/web_build.sh
SITE=${WEB_BUILD_DIR:-build-web}/site
[ -f "$SITE/index.html" ] || { echo "web_serve: nothing built in $SITE" >&2; exit 1; }
# Our own small server: precompressed copies by Accept-Encoding, ranges, and the caching rules of
# docs/hosting.md.
exec python3 web/serve.py "$SITE" --port "${PORT:-8080}" --bind 127.0.0.1
