# Shared by the bench scripts (sourced): an Xvfb of their own, CPU ticks of
# a process, medians.

# start_xvfb: a private display for this script; sets DISPLAY, and the
# dummy SDL audio driver (no sound card is needed; it still consumes the
# audio in real time).
start_xvfb() {
  local n=$((200 + $$ % 50))
  while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n" SDL_AUDIODRIVER=dummy
}

# Under qemu-user (bench/qemu_peers.sh sets QEMU, say qemu-aarch64, and
# QEMU_ROOT, a root of that architecture's packages that holds the peers'
# programs): EMU runs a program of that architecture, and `peer_program NAME` says
# where a peer's program is (it fails when there is none).
EMU=()
if [ -n "${QEMU:-}" ]; then EMU=("$QEMU" -L "${QEMU_ROOT:?QEMU_ROOT: the root of the peers}"); fi
peer_program() {
  if [ -z "${QEMU:-}" ]; then
    command -v "$1"
  elif [ -x "$QEMU_ROOT/usr/bin/$1" ]; then
    echo "$QEMU_ROOT/usr/bin/$1"
  else
    return 1
  fi
}

# ticks PID: user + system clock ticks the process has used so far.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
HZ=$(getconf CLK_TCK)

# cpu_share PID SETTLE SECS: percent of one processor the process used over
# SECS seconds, after SETTLE seconds of settling.
cpu_share() {
  local pid=$1 t0 t1
  sleep "$2"
  t0=$(ticks "$pid")
  sleep "$3"
  t1=$(ticks "$pid")
  awk -v a="$t0" -v b="$t1" -v hz="$HZ" -v s="$3" 'BEGIN { printf "%.2f", 100 * (b - a) / (hz * s) }'
}

# peak_kib PID: the largest resident set the process has had (VmHWM).
peak_kib() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }

# median: of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# start_pulse: a PulseAudio server of this script's own with a null sink
# (no sound card needed; it still takes the sound in real time), so that a
# player's share can be counted with the sound server's; sets
# PULSE_SERVER and PULSE_PID, and SDL's audio driver to it.
# Needs: apt-get install pulseaudio (for the benchmarks only).
start_pulse() {
  local dir=$1
  mkdir -p "$dir/home" "$dir/run"
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$dir/pulse.log" \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --load="module-null-sink sink_name=bench" >/dev/null 2>&1 &
  PULSE_PID=$!
  export PULSE_SERVER="unix:$dir/native" SDL_AUDIODRIVER=pulseaudio
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "PulseAudio did not start: $(cat "$dir/pulse.log" 2>/dev/null)" >&2
  return 1
}

# shares SECS PID...: percent of one processor each process used over the
# same SECS seconds, in the order given, and their sum last.
shares() {
  local secs=$1 p
  shift
  local -a t0=()
  for p in "$@"; do t0+=("$(ticks "$p")"); done
  sleep "$secs"
  local i=0 sum=0 t
  for p in "$@"; do
    t=$(( $(ticks "$p") - t0[i] ))
    sum=$((sum + t))
    awk -v t="$t" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.2f ", 100 * t / (hz * s) }'
    i=$((i + 1))
  done
  awk -v t="$sum" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.2f\n", 100 * t / (hz * s) }'
}
