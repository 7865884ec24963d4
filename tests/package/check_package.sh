#!/bin/sh
# Builds the Debian package from the build tree and checks it without
# installing it: its contents and control fields, the extracted programs
# (help, version, one conversion), the desktop and AppStream files, the
# manual pages and the bash completion.
#   check_package.sh BUILD_DIR VERSION FIXTURE_DIR
set -eu

build=$1
version=$2
fixtures=$3
cpack=${CPACK:-cpack}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The package, made in a folder of its own so that the build folder's is left alone.
(cd "$build" && "$cpack" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack failed"
}
arch=$(dpkg --print-architecture)
deb="$work/out/tessaly_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work/out")"

# Contents: everything under /usr, and every piece a desktop install needs.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | grep -v '^/$' >"$work/contents"
if grep -v '^/usr' "$work/contents"; then
  fail "files outside /usr"
fi
for file in \
  /usr/bin/tessaly \
  /usr/bin/tessaly-cli \
  /usr/bin/tessaly-remux \
  /usr/share/applications/com.brindlow.Tessaly.desktop \
  /usr/share/metainfo/com.brindlow.Tessaly.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/com.brindlow.Tessaly.svg \
  /usr/share/icons/hicolor/16x16/apps/com.brindlow.Tessaly.png \
  /usr/share/icons/hicolor/48x48/apps/com.brindlow.Tessaly.png \
  /usr/share/icons/hicolor/256x256/apps/com.brindlow.Tessaly.png \
  /usr/share/man/man1/tessaly.1.gz \
  /usr/share/man/man1/tessaly-cli.1.gz \
  /usr/share/bash-completion/completions/tessaly-cli; do
  grep -qx "$file" "$work/contents" || fail "the package lacks $file"
done
grep -q '^/usr/lib/.*tessaly/libtessaly-net\.so$' "$work/contents" || fail "the package lacks the network module"

# Control fields: the libraries found from the binaries, plus ffmpeg.
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
for dependency in ffmpeg libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libssl3 libc6; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$dependency\b" || fail "Depends lacks $dependency: $depends"
done
# The stream copy's media libraries, whatever their soname.
for library in libavformat libavcodec libavutil; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$library[0-9]" || fail "Depends lacks $library: $depends"
done
[ "$(field Package)" = tessaly ] || fail "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
case $(field Homepage) in https://* | http://*) ;; *) fail "Homepage: $(field Homepage)" ;; esac
[ "$(field Description | wc -l)" -gt 1 ] || fail "Description has no long text"

root="$work/root"
dpkg-deb -x "$deb" "$root"
cli="$root/usr/bin/tessaly-cli"
gui="$root/usr/bin/tessaly"

# A user's folders of the test's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_CACHE_HOME="$work/home/cache"
mkdir -p "$HOME"

"$cli" --help >"$work/help" || fail "tessaly-cli --help"
for command in convert formats merge probe; do
  grep -q "^  $command" "$work/help" || fail "tessaly-cli --help lacks $command"
done
[ "$("$cli" --version)" = "tessaly-cli $version" ] || fail "tessaly-cli --version: $("$cli" --version)"
# The desktop program answers these without a display.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$gui" --version)" = "tessaly $version" ] || fail "tessaly --version"
env -u DISPLAY -u WAYLAND_DISPLAY "$gui" --help | grep -q -- "--new-window" || fail "tessaly --help"

# One conversion by the extracted program.
"$cli" convert --output "$work/converted" --overwrite overwrite "$fixtures/hls/playlist.m3u8" >"$work/convert.log" 2>&1 || {
  cat "$work/convert.log" >&2
  fail "the conversion failed"
}
[ -s "$work/converted/playlist.mp4" ] || fail "no output"
# A web address is read through the network module the program finds where it was installed.
"$cli" convert --dry-run --output "$work/web" http://127.0.0.1:9/a.m3u8 >/dev/null 2>"$work/web.err" || true
if grep -q "network module" "$work/web.err"; then
  fail "$(cat "$work/web.err")"
fi
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/converted/playlist.mp4")
awk -v d="$duration" 'BEGIN { exit !(d > 1) }' || fail "the output lasts $duration s"

# Desktop data as the freedesktop and AppStream tools judge it.
desktop-file-validate "$root/usr/share/applications/com.brindlow.Tessaly.desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=application/vnd.apple.mpegurl;application/x-mpegurl;audio/mpegurl;audio/x-mpegurl;' \
  "$root/usr/share/applications/com.brindlow.Tessaly.desktop" || fail "the desktop file's MimeType"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.brindlow.Tessaly.metainfo.xml" ||
  fail "appstreamcli validate"
# The PNG icons hold the size their folder names (the width in the IHDR chunk).
for size in 16 48 256; do
  width=$(od -An -tu1 -j16 -N4 "$root/usr/share/icons/hicolor/${size}x${size}/apps/com.brindlow.Tessaly.png" |
    awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  [ "$width" = "$size" ] || fail "the ${size}x${size} icon is $width wide"
done

# Manual pages: rendered without a warning, and naming every option the help names.
for page in tessaly tessaly-cli; do
  file="$root/usr/share/man/man1/$page.1.gz"
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" >/dev/null 2>"$work/man.err"
  [ ! -s "$work/man.err" ] || {
    cat "$work/man.err" >&2
    fail "$page(1) renders with warnings"
  }
  LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l "$file" >"$work/$page.txt" 2>/dev/null
  grep -q "EXIT STATUS" "$work/$page.txt" || fail "$page(1) has no EXIT STATUS"
  grep -q "FILES" "$work/$page.txt" || fail "$page(1) has no FILES"
done
{
  "$cli" convert --help
  "$cli" merge --help
  "$cli" formats --bogus 2>&1 | grep "^Usage" || true
} | grep -o -- '--[a-z][a-z-]*' | sort -u | while read -r option; do
  grep -q -- "$option" "$work/tessaly-cli.txt" || fail "tessaly-cli(1) lacks $option"
done
for command in convert formats merge probe; do
  grep -q "^ *$command" "$work/tessaly-cli.txt" || fail "tessaly-cli(1) lacks the command $command"
done
env -u DISPLAY -u WAYLAND_DISPLAY "$gui" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | while read -r option; do
  grep -q -- "$option" "$work/tessaly.txt" || fail "tessaly(1) lacks $option"
done

# Bash completion, loaded as bash-completion loads it, completing a few lines.
complete_line() {
  # complete_line WORD... : the candidates for the last word, one a line.
  bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessaly_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    complete "$root/usr/share/bash-completion/completions/tessaly-cli" "$cli" "$@"
}
[ "$(complete_line "" | sort | tr '\n' ' ')" = "--help --version convert formats merge probe " ] ||
  fail "completing a command: $(complete_line "")"
complete_line convert --fo | grep -qx -- "--format" || fail "completing --format"
complete_line convert --format VF_m | grep -qx "VF_mp4" || fail "completing a format key"
complete_line convert --format = AF_m | grep -qx "AF_mp3" || fail "completing --format=KEY"
complete_line convert --format VF_mp4 --preset "h.264 - HD 7" | grep -qx 'H.264\\ -\\ HD\\ 720p' ||
  fail "completing a preset name: $(complete_line convert --format VF_mp4 --preset "h.264 - HD 7")"
complete_line merge --overwrite r | grep -qx "rename" || fail "completing --overwrite"

echo "package checked: $(basename "$deb"), $(wc -l <"$work/contents") entries"
