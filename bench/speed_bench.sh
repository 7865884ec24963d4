#!/bin/sh
# What the engine adds to the time of the encoder alone. Prints, side by side
# and as medians of RUNS alternated runs (whole-process wall time):
#  1. tessaly-cli convert (default preset, a stream copy, run by the built-in
#     copy) against ffmpeg -c copy on a 60-second 720p playlist (target 0.9)
#     and a 10-minute 1080p playlist (target 1.0);
#  2. tessaly-cli convert --no-copy --format AF_mp3 against the same ffmpeg
#     command, as --dry-run prints it, on the 10-minute playlist (target 1.03);
#  3. one tessaly-cli convert --jobs auto of 10 short playlists (stream copies,
#     side by side, one per core) against 10 ffmpeg -c copy runs one after the
#     other (target 0.6);
#  4. tessaly-cli merge of 1 GiB of fMP4 fragments, joined by appending their
#     bytes, against cat (target 1.05);
#  5. tessaly-cli merge of 10 000 small MPEG-TS segments of one stream into one .ts
#     against cat of the same bytes (target 1.2): no argument grows with the
#     segment count;
#  6. the same 1 GiB merge over an existing output of the same size, less the
#     merge into a fresh name: what replacing an output costs (target 50 ms);
#  7. one tessaly-cli convert --jobs auto --format AF_m4a of 10 short audio-only
#     AAC playlists (stream copies into M4A) against 10 ffmpeg -c copy runs one
#     after the other (target 0.5).
# The playlists are generated once into MEDIA_DIR (default BUILD_DIR/bench-media)
# and kept for later runs; the 10-minute one takes a few minutes to make.
# CASES picks rows by name (t60 t600 mp3 batch seg10k merge m4a; all by default),
# and only their media are made: CASES=m4a bench/speed_bench.sh runs row 7 alone.
# Usage: [CASES="NAME..."] bench/speed_bench.sh [BUILD_DIR] [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
cli="$build/src/tessaly-cli"
[ -x "$cli" ] || { echo "build tessaly-cli first ($cli)" >&2; exit 2; }
media=${MEDIA_DIR:-$build/bench-media}
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
# The command line must not read or change the user's settings.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
cases=" ${CASES:-t60 t600 mp3 batch seg10k merge m4a} "
want() { case $cases in *" $1 "*) return 0 ;; esac; return 1; }

# --- media, made once -----------------------------------------------------
# make_playlist FOLDER SIZE SECONDS VIDEO_BITRATE
make_playlist() {
  [ -f "$1/playlist.m3u8" ] && return 0
  echo "making $1 ($2, $3 s)..." >&2
  mkdir -p "$1.part"
  ff -f lavfi -i "testsrc2=size=$2:rate=25:duration=$3" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$3" \
    -c:v libx264 -preset ultrafast -b:v "$4" -maxrate "$4" -bufsize "$4" -g 50 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -f hls -hls_time 6 -hls_list_size 0 -hls_playlist_type vod \
    -hls_segment_filename "$1.part/seg%04d.ts" "$1.part/playlist.m3u8"
  rm -rf "$1"
  mv "$1.part" "$1"
}
# make_audio_playlist FOLDER SECONDS: AAC alone, as a radio stream has it.
make_audio_playlist() {
  [ -f "$1/playlist.m3u8" ] && return 0
  echo "making $1 (audio, $2 s)..." >&2
  mkdir -p "$1.part"
  ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" -c:a aac -b:a 128k -f hls -hls_time 6 \
    -hls_list_size 0 -hls_playlist_type vod -hls_segment_filename "$1.part/seg%04d.ts" "$1.part/playlist.m3u8"
  rm -rf "$1"
  mv "$1.part" "$1"
}
mkdir -p "$media"
if want t60; then make_playlist "$media/p60" 1280x720 60 3M; fi
if want t600 || want mp3 || want merge; then make_playlist "$media/p600" 1920x1080 600 14M; fi
if want batch; then make_playlist "$media/p10" 1280x720 10 3M; fi
if want m4a; then make_audio_playlist "$media/a30" 30; fi
# The same 10 minutes as fMP4 fragments; repeated until they pass 1 GiB.
if want merge && [ ! -f "$media/fmp4/init.mp4" ]; then
  echo "making $media/fmp4..." >&2
  mkdir -p "$media/fmp4.part"
  ff -i "$media/p600/playlist.m3u8" -c copy -bsf:a aac_adtstoasc -f hls -hls_time 6 -hls_list_size 0 -hls_playlist_type vod \
    -hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 -hls_segment_filename "$media/fmp4.part/f%04d.m4s" \
    "$media/fmp4.part/list.m3u8"
  rm -rf "$media/fmp4"
  mv "$media/fmp4.part" "$media/fmp4"
