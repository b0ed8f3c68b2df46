#!/usr/bin/env bash
# Player CPU in the window: WOWII playing a demo module in real time in the
# window (under Xvfb) for SECONDS, its CPU share over that time, next to
# openmpt123 playing the same file for the same length of music to the null
# device (/dev/null), in the same run. openmpt123 writing to a file renders
# as fast as it can, so its share is its CPU time over the music's length,
# the share it would take playing in real time.
#   bench/player_window.sh [SECONDS] [BUILD]
# Needs: Xvfb, and openmpt123 for the comparison (apt-get install xvfb openmpt123).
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

# A fresh drive C is seeded with the demo modules.
"$quib" --scale 1 --drive-c "$tmp/C" --run 'WOWII C:\CANON.MOD /H:44100 /I:7 /B:31000 /PRO' >"$tmp/quib.log" 2>&1 &
qpid=$!
quib_share=$(cpu_share $qpid 2 "$secs")
kill -0 $qpid 2>/dev/null || { echo "the player did not keep playing:" >&2; cat "$tmp/quib.log" >&2; exit 1; }
kill $qpid; wait $qpid 2>/dev/null || true

if command -v openmpt123 >/dev/null; then
  /usr/bin/time -f '%U %S' -o "$tmp/t" openmpt123 --batch --quiet --samplerate 44100 --channels 2 --no-float \
    --end-time "$secs" --force -o /dev/null "$module" >/dev/null 2>&1
  mpt_share=$(tail -n 1 "$tmp/t" | awk -v s="$secs" '{ printf "%.2f", 100 * ($1 + $2) / s }')
else
  mpt_share=""
fi

printf '%-44s %8s %10s\n' "CANON.MOD, ${secs}s at 44100 Hz" "quib" "openmpt123"
printf '%-44s %7s%% %9s%%\n' "CPU share" "$quib_share" "${mpt_share:--}"
if [ -n "$mpt_share" ]; then
  awk -v a="$quib_share" -v b="$mpt_share" 'BEGIN { printf "ratio quib/openmpt123 CPU share: %.3f (goal <= 1)\n", (b > 0 ? a / b : 0) }'
fi
