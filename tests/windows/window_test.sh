#!/bin/sh
# window_test.sh NATIVE_BUILD WINDOWS_BUILD WINE...: quib.exe opens its window
# under Wine on an X server of its own (Xvfb) with no driver asked for, the
# way a user starts it: the window presents pictures, and the main screen it
# shows is the native build's headless one, byte for byte.
set -eu
native=$1 windows=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/quibwinwindow.XXXXXX")
fail=0
say() {
  echo "window_test: $*" >&2
  fail=1
}
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
[ -s "$work/display" ] || { echo "window_test: Xvfb did not start" >&2; exit 1; }
display=:$(cat "$work/display")
printf 'wait 6\nshot main.png\nquit\n' >"$work/script.txt"
for run in native window; do mkdir -p "$work/$run/C" "$work/$run/H" "$work/$run/frames"; done
(cd "$work/native" && HOME="$work/native/H" "$native/quib" --headless --drive-c C --mount "H=$work/native/H,ro" \
  --script "$work/script.txt" >stdout.txt 2>stderr.txt) || say "the native headless session failed"
(cd "$work/window" && env -u SDL_VIDEODRIVER DISPLAY="$display" HOME="$work/window/H" "$@" "$windows/quib.exe" \
  --drive-c C --mount "H=$work/window/H,ro" --script "$work/script.txt" --dump-frames frames \
  --report-first-frame >stdout.txt 2>stderr.txt) || { say "quib.exe in the window failed:"; cat "$work/window/stderr.txt" >&2; }
grep -q "first frame at" "$work/window/stderr.txt" "$work/window/stdout.txt" || say "the window never showed a picture"
[ -n "$(ls "$work/window/frames")" ] || say "the window presented no frame"
cmp "$work/native/main.png" "$work/window/main.png" || say "the window's main screen is not the native headless one"
if [ "$fail" = 0 ]; then
  echo "window_test: the window presented $(ls "$work/window/frames" | wc -l) frames; its main screen is the native one"
  rm -rf "$work"
else
  echo "window_test: kept in $work" >&2
fi
exit "$fail"
