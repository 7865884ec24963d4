#!/bin/sh
# Builds the fuzz targets with clang and runs each on its own corpus.
# Usage: fuzz/run.sh [RUNS|SECONDSs] [TARGET...]   (default 1000000 inputs, every target;
#        "600s" runs each target for ten minutes instead)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
runs=${1:-1000000}
[ $# -gt 0 ] && shift
targets=${*:-"hls_playlist_fuzz media_formats_fuzz playlist_file_fuzz probe_report_fuzz segment_header_fuzz remux_copy_fuzz"}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTESSALY_FUZZ=ON -DTESSALY_SANITIZE=ON \
  -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

seed() {  # target: fills its corpus folder with starting inputs
  corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  case "$1" in
    hls_playlist_fuzz)
      for f in "$root"/build/fixtures/*/*.m3u8; do [ -f "$f" ] && cp "$f" "$corpus/"; done
      printf '#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-KEY:METHOD=AES-128,URI="k.key"\n#EXTINF:1.0,\na.ts\n#EXT-X-ENDLIST\n' \
        > "$corpus/seed.m3u8" ;;
    media_formats_fuzz)
      TESSALY_FUZZ_SEED="$corpus/seed.xml" "$build/fuzz/media_formats_fuzz" ;;
    playlist_file_fuzz)  # the first byte picks the reader: even .m3u, odd .pls
      printf '0#EXTM3U\n#EXTINF:10,Title\nclip.mp4\n../up/b.ts\n/abs/c.m3u8\n\n' > "$corpus/m3u"
      printf '1[playlist]\nNumberOfEntries=2\nFile1=a.mp4\nfile2=http://127.0.0.1/b.ts\nTitle1=A\n' > "$corpus/pls" ;;
    probe_report_fuzz)
      for f in "$root"/build/fixtures/*.mp4 "$root"/build/fixtures/*.mkv "$root"/build/fixtures/*.mp3 \
               "$root"/build/fixtures/hls/playlist.m3u8; do
        [ -f "$f" ] && ffprobe -v quiet -print_format json -show_format -show_streams "$f" \
          > "$corpus/$(basename "$f").json" || true
      done
      printf '{"format":{"duration":"1.0"},"streams":[{"codec_type":"video","width":2,"height":2}]}' \
        > "$corpus/tiny.json" ;;
    segment_header_fuzz)  # the first byte picks the extension: 0 .ts, 1 .m4s, 2 .mp4
      for f in "$root"/build/fixtures/hls/seg000.ts "$root"/build/fixtures/hls_codec/c2.ts; do
        [ -f "$f" ] && { printf '0'; head -c 8000 "$f"; } > "$corpus/$(basename "$f")"
      done
      for f in "$root"/build/fixtures/hls_fmp4/init.mp4 "$root"/build/fixtures/hls_fmp4/seg1.m4s; do
        [ -f "$f" ] && { printf '1'; head -c 8000 "$f"; } > "$corpus/$(basename "$f")"
      done ;;
    remux_copy_fuzz)  # the first byte picks the input's extension (.ts .mp4 .mkv) and the output (mp4, mpegts)
      for f in "$root"/build/fixtures/hls/seg000.ts "$root"/build/fixtures/hls_codec/c2.ts; do
        [ -f "$f" ] && { printf '\000'; head -c 8000 "$f"; } > "$corpus/$(basename "$f")"
      done
      [ -f "$root/build/fixtures/clip.mp4" ] && { printf '\004'; head -c 8000 "$root/build/fixtures/clip.mp4"; } \
        > "$corpus/clip.mp4"
      [ -f "$root/build/fixtures/subtitled.mkv" ] && { printf '\002'; head -c 8000 "$root/build/fixtures/subtitled.mkv"; } \
        > "$corpus/subtitled.mkv" ;;
  esac
}

for target in $targets; do
  seed "$target"
  case "$runs" in
    *s) limit="-runs=-1 -max_total_time=${runs%s}"; echo "== $target: ${runs%s} seconds" ;;
    *) limit="-runs=$runs"; echo "== $target: $runs inputs" ;;
  esac
  # shellcheck disable=SC2086
  "$build/fuzz/$target" $limit -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/" \
    "$build/corpus/$target" 2>&1 |
    grep -E "INITED|DONE|^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY|crash-" || true
done
