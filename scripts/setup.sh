#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing; with --play only
# what building and playing the game needs.
set -euo pipefail

# What building and playing the game needs; --play stops there (scripts/play.sh), the rest is for
# the tests, the benchmarks and the records service.
PACKAGES=(
  build-essential cmake pkg-config
  libbox2d-dev libsdl2-dev libsdl2-mixer-dev libpugixml-dev nlohmann-json3-dev libstb-dev
  libsqlite3-dev libfreetype-dev zlib1g-dev
  libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
)
if [ "${1:-}" != "--play" ]; then
  PACKAGES+=(
    sqlite3 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
    libx11-dev x11-apps imagemagick
    default-jdk-headless
    clang-14 libclang-rt-14-dev
    libcpp-httplib-dev libpqxx-dev libutf8proc-dev libssl-dev postgresql
    libnss-wrapper
  )
fi
if [ "${1:-}" = "--assets" ]; then
  PACKAGES+=(python3 python3-cairo python3-numpy lame fonts-comfortaa)
fi
# The browser build (scripts/web_*.sh): emscripten, Debian's sources and tcl for SQLite, the browser.
if [ "${1:-}" = "--web" ]; then
  PACKAGES+=(emscripten dpkg-dev tcl python3 chromium brotli gzip)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
