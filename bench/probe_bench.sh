#!/bin/sh
# Prints the time of `tessaly-cli probe` against bare ffprobe on the same files,
# as a ratio over several runs. Usage: bench/probe_bench.sh [BUILD_DIR] [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-20}
cli="$build/src/tessaly-cli"
fixtures="$build/fixtures"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 1; }
[ -f "$fixtures/.stamp" ] || "$root/tests/fixtures/make_fixtures.sh" "$fixtures"

files="$fixtures/hls/playlist.m3u8 $fixtures/clip.mp4 $fixtures/audio.mp3 $fixtures/subtitled.mkv"
now() { date +%s%N; }

time_runs() {
  start=$(now)
  i=0
  while [ $i -lt "$runs" ]; do
    "$@" >/dev/null 2>&1
    i=$((i + 1))
  done
  echo $(( ($(now) - start) / runs ))
}

probe_all() { for f in $files; do ffprobe -loglevel quiet -show_format -show_streams -print_format json "$f"; done; }

# Warm the caches once.
"$cli" probe $files >/dev/null
probe_all >/dev/null
cli_ns=$(time_runs "$cli" probe $files)
ffprobe_ns=$(time_runs probe_all)
# One playlist alone: the start of the command line and of its reader count in full.
one="$fixtures/hls/playlist.m3u8"
cli_one_ns=$(time_runs "$cli" probe "$one")
ffprobe_one_ns=$(time_runs ffprobe -loglevel quiet -show_format -show_streams -print_format json "$one")
echo "files: $(echo $files | wc -w), runs: $runs"
echo "tessaly-cli probe: $((cli_ns / 1000)) us per run"
echo "bare ffprobe:      $((ffprobe_ns / 1000)) us per run"
awk -v a="$cli_ns" -v b="$ffprobe_ns" 'BEGIN { printf "ratio: %.3f (target 0.9)\n", a / b }'
echo "one playlist: tessaly-cli probe $((cli_one_ns / 1000)) us, bare ffprobe $((ffprobe_one_ns / 1000)) us"
awk -v a="$cli_one_ns" -v b="$ffprobe_one_ns" 'BEGIN { printf "ratio: %.3f (target 0.9)\n", a / b }'
