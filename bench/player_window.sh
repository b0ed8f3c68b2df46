#!/usr/bin/env bash
# Player CPU in the window: WOWII playing a demo module in real time in the
# window (under Xvfb) to a PulseAudio server of the script's own (a null
# sink), for SECONDS, next to openmpt123 playing the same file to the same
# server in real time, in the same run. Each share counts everything that
# playing costs: the player's process, the X server and the sound server.
# The render speed of the player without a window is bench_player_cpu's.
#   bench/player_window.sh [SECONDS] [BUILD]
# REPORT=1 in the environment: the window also reports its sound devices
# (--report-latency): each open with its period, how the rings fared, and
# how far the player's screen is ahead of the sound being handed to the
# device (it costs a little: not for the CPU figures).
# Needs: Xvfb, pulseaudio and openmpt123 (apt-get install xvfb pulseaudio openmpt123).
set -euo pipefail
secs=${1:-30}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/lib.sh"
quib="$here/$build/quib"
module="$here/$build/share/quib/demo/CANON.MOD"
[ -x "$quib" ] && [ -f "$module" ] || { echo "build first: $quib or $module is missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT
start_xvfb
start_pulse "$tmp/pulse"

# Nothing playing: what the two servers cost by themselves.
read -r _ _ idle_share < <(shares "$secs" "$XVFB_PID" "$PULSE_PID")

# A fresh drive C is seeded with the demo modules.
"$quib" --scale 1 --drive-c "$tmp/C" ${REPORT:+--report-latency} --run 'WOWII C:\CANON.MOD /H:44100 /I:7 /B:31000 /PRO' \
  >"$tmp/quib.log" 2>&1 &
qpid=$!
sleep 2
read -r quib_own quib_x quib_pulse quib_all < <(shares "$secs" "$qpid" "$XVFB_PID" "$PULSE_PID")
kill -0 $qpid 2>/dev/null || { echo "the player did not keep playing:" >&2; cat "$tmp/quib.log" >&2; exit 1; }
kill $qpid; wait $qpid 2>/dev/null || true

# openmpt123 playing the same music for as long, to the same server.
openmpt123 --batch --quiet --no-details --driver pulseaudio --samplerate 44100 --channels 2 --no-float \
  --end-time $((secs + 4)) "$module" >"$tmp/mpt.log" 2>&1 &
mpid=$!
sleep 2
kill -0 $mpid 2>/dev/null || { echo "openmpt123 did not play:" >&2; cat "$tmp/mpt.log" >&2; exit 1; }
read -r mpt_own mpt_x mpt_pulse mpt_all < <(shares "$secs" "$mpid" "$XVFB_PID" "$PULSE_PID")
kill $mpid 2>/dev/null || true; wait $mpid 2>/dev/null || true

printf '%-48s %8s %10s\n' "CANON.MOD, ${secs}s at 44100 Hz to PulseAudio" "quib" "openmpt123"
printf '%-48s %7s%% %9s%%\n' "CPU share, the player's process" "$quib_own" "$mpt_own"
printf '%-48s %7s%% %9s%%\n' "CPU share, the X server" "$quib_x" "$mpt_x"
printf '%-48s %7s%% %9s%%\n' "CPU share, the sound server" "$quib_pulse" "$mpt_pulse"
printf '%-48s %7s%%\n' "(the two servers with nothing playing)" "$idle_share"
printf '%-48s %7s%% %9s%%\n' "CPU share, all counted" "$quib_all" "$mpt_all"
if [ -n "${REPORT:-}" ]; then
  sleep 0.5
  grep -E '^quib: (sound device|sound ring|screen lead)' "$tmp/quib.log" || true
fi
awk -v a="$quib_all" -v b="$mpt_all" \
  'BEGIN { printf "ratio quib/openmpt123 CPU share, all counted: %.3f (goal <= 2)\n", (b > 0 ? a / b : 0) }'
