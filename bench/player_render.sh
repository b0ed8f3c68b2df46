#!/usr/bin/env bash
# Headless play: CPU time of WOWII playing a demo module headless for
# SECONDS of emulated time (the mixing, the conversion to the machine's rate,
# the filters, the screen and, with /S, the analyser), next to openmpt123
# rendering the same file for the same length at the same rate to the null
# device, in the same run. Each figure is the median of RUNS runs (user +
# system seconds of the whole process); the ratio is the render speed,
# openmpt123's time over quib's.
#   bench/player_render.sh [SECONDS] [BUILD] [RUNS]
# Needs: openmpt123 (apt-get install openmpt123).
set -euo pipefail
secs=${1:-60}
build=${2:-build}
runs=${3:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/lib.sh"
quib="$here/$build/quib"
module=CANON.MOD
[ -x "$quib" ] && [ -f "$here/$build/share/quib/demo/$module" ] || { echo "build first: $quib is missing" >&2; exit 1; }
openmpt123=$(peer_program openmpt123) || { echo "openmpt123 is missing (apt-get install openmpt123)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A drive seeded beforehand (it holds the demo modules), so the copying is
# not counted.
"${EMU[@]}" "$quib" --headless --drive-c "$tmp/C" --script /dev/null X >/dev/null 2>&1 || true
printf 'wait %s\n' "$secs" >"$tmp/script"

# cpu_of COMMAND...: user + system seconds of the command, to the
# millisecond (bash's own timing of its child).
cpu_of() {
  local TIMEFORMAT='%3U %3S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}

# The player's options (the rate first) for each row; the first are the
# front end's default settings, the goal's row.
sets=("22000 /I:7 /B:31000 /PRO" "44100 /I:7 /B:31000 /PRO" "44100 /I:7 /B:31000 /PRO /FLT /S" "8000 /I:7 /B:4000 /SB")
printf '%-48s %9s %11s %7s\n' "$module, ${secs}s, CPU s (median of $runs)" "quib" "openmpt123" "speed"
goal="" worst=""
for set in "${sets[@]}"; do
  rate=${set%% *}
  ours=() theirs=()
  for ((r = 0; r < runs; ++r)); do
    ours+=("$(cpu_of "${EMU[@]}" "$quib" --headless --drive-c "$tmp/C" --script "$tmp/script" --run "WOWII C:\\$module /H:$set")")
    theirs+=("$(cpu_of "${EMU[@]}" "$openmpt123" --batch --quiet --samplerate "$rate" --channels 2 --no-float --end-time "$secs" \
      --force -o /dev/null "$tmp/C/$module")")
  done
  q=$(printf '%s\n' "${ours[@]}" | median)
  m=$(printf '%s\n' "${theirs[@]}" | median)
  speed=$(awk -v a="$q" -v b="$m" 'BEGIN { printf "%.3f", (a > 0 ? b / a : 0) }')
  printf '%-48s %9.3f %11.3f %7s\n' "/H:$set" "$q" "$m" "$speed"
  [ -n "$goal" ] || goal=$speed
  if [ -z "$worst" ] || awk -v a="$speed" -v b="$worst" 'BEGIN { exit !(a < b) }'; then worst=$speed; fi
done
echo "lowest render speed ratio of the rows: $worst"
echo "ratio quib/openmpt123 render speed at the default settings (/H:${sets[0]}): $goal (goal >= 0.75)"
