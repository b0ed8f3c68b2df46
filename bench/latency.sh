#!/usr/bin/env bash
# Click to sound in the window: from a click on the main screen's "New
# background tune" button, as the window takes it, to the first frame of the
# sound effect the click starts being handed to the sound device, as the
# window itself reports both with the hidden option --report-latency
# (CLOCK_MONOTONIC); and how full the sound ring stayed meanwhile (the fill
# the device found at each period, from two seconds after start-up on).
# Under SDL's dummy driver and under a PulseAudio null sink that this script
# starts and stops itself. Under PulseAudio, also the sound server's CPU
# share while the front end plays, next to the same server playing a module
# for openmpt123 in the same run, with its default buffer and with a buffer
# of 46 ms in 23 ms periods (about what the front end's latency allows); the
# ratio last, against the latter.
#   bench/latency.sh [CLICKS] [BUILD] [SECONDS]
# SECONDS: how long each session goes on playing after the clicks (600 for
# the ten-minute check of the ring; default 5).
# Needs: Xvfb, xdotool; pulseaudio for the second half and openmpt123 for the
# comparison (apt-get install xvfb xdotool pulseaudio openmpt123).
set -euo pipefail
clicks=${1:-20}
build=${2:-build}
secs=${3:-5}
# PERIOD in the environment: the sound device's period in frames (the
# launcher's own choice when unset).
period=${PERIOD:-}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/lib.sh"
quib="$here/$build/quib"
module="$here/$build/share/quib/demo/CANON.MOD"
[ -x "$quib" ] || { echo "build first: $quib is missing" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "needs xdotool" >&2; exit 1; }
tmp=$(mktemp -d)
pulse_pid=""
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
start_xvfb

# session NAME: the main screen (no title screen), CLICKS clicks on the tune
# button 0.6 to 0.9 s apart, SECONDS more of play, then closed. Leaves the
# window's report in $tmp/NAME.err and the server's CPU ticks over the
# clicks in $tmp/NAME.server (when a server runs).
session() {
  local name=$1 pid wid t0 t1
  "$quib" --scale 1 --drive-c "$tmp/C" --report-latency ${period:+--audio-period $period} S.0.1.2.1 \
    >/dev/null 2>"$tmp/$name.err" &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --name Quib-Ma-Dunk | head -n 1)
  sleep 2
  [ -n "$pulse_pid" ] && t0=$(ticks "$pulse_pid")
  local start=$(date +%s.%N)
  for i in $(seq "$clicks"); do
    xdotool mousemove --window "$wid" 80 462 click 1
    sleep "0.$((6 + i % 4))"
  done
  if [ -n "$pulse_pid" ]; then
    t1=$(ticks "$pulse_pid")
    awk -v a="$t0" -v b="$t1" -v hz="$HZ" -v s0="$start" -v s1="$(date +%s.%N)" \
      'BEGIN { printf "%.2f\n", 100 * (b - a) / (hz * (s1 - s0)) }' >"$tmp/$name.server"
  fi
  sleep "$secs"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

# summary NAME: the click-to-device times and the ring's line.
summary() {
  awk -v name="$1" '
    /^quib: click at / { click = $4; next }
    /^quib: effect handed to the device at / && click != "" { ms[++n] = 1000 * ($8 - click); click = ""; next }
    /^quib: sound ring: / { ring = $0; sub(/^quib: sound ring: /, "", ring) }
    END {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (ms[j] < ms[i]) { t = ms[i]; ms[i] = ms[j]; ms[j] = t }
      med = n ? (n % 2 ? ms[(n + 1) / 2] : (ms[n / 2] + ms[n / 2 + 1]) / 2) : -1
      printf "%-22s click to device: median %6.1f ms, min %6.1f, max %6.1f (%d clicks)\n", name, med, ms[1], ms[n], n
      printf "%-22s ring: %s\n", name, ring
    }' "$tmp/$1.err"
}

export SDL_AUDIODRIVER=dummy
session dummy
summary dummy

if command -v pulseaudio >/dev/null; then
  # A server of our own: its own runtime folder and socket, one null sink.
  mkdir -p "$tmp/pulse" "$tmp/home"
  HOME="$tmp/home" PULSE_RUNTIME_PATH="$tmp/pulse" XDG_RUNTIME_DIR="$tmp/pulse" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$tmp/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$tmp/pulse/native" \
    -L "module-null-sink sink_name=bench rate=44100" >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do [ -S "$tmp/pulse/native" ] && break; sleep 0.05; done
  export PULSE_SERVER="unix:$tmp/pulse/native" SDL_AUDIODRIVER=pulseaudio
  sleep 1
  idle0=$(ticks "$pulse_pid")
  sleep 5
  idle=$(awk -v a="$idle0" -v b="$(ticks "$pulse_pid")" -v hz="$HZ" 'BEGIN { printf "%.2f", 100 * (b - a) / (hz * 5) }')
  session pulse
  summary pulse
  quib_server=$(cat "$tmp/pulse.server")
  # mpt_server [OPTIONS]: the server's share while openmpt123 plays.
  mpt_server() {
    openmpt123 --quiet --batch --samplerate 44100 --channels 2 --driver pulseaudio "$@" "$module" >/dev/null 2>&1 &
    local mpid=$!
    cpu_share "$pulse_pid" 2 10
    kill "$mpid" 2>/dev/null || true
    wait "$mpid" 2>/dev/null || true
  }
  mpt_default="" mpt_short=""
  if command -v openmpt123 >/dev/null && [ -f "$module" ]; then
    mpt_default=$(mpt_server)
    mpt_short=$(mpt_server --buffer 46 --period 23)
  fi
  printf '%-30s %8s %20s %20s %8s\n' "sound server's CPU share" "quib" "openmpt123 default" "openmpt123 46/23 ms" "idle"
  printf '%-30s %7s%% %19s%% %19s%% %7s%%\n' "PulseAudio, null sink" "$quib_server" "${mpt_default:--}" \
    "${mpt_short:--}" "$idle"
  if [ -n "$mpt_short" ]; then
    awk -v a="$quib_server" -v b="$mpt_short" \
      'BEGIN { printf "ratio quib/openmpt123 (46 ms buffer) server CPU share: %.3f\n", (b > 0 ? a / b : 0) }'
  fi
else
  echo "pulseaudio is not installed: the PulseAudio half is left out (apt-get install pulseaudio)"
fi
