#!/bin/sh
# Takes pictures of the desktop program under a virtual display: the main
# window (both pages: the convert page empty, with its format list open,
# converting and with a failed row, rows read from web addresses reading,
# recording and failed, a row from a long address with its time left at 960
# and 800 pixels; the merge page filled and merging), the main menu, the Settings and
# About dialogs, a row's Conversion and Media Info dialogs, the format
# dialogs and the update windows; then the window as "Open With" leaves it,
# started with two playlists on its command line. The tour is taken three
# times: at scale 1, at scale 2 on a 1600 x 1000 screen (FOLDER/scale-2) and
# with every window at its minimum size (FOLDER/minimum).
#   scripts/screenshots.sh [FOLDER]      default: build/screenshots
# Builds the tour program (tools/screenshot_tour) when needed. It runs on
# private settings, data and Videos folders, so the pictures show a first start
# and the user's own settings and files stay untouched.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSALY_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target screenshot_tour

mkdir -p "$out"
out=$(cd "$out" && pwd)
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT INT TERM

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# Media for the pages, made with ffmpeg: a two-minute playlist that takes a
# few seconds to convert, a short one with a long name, and a clip.
pages="$private/media"
mkdir -p "$pages/long" "$pages/short"
ff -f lavfi -i "testsrc2=size=640x360:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f hls -hls_time 4 -hls_list_size 0 \
  -hls_playlist_type vod -hls_segment_filename "$pages/long/s%03d.ts" "$pages/long/long_stream.m3u8"
ff -f lavfi -i "mandelbrot=size=640x360:rate=25" -f lavfi -i "sine=frequency=660:duration=8" -t 8 \
  -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -f hls -hls_time 2 -hls_list_size 0 \
  -hls_playlist_type vod -hls_segment_filename "$pages/short/h%03d.ts" "$pages/short/holiday_2024_evening.m3u8"
ff -f lavfi -i "smptebars=size=640x360:rate=25:duration=5" -f lavfi -i "sine=duration=5" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$pages/short/clip.mp4"

# Addresses for the rows read from the web, served on 127.0.0.1 only: a live
# stream (a playlist without its end that gains a segment every 2 s, in a
# sliding window of six) and a playlist with a segment the server does not have.
site=""
if command -v python3 >/dev/null 2>&1; then
  mkdir -p "$private/web"
  cp "$pages/short/"h*.ts "$private/web/"
  ff -f lavfi -i "testsrc2=size=640x360:rate=25" -f lavfi -i "sine=frequency=550" -t 90 \
    -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -f hls -hls_time 2 -hls_list_size 0 \
    -hls_segment_filename "$private/web/live%03d.ts" "$private/live_all.m3u8"
  live_playlist() {
    printf '#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:%d\n' "$1"
    i=$1
    while [ "$i" -lt "$2" ]; do
      # The 45 segments made come round again, after a discontinuity.
      [ "$i" -gt 0 ] && [ $((i % 45)) -eq 0 ] && printf '#EXT-X-DISCONTINUITY\n'
      printf '#EXTINF:2.000000,\nlive%03d.ts\n' $((i % 45))
      i=$((i + 1))
    done
  }
  grow_live() {
    n=3
    while :; do
      first=$((n > 6 ? n - 6 : 0))
      live_playlist "$first" "$n" >"$private/web/.studio_live.m3u8" && mv "$private/web/.studio_live.m3u8" "$private/web/studio_live.m3u8"
      n=$((n + 1))
      sleep 2
    done
  }
  live_playlist 0 3 >"$private/web/studio_live.m3u8"
  sed 's/h002\.ts/h002-gone.ts/' "$pages/short/holiday_2024_evening.m3u8" >"$private/web/concert.m3u8"
  python3 -u -m http.server --bind 127.0.0.1 --directory "$private/web" 0 >"$private/site.log" 2>&1 &
  site_pid=$!
  trap 'kill $site_pid 2>/dev/null; rm -rf "$private"' EXIT INT TERM
  for _ in $(seq 50); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$private/site.log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] && site="http://127.0.0.1:$port"
  grow_live &
  grow_pid=$!
  trap 'kill $site_pid $grow_pid 2>/dev/null; rm -rf "$private"' EXIT INT TERM
fi

# A sample row for the row's dialogs: a playlist and its converted file.
input= output=
if command -v ffmpeg >/dev/null 2>&1; then
  media="$private/Videos/Harbour walk"
  mkdir -p "$media/converted"
  if ff -f lavfi -i "testsrc2=size=640x360:rate=25:duration=8" -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=8" \
        -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 96k -f hls -hls_time 2 -hls_list_size 0 \
        -hls_playlist_type vod -hls_segment_filename "$media/part%02d.ts" "$media/harbour-walk.m3u8" &&
     ff -ss 1 -t 2 -i "$media/harbour-walk.m3u8" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac \
        -af volume=1.5 "$media/converted/harbour-walk.mp4"; then
    input="$media/harbour-walk.m3u8"
    output="$media/converted/harbour-walk.mp4"
  fi
fi

# A stream cut in segments for the merge page's pictures.
mkdir -p "$private/segments"
if command -v ffmpeg >/dev/null 2>&1; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=90" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=90" -c:v libx264 -preset ultrafast -g 25 \
    -pix_fmt yuv420p -c:a aac -b:a 64k -f hls -hls_time 1 -hls_list_size 0 \
    -hls_segment_filename "$private/segments/stream-%03d.ts" "$private/segments/stream.m3u8"
  rm -f "$private/segments/stream.m3u8"
fi

# One tour: a screen size, a folder for its pictures, a scale factor ("" for
# none), then options of the tour program. The tour program keeps its
# settings, data and Videos folders private and fresh for each run.
tour() {
  screen=$1 pictures=$2 scale=$3
  shift 3
  # A tour deletes an input and trashes segments: each starts from the made media.
  [ -d "$pages.made" ] || cp -a "$pages" "$pages.made"
  [ -d "$private/segments.made" ] || cp -a "$private/segments" "$private/segments.made"
  rm -rf "$pages" "$private/segments"
  cp -a "$pages.made" "$pages"
  cp -a "$private/segments.made" "$private/segments"
  # The tour program is not beside the network module, as the programs are.
  env ${scale:+QT_SCALE_FACTOR=$scale} TESSALY_SCREENSHOT_SITE="$site" \
    TESSALY_NETWORK_MODULE="$build/src/libtessaly-net.so" xvfb-run -a -s "-screen 0 ${screen}x24" "$build/tools/screenshot_tour" \
    --media "$pages" --segments "$private/segments" --input "$input" --output "$output" "$@" "$pictures"
}

tour 1280x800 "$out" ""
# A large scale on a small screen, with a placement stored at scale 1 on a
# larger one: every window must come back on the screen and fit it.
tour 1600x1000 "$out/scale-2" 2 --placement 200,120,1920,1080
# Every window at the smallest size it allows.
tour 1280x800 "$out/minimum" "" --minimum

# A new start with files, as a file manager's "Open With" makes it, on fresh
# settings as on a first start.
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tools/screenshot_tour" \
  "$out" "$pages/long/long_stream.m3u8" "$pages/short/holiday_2024_evening.m3u8"

ls -1 "$out"/*.png "$out"/scale-2/*.png "$out"/minimum/*.png
