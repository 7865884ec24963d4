#!/bin/sh
# Prints two ratios, each over several runs:
#  1. tessaly-cli convert of an HLS playlist with the default preset, encoded
#     (--no-copy; bench/stream_copy_bench.sh measures copies), against
#     the same encoder command run directly (target: below 1.05);
#  2. tessaly-cli merge of 1 GiB of segments by byte append, against cat
#     (target: below 1.2), as the commands return and with both outputs
#     flushed to disk; and the fixed cost of the probe that picks the method.
# Usage: bench/engine_bench.sh [BUILD_DIR] [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
cli="$build/src/tessaly-cli"
[ -x "$cli" ] || { echo "build tessaly-cli first ($cli)" >&2; exit 2; }
ffmpeg=${FFMPEG:-ffmpeg}

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
# The command line must not read or change the user's settings.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# --- 1. convert --------------------------------------------------------------
src="$work/src"
mkdir -p "$src" "$work/out"
"$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=30" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" -c:v libx264 -preset ultrafast -g 50 \
  -pix_fmt yuv420p -c:a aac -b:a 128k -f hls -hls_time 4 -hls_list_size 0 -hls_playlist_type vod \
  -hls_segment_filename "$src/seg%03d.ts" "$src/playlist.m3u8"

# The encoder command the engine builds, as the dry run shows it: the quoted
# program, then the arguments in display form (paths in double quotes).
dry=$("$cli" convert --dry-run --no-copy --output "$work/out" "$src/playlist.m3u8" | grep -- ' -i ' | head -n 1)
dry=${dry#\"*\" }
direct_out="$work/direct.mp4"
direct_args=$(printf '%s' "$dry" | sed "s|\"[^\"]*\\[converting\\][^\"]*\"|\"$direct_out\"|")

t_cli=0
t_direct=0
i=0
while [ $i -lt "$runs" ]; do
  rm -f "$work/out/"* "$direct_out"
  a=$(now)
  "$cli" convert --no-copy --output "$work/out" --overwrite overwrite "$src/playlist.m3u8" >/dev/null
  b=$(now)
  eval "\"$ffmpeg\" -hide_banner -loglevel error -nostats $direct_args" </dev/null
  c=$(now)
  t_cli=$(calc "$t_cli + $b - $a")
  t_direct=$(calc "$t_direct + $c - $b")
  i=$((i + 1))
done
printf 'convert: tessaly-cli %.2f s, ffmpeg %.2f s over %d runs; ratio %.3f (target < 1.05)\n' \
  "$t_cli" "$t_direct" "$runs" "$(calc "$t_cli / $t_direct")"

# --- 2. byte-append merge ----------------------------------------------------
# 64 segments of 16 MiB of random bytes: the probe cannot read them, so the
# engine appends their bytes.
seg="$work/segments"
mkdir -p "$seg"
n=0
while [ $n -lt 64 ]; do
  head -c 16777216 /dev/urandom >"$seg/part$(printf %03d $n).ts"
  n=$((n + 1))
done
# Each run twice: as the commands return (the output may still sit in the page
# cache), and with both outputs flushed to disk before the clock stops.
t_merge=0
t_cat=0
t_merge_sync=0
t_cat_sync=0
i=0
while [ $i -lt "$runs" ]; do
  rm -f "$work/out/"* "$work/cat.ts"
  sync
  a=$(now)
  "$cli" merge --output "$work/out" --name merged.ts --overwrite overwrite "$seg"/part*.ts >/dev/null
  b=$(now)
  cat "$seg"/part*.ts >"$work/cat.ts"
  c=$(now)
  cmp -s "$work/out/merged.ts" "$work/cat.ts" || { echo "merge output differs from cat" >&2; exit 1; }
  t_merge=$(calc "$t_merge + $b - $a")
  t_cat=$(calc "$t_cat + $c - $b")
  rm -f "$work/out/"* "$work/cat.ts"
  sync
  a=$(now)
  "$cli" merge --output "$work/out" --name merged.ts --overwrite overwrite "$seg"/part*.ts >/dev/null
  sync
  b=$(now)
  cat "$seg"/part*.ts >"$work/cat.ts"
  sync
  c=$(now)
  t_merge_sync=$(calc "$t_merge_sync + $b - $a")
  t_cat_sync=$(calc "$t_cat_sync + $c - $b")
  i=$((i + 1))
done
printf 'merge (1 GiB, byte append): tessaly-cli %.2f s, cat %.2f s over %d runs; ratio %.3f (target < 1.2)\n' \
  "$t_merge" "$t_cat" "$runs" "$(calc "$t_merge / $t_cat")"
printf 'merge flushed to disk:      tessaly-cli %.2f s, cat %.2f s over %d runs; ratio %.3f\n' \
  "$t_merge_sync" "$t_cat_sync" "$runs" "$(calc "$t_merge_sync / $t_cat_sync")"
# The merge's fixed cost: starting, and probing the second segment to choose the method.
a=$(now)
"${FFPROBE:-ffprobe}" -v error -show_format -show_streams -of json "$seg/part001.ts" >/dev/null 2>&1 || true
b=$(now)
printf 'of which the method probe of one segment: %.2f s per run\n' "$(calc "$b - $a")"
