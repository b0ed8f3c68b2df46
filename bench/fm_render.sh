#!/usr/bin/env bash
# FM rendering: CPU time of a headless session of 120 s of emulated time on
# the main screen with the background music (tune 1) playing, next to
# adplay's disk writer rendering the same tune (cut out of Music.000 as a
# MIDI file) for the same number of seconds at 44100 Hz, in the same run.
# Each figure is the median of RUNS runs (user + system seconds).
#   bench/fm_render.sh [SECONDS] [BUILD] [RUNS]
# Needs: adplay (apt-get install adplay).
set -euo pipefail
secs=${1:-120}
build=${2:-build}
runs=${3:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
quib="$here/$build/quib"
music="$here/$build/share/quib/QUIB/Music.000"
[ -x "$quib" ] && [ -f "$music" ] || { echo "build first: $quib or $music is missing" >&2; exit 1; }
command -v adplay >/dev/null || { echo "adplay is missing (apt-get install adplay)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Tune 1: bytes 1 to 46651 of Music.000 (a Standard MIDI File).
head -c 46651 "$music" >"$tmp/tune1.mid"
printf 'wait %s\n' "$secs" >"$tmp/script"
# 16-bit stereo frames at 44100 Hz, plus the WAV header.
bytes=$((secs * 44100 * 4 + 44))

cpu() { tail -n 1 "$1" | awk '{ printf "%.3f", $1 + $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

ours=() theirs=() same=()
for ((r = 0; r < runs; ++r)); do
  rm -rf "$tmp/C"
  # A drive seeded beforehand, so the copying is not counted.
  "$quib" --headless --drive-c "$tmp/C" --script /dev/null X >/dev/null 2>&1 || true
  /usr/bin/time -f '%U %S' -o "$tmp/t.quib" "$quib" --headless --drive-c "$tmp/C" --script "$tmp/script" X >/dev/null
  ours+=("$(cpu "$tmp/t.quib")")
  # adplay loops the tune; the pipe stops it after `secs` seconds of sound.
  { /usr/bin/time -f '%U %S' -o "$tmp/t.adplay" adplay -q -O disk -d - -f 44100 "$tmp/tune1.mid" 2>/dev/null || true; } |
    head -c "$bytes" >/dev/null
  theirs+=("$(cpu "$tmp/t.adplay")")
  # The same again with the emulator core the machine's OPL2 uses.
  { /usr/bin/time -f '%U %S' -o "$tmp/t.nuked" adplay -q -e nuked -O disk -d - -f 44100 "$tmp/tune1.mid" 2>/dev/null || true; } |
    head -c "$bytes" >/dev/null
  same+=("$(cpu "$tmp/t.nuked")")
done
q=$(printf '%s\n' "${ours[@]}" | median)
a=$(printf '%s\n' "${theirs[@]}" | median)
n=$(printf '%s\n' "${same[@]}" | median)

printf '%-52s %8s\n' "FM rendering, ${secs}s of tune 1 at 44100 Hz" "CPU s"
printf '%-52s %8.3f\n' "quib --headless, main screen with music" "$q"
awk -v a="$q" -v s="$secs" 'BEGIN { printf "%-52s %8.2f\n", "  the same, CPU ms per emulated second", 1000 * a / s }'
printf '%-52s %8.3f\n' "adplay -O disk (its default emulator)" "$a"
printf '%-52s %8.3f\n' "adplay -O disk -e nuked (the Nuked OPL3 core)" "$n"
awk -v a="$q" -v b="$n" 'BEGIN { printf "ratio quib/adplay-nuked CPU time: %.3f\n", a / b }'
awk -v a="$q" -v b="$a" 'BEGIN { printf "ratio quib/adplay CPU time: %.3f (goal <= 1)\n", a / b }'
