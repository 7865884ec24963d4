#!/bin/sh
# The longest event-loop stall of both page benchmarks with a screen reader's
# bus on and off: the median of several runs each, the runs interleaved.
#   bench/a11y_bench.sh [BUILD_DIR] [RUNS] [PAGES]   default build, 5 runs, "convert merge"
# Everything runs on a private X server (Xvfb: the offscreen platform has no
# accessibility bridge) and a private session bus with its own AT-SPI bus;
# the user's session, display and settings are never touched.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
pages=${3:-convert merge}
convert="$build/bench/convert_page_bench"
merge="$build/bench/merge_page_bench"
launcher=/usr/libexec/at-spi-bus-launcher
for tool in "$convert" "$merge"; do
  [ -x "$tool" ] || { echo "build first: $tool not found" >&2; exit 1; }
done
for tool in Xvfb dbus-run-session "$launcher"; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

if [ -z "${A11Y_BENCH_INNER:-}" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -m 700 "$tmp/run"
  for d in config data cache state; do mkdir "$tmp/$d"; done
  # Nothing of the caller's session leaks in: a fresh environment, then a
  # private session bus around the inner part of this script.
  env -i PATH="$PATH" HOME="$tmp" LANG=C.UTF-8 XDG_RUNTIME_DIR="$tmp/run" \
    XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
    XDG_STATE_HOME="$tmp/state" A11Y_BENCH_INNER="$tmp" \
    dbus-run-session -- "$0" "$build" "$runs" "$pages"
  exit $?
fi

tmp=$A11Y_BENCH_INNER
cleanup() {
  [ -n "${spi:-}" ] && kill "$spi" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# A display of its own; Xvfb names the free number it took.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
while [ ! -s "$tmp/display" ]; do
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb

"$launcher" --launch-immediately >"$tmp/spi.log" 2>&1 &
spi=$!
# The launcher is ready when it owns its name on the private session bus.
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
  string:org.a11y.Bus 2>/dev/null | grep -q true; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "the AT-SPI bus did not start" >&2; cat "$tmp/spi.log" >&2; exit 1; }
  sleep 0.1
done

# One run: prints "STALL_MS A11Y" of the benchmark.
run_one() {
  out=$("$@" 2>/dev/null)
  stall=$(echo "$out" | sed -n 's/^longest event-loop stall: *\([0-9]*\) ms.*/\1/p')
  a11y=$(echo "$out" | sed -n 's/^accessibility: *\([a-z]*\).*/\1/p')
  echo "${stall:-?} ${a11y:-?}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "?"; else print v[int((NR + 1) / 2)] }'; }

for name in $pages; do
  : >"$tmp/$name.off"
  : >"$tmp/$name.on"
done
i=0
while [ $i -lt "$runs" ]; do
  i=$((i + 1))
  for name in $pages; do
    if [ "$name" = convert ]; then cmd="$convert 1000 --no-ffprobe"; else cmd="$merge 5000"; fi
    # shellcheck disable=SC2086 # the command's words are split on purpose
    off=$(run_one env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON $cmd)
    # shellcheck disable=SC2086
    on=$(run_one env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 $cmd)
    echo "run $i $name: bus off ${off% *} ms (accessibility ${off#* }), bus on ${on% *} ms (accessibility ${on#* })"
    echo "${off% *}" >>"$tmp/$name.off"
    echo "${on% *}" >>"$tmp/$name.on"
  done
done
echo "longest stall, median of $runs runs (target 50 ms):"
for name in $pages; do
  echo "  $name page: bus off $(median <"$tmp/$name.off") ms, bus on $(median <"$tmp/$name.on") ms"
done
