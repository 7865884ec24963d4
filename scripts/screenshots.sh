#!/bin/sh
# Takes pictures of the desktop program under a virtual display: the main
# window (both pages, the merge page also filled and merging), the Settings
# dialog and the About dialog.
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

# A stream cut in segments for the merge page's pictures.
mkdir -p "$private/segments"
if command -v ffmpeg >/dev/null 2>&1; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=90" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=90" -c:v libx264 -preset ultrafast -g 25 \
    -pix_fmt yuv420p -c:a aac -b:a 64k -f hls -hls_time 1 -hls_list_size 0 \
    -hls_segment_filename "$private/segments/stream-%03d.ts" "$private/segments/stream.m3u8"
  rm -f "$private/segments/stream.m3u8"
fi

TESSALY_SCREENSHOT_SEGMENTS="$private/segments" XDG_CONFIG_HOME="$private/config" XDG_DATA_HOME="$private/data" XDG_CACHE_HOME="$private/cache" \
  TESSALY_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/src/tessaly"

ls -1 "$out"/*.png
