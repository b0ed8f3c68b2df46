#!/usr/bin/env bash
# Idle CPU share and peak memory of the window with the background music
# playing, next to DOSBox idle at its own prompt, both under the same Xvfb
# in the same run.
#   bench/idle_window.sh [SECONDS] [BUILD]
# Needs: Xvfb, and dosbox for the comparison (apt-get install dosbox).
set -euo pipefail
secs=${1:-30}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
quib="$here/$build/quib"
[ -x "$quib" ] || { echo "build first: $quib is missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT

display=":$((200 + $$ % 50))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY="$display" SDL_AUDIODRIVER=dummy

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# share PID: CPU share over $secs seconds after a settling time
share() {
  local pid=$1 t0 t1
  sleep 3
  t0=$(ticks "$pid")
  sleep "$secs"
  t1=$(ticks "$pid")
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$secs" 'BEGIN { printf "%.2f", 100 * (b - a) / (hz * s) }'
}
peak_kib() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }

# The front end on its main screen, music playing, nobody touching it.
"$quib" --scale 1 --drive-c "$tmp/C" X >"$tmp/quib.log" 2>&1 &
qpid=$!
quib_share=$(share $qpid) || { cat "$tmp/quib.log"; exit 1; }
kill -0 $qpid 2>/dev/null || { echo "the front end did not keep running:" >&2; cat "$tmp/quib.log" >&2; exit 1; }
quib_peak=$(peak_kib $qpid)
kill $qpid; wait $qpid 2>/dev/null || true

if command -v dosbox >/dev/null; then
  mkdir -p "$tmp/home"
  HOME="$tmp/home" dosbox -noconsole >/dev/null 2>&1 &
  dpid=$!
  dosbox_share=$(share $dpid)
  dosbox_peak=$(peak_kib $dpid)
  kill $dpid; wait $dpid 2>/dev/null || true
else
  dosbox_share="" dosbox_peak=""
fi

printf '%-34s %8s %8s\n' "idle ${secs}s in the window" "quib" "dosbox"
printf '%-34s %7s%% %7s%%\n' "CPU share" "$quib_share" "${dosbox_share:--}"
printf '%-34s %5s KiB %5s KiB\n' "peak memory (VmHWM)" "$quib_peak" "${dosbox_peak:--}"
if [ -n "$dosbox_share" ]; then
  awk -v a="$quib_peak" -v b="$dosbox_peak" 'BEGIN { printf "ratio quib/dosbox peak memory: %.3f\n", a / b }'
  awk -v a="$quib_share" -v b="$dosbox_share" 'BEGIN { printf "ratio quib/dosbox CPU share: %.3f (goal <= 0.5)\n", (b > 0 ? a / b : 0) }'
fi
