#!/usr/bin/env bash
# Idle CPU share and peak memory of the window with the background music
# playing, next to DOSBox idle at its own prompt, both under the same Xvfb
# in the same run.
#   bench/idle_window.sh [SECONDS] [BUILD]
# Needs: Xvfb, and dosbox for the comparison (apt-get install xvfb dosbox).
set -euo pipefail
secs=${1:-30}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/lib.sh"
quib="$here/$build/quib"
[ -x "$quib" ] || { echo "build first: $quib is missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT
start_xvfb

# stop PID: end it; DOSBox with the dummy audio driver can hang in its
# SIGTERM handler, so it gets a SIGKILL after two seconds.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# The front end on its main screen, music playing, nobody touching it.
"${EMU[@]}" "$quib" --scale 1 --drive-c "$tmp/C" X >"$tmp/quib.log" 2>&1 &
qpid=$!
quib_share=$(cpu_share $qpid 3 "$secs") || { cat "$tmp/quib.log"; exit 1; }
kill -0 $qpid 2>/dev/null || { echo "the front end did not keep running:" >&2; cat "$tmp/quib.log" >&2; exit 1; }
quib_peak=$(peak_kib $qpid)
stop $qpid

if dosbox=$(peer_program dosbox); then
  mkdir -p "$tmp/home"
  HOME="$tmp/home" "${EMU[@]}" "$dosbox" -noconsole >/dev/null 2>&1 &
  dpid=$!
  dosbox_share=$(cpu_share $dpid 3 "$secs")
  dosbox_peak=$(peak_kib $dpid)
  stop $dpid
else
  dosbox_share="" dosbox_peak=""
fi

printf '%-34s %8s %8s\n' "idle ${secs}s in the window" "quib" "dosbox"
printf '%-34s %7s%% %7s%%\n' "CPU share" "$quib_share" "${dosbox_share:--}"
printf '%-34s %5s KiB %5s KiB\n' "peak memory (VmHWM)" "$quib_peak" "${dosbox_peak:--}"
if [ -n "$dosbox_share" ]; then
  awk -v a="$quib_peak" -v b="$dosbox_peak" 'BEGIN { printf "ratio quib/dosbox peak memory: %.3f\n", a / b }'
  awk -v a="$quib_share" -v b="$dosbox_share" 'BEGIN { printf "ratio quib/dosbox CPU share: %.3f (goal <= 0.15)\n", (b > 0 ? a / b : 0) }'
fi
