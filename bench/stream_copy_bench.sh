#!/bin/sh
# Prints, for a 60-second 720p HLS playlist (H.264 + AAC), the ratio of
# `tessaly-cli convert` with the default preset to `ffmpeg -c copy` run
# directly. Usage: bench/stream_copy_bench.sh [BUILD_DIR] [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
cli="$build/src/tessaly-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The settings and data of this run stay in the scratch folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

echo "making a 60 s 720p playlist..."
mkdir -p "$work/hls" "$work/out"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=60" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=60" -c:v libx264 -preset veryfast -g 50 \
  -pix_fmt yuv420p -c:a aac -b:a 128k -f hls -hls_time 4 -hls_list_size 0 -hls_playlist_type vod \
  -hls_segment_filename "$work/hls/seg%03d.ts" "$work/hls/playlist.m3u8"

now() { date +%s%N; }
total_cli=0
total_ffmpeg=0
i=0
while [ $i -lt "$runs" ]; do
  rm -f "$work/out/"*
  start=$(now)
  "$cli" convert --output "$work/out" --overwrite overwrite "$work/hls/playlist.m3u8" >/dev/null
  total_cli=$((total_cli + $(now) - start))
  start=$(now)
  ffmpeg -hide_banner -loglevel error -y -i "$work/hls/playlist.m3u8" -c copy "$work/direct.mp4"
  total_ffmpeg=$((total_ffmpeg + $(now) - start))
  i=$((i + 1))
done
echo "runs: $runs"
echo "tessaly-cli convert (default preset): $((total_cli / runs / 1000000)) ms per run"
echo "ffmpeg -c copy:                       $((total_ffmpeg / runs / 1000000)) ms per run"
awk -v a="$total_cli" -v b="$total_ffmpeg" 'BEGIN { printf "ratio: %.3f (target below 1.10)\n", a / b }'
