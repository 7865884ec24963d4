#!/bin/sh
# The command line links Qt Core and none of the desktop's libraries: no Qt
# Gui (nor the X11, EGL and font libraries it brings), no curl; and it loads
# Qt Network and libcrypto only when a run needs them, not at its start. Checked on the libraries the program names itself (readelf) and on
# everything the loader would bring in with them (ldd).
#   check_lean_cli.sh READELF PROGRAM
set -eu

readelf=$1
program=$2
banned='libQt6Gui|libQt6Widgets|libX11|libxcb|libEGL|libGL|libfontconfig|libfreetype|libcurl|libQt6Network|libcrypto'

needed=$("$readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
if [ -z "$needed" ]; then
  echo "FAIL: readelf lists no libraries for $program" >&2
  exit 1
fi
echo "$needed" | grep -q '^libQt6Core\.' || {
  echo "FAIL: $program does not link Qt Core; is this the command line?" >&2
  exit 1
}
status=0
if bad=$(echo "$needed" | grep -E "^($banned)[.-]"); then
  echo "FAIL: $program links $(echo $bad)" >&2
  status=1
fi
if loaded=$(ldd "$program" 2>/dev/null); then
  if bad=$(echo "$loaded" | awk '{print $1}' | grep -E "^($banned)[.-]"); then
    echo "FAIL: $program loads $(echo $bad)" >&2
    status=1
  fi
fi
[ $status -eq 0 ] && echo "$program links: $(echo $needed)"
exit $status
