#!/usr/bin/env bash
# Every benchmark in turn, each printing its ratio last (`make bench`).
#   bench/run_all.sh [BUILD]
# Needs: Xvfb, dosbox, adplay and openmpt123 (apt-get install xvfb dosbox
# adplay openmpt123); a missing peer leaves its column empty.
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
echo "machine: $(nproc) processors, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
run() {
  echo
  echo "== $*"
  "$@" || echo "(failed: exit $?)"
}
run bench/idle_window.sh 30 "$build"
run bench/startup.sh 5 "$build"
run "$build/bench/bench_dir_scan" 1000 10000 100000
run "$build/bench/bench_link_attacks"
run bench/fm_render.sh 120 "$build" 3
run bench/player_render.sh 60 "$build" 5
run bench/player_window.sh 30 "$build"
run bench/latency.sh 20 "$build" 5
run "$build/bench/bench_sound_levels"
run "$build/bench/bench_save_kill"
