#!/bin/sh
# Takes pictures of the desktop program under a virtual display: the main
# window (both pages), the Settings dialog, the About dialog and the update
# windows.
#   scripts/screenshots.sh [FOLDER]      default: build/screenshots
# Builds the program when needed. Runs on private settings and data folders,
# so the pictures show a first start and the user's own settings stay untouched.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSALY_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tessaly

mkdir -p "$out"
out=$(cd "$out" && pwd)
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT INT TERM

XDG_CONFIG_HOME="$private/config" XDG_DATA_HOME="$private/data" XDG_CACHE_HOME="$private/cache" \
  TESSALY_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/src/tessaly"

ls -1 "$out"/*.png
