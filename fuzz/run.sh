#!/bin/sh
# Builds the fuzz targets with clang and runs the playlist reader's target.
# Usage: fuzz/run.sh [SECONDS]   (default 120)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-120}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTESSALY_FUZZ=ON -DTESSALY_SANITIZE=ON \
  -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target hls_playlist_fuzz
corpus="$build/corpus"
mkdir -p "$corpus"
# Seed with the playlists the fixtures generate, when they exist.
for f in "$root"/build/fixtures/*/*.m3u8; do [ -f "$f" ] && cp "$f" "$corpus/"; done
"$build/fuzz/hls_playlist_fuzz" -max_total_time="$seconds" -max_len=4096 "$corpus"
