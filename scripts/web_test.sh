#!/usr/bin/env bash
# Builds the browser version and runs its test in a real headless Chromium (tests/web); the test
# serves the site on a free port of 127.0.0.1, or on QM_WEB_PORT when that is set. Exits 0 only
# when every step of the test passes. The last stage of scripts/test.sh; it needs emscripten, Debian's
# sources and a browser (scripts/setup.sh --web).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web_build.sh
command -v node >/dev/null || { echo "web_test: node is missing" >&2; exit 1; }
cd tests/web
# The browser driver and the PNG reader, exactly as package-lock.json pins them.
[ -d node_modules/playwright-core ] && [ -d node_modules/pngjs ] || npm ci --no-audit --no-fund >&2
# One file after the other: each starts browsers of its own.
node --test browser_test.mjs
node --test loads_test.mjs
node --test fingers_test.mjs