fi
fragments="$work/fragments"
mkdir -p "$fragments"
if want merge; then ln "$media/fmp4/init.mp4" "$fragments/init.mp4"; fi
total=0
n=0
want merge || total=1073741824
while [ "$total" -lt 1073741824 ]; do
  for f in "$media/fmp4"/f*.m4s; do
    ln "$f" "$fragments/$(printf 'g%06d.m4s' $n)"
    total=$((total + $(stat -c %s "$f")))
    n=$((n + 1))
    [ "$total" -ge 1073741824 ] && break
  done
done
# 10 000 one-frame MPEG-TS segments under the long names a recorder gives.
if want seg10k && [ ! -d "$media/seg10k" ]; then
  echo "making $media/seg10k..." >&2
  mkdir -p "$media/seg10k.part"
  ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 10000 -c:v libx264 -preset ultrafast -g 1 -pix_fmt yuv420p \
    -f segment -segment_time 0.01 -segment_format mpegts \
    "$media/seg10k.part/recording_of_the_evening_broadcast_on_channel_four_part_%05d.ts"
  mv "$media/seg10k.part" "$media/seg10k"
fi
# Ten short playlists of their own names: BATCH_DIR of copies of MEDIA_FOLDER.
# make_batch BATCH_DIR MEDIA_FOLDER NAME
make_batch() {
  i=0
  while [ $i -lt 10 ]; do
    mkdir -p "$1/$i"
    for f in "$2"/*.ts; do ln "$f" "$1/$i/"; done
    cp "$2/playlist.m3u8" "$1/$i/$3$i.m3u8"
    i=$((i + 1))
  done
}
batch="$work/batch"
abatch="$work/abatch"
if want batch; then make_batch "$batch" "$media/p10" show; fi
if want m4a; then make_batch "$abatch" "$media/a30" radio; fi

# --- timing -----------------------------------------------------------------
now() { date +%s%N; }
# Median of the numbers in a file, in milliseconds.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.0f", m / 1e6 }'; }
# time_into FILE COMMAND...: appends the wall time of one run in nanoseconds.
time_into() {
  file=$1
  shift
  # What earlier runs wrote goes to disk first, so that no run pays for another's.
  sync
  a=$(now)
  "$@" >/dev/null
  b=$(now)
  echo $((b - a)) >>"$file"
}
out="$work/out"
mkdir -p "$out"
clean() { rm -rf "$out" "$work/direct"* "$work/cat.mp4" "$work/cat.ts"; mkdir -p "$out"; }

# The encoder command of a dry run, for eval: the program is ffmpeg, the
# output goes to $work/direct.EXT.
direct_command() {
  line=$("$cli" convert --dry-run "$@" | head -n 1)
  printf '%s' "${line#\"*\" }" | sed "s|\"[^\"]*\\[converting\\][^\"]*\\(\\.[a-z0-9]*\\)\"|\"$work/direct\\1\"|"
}
if want mp3; then mp3_args=$(direct_command --no-copy --format AF_mp3 --output "$out" "$media/p600/playlist.m3u8"); fi
# The copy rows measure the built-in copy: a build without its helper would measure ffmpeg.
for p in p60 p600; do
  want "t${p#p}" || continue
  "$cli" convert --dry-run --output "$out" "$media/$p/playlist.m3u8" | grep -q '# runs built in$' ||
    { echo "the $p copy would not run built in (is $build/src/tessaly-remux built?)" >&2; exit 2; }
done
if want m4a; then
  "$cli" convert --dry-run --format AF_m4a --output "$out" "$media/a30/playlist.m3u8" | grep -q '# runs built in$' ||
    { echo "the M4A copy would not run built in" >&2; exit 2; }
fi

copy_batch() {
  for p in "$batch"/*/show*.m3u8; do ff -i "$p" -c copy "$work/direct-$(basename "$p" .m3u8).mp4"; done
}
copy_abatch() {
  for p in "$abatch"/*/radio*.m3u8; do ff -i "$p" -c copy "$work/direct-$(basename "$p" .m3u8).m4a"; done
}

run_cli() {
  clean
  if want t60; then time_into "$work/t60.cli" "$cli" convert --output "$out" "$media/p60/playlist.m3u8"; fi
  if want t600; then time_into "$work/t600.cli" "$cli" convert --output "$out" "$media/p600/playlist.m3u8"; fi
  if want mp3; then
    time_into "$work/mp3.cli" "$cli" convert --no-copy --format AF_mp3 --output "$out" "$media/p600/playlist.m3u8"
  fi
  if want batch; then time_into "$work/batch.cli" "$cli" convert --jobs auto --output "$out" "$batch"/*/show*.m3u8; fi
  if want m4a; then
    time_into "$work/m4a.cli" "$cli" convert --jobs auto --format AF_m4a --output "$out" "$abatch"/*/radio*.m3u8
  fi
  if want seg10k; then
    time_into "$work/seg10k.cli" "$cli" merge --keep-order --output "$out" --name many.ts "$media/seg10k"/*.ts
  fi
}
run_direct() {
  clean
  if want t60; then time_into "$work/t60.ff" ff -i "$media/p60/playlist.m3u8" -c copy "$work/direct60.mp4"; fi
  if want t600; then time_into "$work/t600.ff" ff -i "$media/p600/playlist.m3u8" -c copy "$work/direct600.mp4"; fi
  if want mp3; then time_into "$work/mp3.ff" eval "ffmpeg -hide_banner -loglevel error -nostdin $mp3_args"; fi
  if want batch; then time_into "$work/batch.ff" copy_batch; fi
  if want m4a; then time_into "$work/m4a.ff" copy_abatch; fi
  if want seg10k; then time_into "$work/seg10k.ff" sh -c "cat '$media/seg10k'/*.ts >'$work/cat.ts'"; fi
}
r=0
while [ $r -lt "$runs" ]; do
  echo "run $((r + 1)) of $runs..." >&2
  # Alternated: which side goes first changes every run.
  if [ $((r % 2)) -eq 0 ]; then
    run_cli
    run_direct
  else
    run_direct
    run_cli
  fi
  r=$((r + 1))
done

# The 1 GiB appends go in pairs of their own, each side right after the same
# clean-up. Timed among the other rows, each side came after different work
# (the other side's outputs deleted, 1 GiB written and synced or not), and at
# this size the state of the page cache moved a side by up to a second.
merge_cli() {
  time_into "$work/merge.cli" "$cli" merge --keep-order --output "$out" --name merged.mp4 \
    "$fragments/init.mp4" "$fragments"/g*.m4s
}
merge_cat() {
  time_into "$work/merge.ff" sh -c "cat '$fragments/init.mp4' '$fragments'/g*.m4s >'$work/cat.mp4'"
}
r=0
want merge || r=$runs
while [ $r -lt "$runs" ]; do
  clean
  if [ $((r % 2)) -eq 0 ]; then
    merge_cli
    rm -f "$work/cat.mp4"
    merge_cat
  else
    merge_cat
    rm -f "$out/merged.mp4"
    merge_cli
  fi
  # Over the output just made: what replacing an existing output adds.
  time_into "$work/replace.cli" "$cli" merge --keep-order --overwrite overwrite --output "$out" --name merged.mp4 \
    "$fragments/init.mp4" "$fragments"/g*.m4s
  r=$((r + 1))
done
# The merge must be the bytes cat writes.
if want merge; then
  "$cli" merge --keep-order --output "$out" --name check.mp4 "$fragments/init.mp4" "$fragments"/g*.m4s >/dev/null
cat "$fragments/init.mp4" "$fragments"/g*.m4s >"$work/cat.mp4"
  cmp -s "$out/check.mp4" "$work/cat.mp4" || echo "warning: the merged file differs from cat's" >&2
fi
if want seg10k; then
  "$cli" merge --keep-order --output "$out" --name check.ts "$media/seg10k"/*.ts >/dev/null
cat "$media/seg10k"/*.ts >"$work/cat.ts"
  cmp -s "$out/check.ts" "$work/cat.ts" || echo "warning: the merged segments differ from cat's" >&2
fi

row() {
  want "$1" || return 0
  c=$(median "$work/$1.cli")
  f=$(median "$work/$1.ff")
  awk -v n="$2" -v c="$c" -v f="$f" -v t="$3" 'BEGIN { printf "%-46s %8d ms %8d ms %7.3f %7s\n", n, c, f, c / f, t }'
}
echo
echo "medians of $runs alternated runs on $(nproc) cores"
printf '%-46s %11s %11s %7s %7s\n' "" "tessaly" "direct" "ratio" "target"
row t60 "60 s 720p playlist, built-in copy / -c copy" 0.9
row t600 "10 min 1080p playlist, built-in copy / -c copy" 1.0
row mp3 "10 min, --no-copy AF_mp3 / same command" 1.03
row batch "10 short playlists, --jobs auto / 10 -c copy" 0.6
row m4a "10 short AAC playlists to M4A / 10 -c copy" 0.5
if want merge; then row merge "1 GiB fMP4 byte append / cat ($(du -sh "$fragments" | cut -f1))" 1.05; fi
if want seg10k; then row seg10k "10 000 segments merged / cat ($(du -sh "$media/seg10k" | cut -f1))" 1.2; fi
want merge || exit 0
echo
awk -v r="$(median "$work/replace.cli")" -v m="$(median "$work/merge.cli")" \
  'BEGIN { printf "%-46s %8d ms %22s\n", "replacing a 1 GiB output (over a fresh name)", r - m, "" }'
# The step that puts the new file in place, timed by the system-call tracer:
# the old file is deleted after it, once it is out of the way.
if command -v strace >/dev/null; then
  strace -f -T -e trace=rename,renameat,renameat2 -o "$work/rename.trace" "$cli" merge --keep-order \
    --overwrite overwrite --output "$out" --name check.mp4 "$fragments/init.mp4" "$fragments"/g*.m4s >/dev/null
  grep -v ENOENT "$work/rename.trace" | grep -o '<[0-9.]*>$' | tr -d '<>' | sort -n | tail -n 1 |
    awk '{ printf "%-46s %8.2f ms %22s %7s\n", "  of which the rename step", $1 * 1000, "", "50 ms" }'
fi
