#!/usr/bin/env bash
# What a listener hears: a recorder on the monitor of a PulseAudio null sink
# (the script's own server), each sample mapped to CLOCK_MONOTONIC, and the
# recording followed through the headless recording of the same session
# sample for sample (bench_heard analyze): silences of 2 ms or more where the
# music sounds, cuts (music skipped), the pitch, and from clicks sent through
# XTest to their sound at the monitor. The peer in the same run:
# openmpt123 with --buffer 46 --period 23 (and its default buffer) against
# its own render of the module.
#   bench/heard.sh [SECONDS] [BUILD] [LOAD] [CLICKS]
# LOAD: calm (default) or stress (stress-ng --cpu 4 on the same processors).
# SESSIONS in the environment: which of them run, in this order (default
# "music clicks peers"): music, the main screen's music for SECONDS; clicks,
# the same with CLICKS clicks on "New background tune"; play, a play run of
# three demo songs (about 150 s: the songs, the short main screens between
# them and the device's switches); peers, openmpt123; peer46, openmpt123
# with --buffer 46 --period 23 alone.
# QUIB_OPTS in the environment: more options for the window (the headless
# reference is the same without them).
# WM in the environment: the window manager on the X server (default
# openbox when installed; "none" for a bare X server).
# CPUS in the environment: the processors every session is pinned to
# (default 0-3). The stolen CPU time of the run (hypervisor) is read from
# /proc/stat for those processors.
# Needs: Xvfb, pulseaudio, openmpt123, stress-ng, and bench_heard (built with
# libpulse-dev and libxtst-dev).
set -euo pipefail
secs=${1:-60}
build=${2:-build}
load=${3:-calm}
clicks=${4:-20}
cpus=${CPUS:-0-3}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/lib.sh"
quib="$here/$build/quib"
heard="$here/$build/bench/bench_heard"
module="$here/$build/share/quib/demo/CANON.MOD"
for f in "$quib" "$heard"; do [ -x "$f" ] || { echo "build first: $f is missing" >&2; exit 1; }; done
tmp=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
start_xvfb
wm=${WM:-openbox}
if [ "$wm" != none ] && command -v "$wm" >/dev/null; then
  $wm >/dev/null 2>&1 &
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
else
  wm=none
fi
sessions=${SESSIONS:-music clicks peers}
# A server of our own, its null sink at the machine's rate (the server would
# resample otherwise, and the recording no longer compare with the samples).
mkdir -p "$tmp/pa/home" "$tmp/pa/run"
HOME="$tmp/pa/home" XDG_RUNTIME_DIR="$tmp/pa/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --log-target=file:"$tmp/pa/pulse.log" \
  --load="module-native-protocol-unix socket=$tmp/pa/native auth-anonymous=1" \
  --load="module-null-sink sink_name=bench rate=44100" >/dev/null 2>&1 &
export PULSE_SERVER="unix:$tmp/pa/native" SDL_AUDIODRIVER=pulseaudio
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
export HEARD_SOURCE=bench.monitor
pin="taskset -c $cpus"

# steal: stolen and total ticks of the pinned processors so far.
steal() {
  local list
  list=$(echo "$cpus" | awk -F, '{ for (i = 1; i <= NF; i++) { n = split($i, r, "-"); \
    for (c = r[1]; c <= (n > 1 ? r[2] : r[1]); c++) printf "cpu%d ", c } }')
  awk -v list="$list" 'BEGIN { n = split(list, l, " "); for (i = 1; i <= n; i++) want[l[i]] = 1 }
    want[$1] { for (i = 2; i <= 9; i++) total += $i; stolen += $9 } END { print stolen, total }' /proc/stat
}
read -r steal0 total0 < <(steal)
if [ "$load" = stress ]; then
  $pin stress-ng --cpu 4 --quiet >/dev/null 2>&1 &
fi

# A drive seeded once, copied for each session, so that every session
# starts from the same files.
"$quib" --headless --drive-c "$tmp/seed" --script /dev/null X >/dev/null 2>&1 || true

