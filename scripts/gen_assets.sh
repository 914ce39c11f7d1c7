#!/usr/bin/env bash
# Regenerates every file under Resources/ and the asset name list of the tests from tools/assetgen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --assets
exec /usr/bin/python3 tools/assetgen/gen.py --out Resources "$@"