# window NAME SECONDS TAIL...: SECONDS of the window with TAIL, recorded;
# then the same session headless into NAME.wav (with the window's clicks,
# when it had any).
window() {
  local name=$1 secs=$2 qpid rpid
  shift 2
  local tail=("$@")
  cp -a "$tmp/seed" "$tmp/$name.C"
  "$heard" record $((secs + 4)) "$tmp/$name" &
  rpid=$!
  sleep 0.5
  # shellcheck disable=SC2086 # QUIB_OPTS: more options for the window, word by word
  $pin "$quib" --scale 1 --drive-c "$tmp/$name.C" --report-latency ${QUIB_OPTS:-} "${tail[@]}" >/dev/null 2>"$tmp/$name.err" &
  qpid=$!
  if [ "$clicks_now" -gt 0 ]; then
    local wid x y
    wid=$(timeout 20 xdotool search --sync --name Quib-Ma-Dunk | head -n 1)
    sleep 2
    # (Under a window manager xdotool counts the frame twice in the
    # window's place; xwininfo gives the client area's.)
    x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ { print $4 }')
    "$heard" click $((x + 80)) $((y + 462)) "$clicks_now" >"$tmp/$name.clicks"
    sleep $((secs - 2 - clicks_now))
  else
    sleep $((secs + 2))
  fi
  kill -TERM "$qpid"
  wait "$qpid" 2>/dev/null || true
  wait "$rpid" 2>/dev/null || true
  sleep 3  # the sink plays out what it holds before the next recording
  # The same session headless: each click at the machine's time the window
  # took it, on the same button.
  awk '/^quib: click at / { at = $6; w = (at - 50000 - t) / 1e6; if (w < 0) w = 0;
         printf "wait %.6f\nmove 80 462\nclick\n", w; t = at + 50000 }
       END { printf "wait %d\n", '"$secs"' + 6 }' "$tmp/$name.err" >"$tmp/$name.script"
  cp -a "$tmp/seed" "$tmp/$name.H"
  "$quib" --headless --drive-c "$tmp/$name.H" --script "$tmp/$name.script" --record "$tmp/$name.wav" "${tail[@]}" \
    >/dev/null 2>&1
  # Each click sent, with the reference's frame of the sound it started.
  if [ "$clicks_now" -gt 0 ]; then
    awk '/^quib: click at / { pending = 1; n++ } /^quib: effect handed/ && pending { f[n] = $10; pending = 0 }
         END { for (i = 1; i <= n; i++) print (i in f ? f[i] : -1) }' "$tmp/$name.err" >"$tmp/$name.frames"
    paste -d' ' <(awk '{ print $2 }' "$tmp/$name.clicks") "$tmp/$name.frames" | awk '$2 >= 0' >"$tmp/$name.effects"
  fi
  echo "== quib, $name (${tail[*]##*/}, $secs s)"
  if [ "$clicks_now" -gt 0 ]; then
    "$heard" analyze "$tmp/$name" "$tmp/$name.wav" "$tmp/$name.effects" || true
  else
    "$heard" analyze "$tmp/$name" "$tmp/$name.wav" || true
  fi
  if [ "$name" = play ]; then
    # The silences inside sound, the recording's and the reference's,
    # with no alignment at all: a check on the analysis's.
    echo "   heard: $("$heard" holes "$tmp/$name.raw")"
    echo "   reference: $("$heard" holes "$tmp/$name.wav")"
  fi
  grep -E '^quib: sound (ring|device (steady|opened)|server buffer widened)' "$tmp/$name.err" | sed 's/^/   /' || true
}

# peer NAME OPTIONS: openmpt123 to the same server, against its own render.
peer() {
  local name=$1 rpid
  shift
  "$heard" record "$secs" "$tmp/$name" &
  rpid=$!
  sleep 0.5
  $pin openmpt123 --quiet --batch --samplerate 44100 --no-float --dither 0 --repeat 9 --driver pulseaudio "$@" \
    "$module" >/dev/null 2>&1 &
  local mpid=$!
  wait "$rpid" 2>/dev/null || true
  kill "$mpid" 2>/dev/null || true
  wait "$mpid" 2>/dev/null || true
  echo "== openmpt123 $*"
  "$heard" analyze "$tmp/$name" "$tmp/mpt.wav" || true
}

# dosbox_tone: DOSBox to the same server, running a program of ours that
# holds an OPL tone (bench_heard tone-com). SDL 1.2 names PulseAudio "pulse".
dosbox_tone() {
  local rpid dpid
  mkdir -p "$tmp/tone" "$tmp/dosbox-home"
  "$heard" tone-com "$tmp/tone/TONE.COM"
  "$heard" record "$secs" "$tmp/dosbox" &
  rpid=$!
  sleep 0.5
  SDL_AUDIODRIVER=pulse HOME="$tmp/dosbox-home" $pin dosbox -noconsole -c "mount d $tmp/tone" -c "d:" -c TONE.COM \
    >"$tmp/dosbox.out" 2>&1 &
  dpid=$!
  wait "$rpid" 2>/dev/null || true
  kill "$dpid" 2>/dev/null || true
  wait "$dpid" 2>/dev/null || true
  echo "== DOSBox holding an FM tone"
  echo "   heard: $("$heard" holes "$tmp/dosbox.raw")"
}

echo "heard, ${secs} s a session, $load, pinned to processors $cpus, window manager $wm, $(date -u +%H:%M) UTC"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
demo="$here/$build/share/quib/demo"
for session in $sessions; do
  case $session in
    music) clicks_now=0 window music "$secs" X ;;
    clicks) clicks_now=$clicks window clicks "$secs" X ;;
    # 38 + 48 + 52 s of songs, a short main screen before each.
    play) clicks_now=0 window play 150 "$demo/ELISE.MOD" "$demo/MINUET.MOD" "$demo/GREENSL.MOD" ;;
    peers | peer46)
      if command -v openmpt123 >/dev/null && [ -f "$module" ]; then
        openmpt123 --quiet --batch --samplerate 44100 --no-float --dither 0 --repeat 9 \
          -o "$tmp/mpt.wav" --force "$module" >/dev/null 2>&1 || true
        peer mpt46 --buffer 46 --period 23
        if [ "$session" = peers ]; then peer mptdefault; fi
      fi ;;
    dosbox) if command -v dosbox >/dev/null; then dosbox_tone; fi ;;
    *) echo "unknown session $session" >&2; exit 2 ;;
  esac
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M) UTC"
read -r steal1 total1 < <(steal)
awk -v s="$((steal1 - steal0))" -v t="$((total1 - total0))" \
  'BEGIN { printf "CPU time stolen on the pinned processors: %.1f %%\n", (t > 0 ? 100 * s / t : 0) }'
