#!/usr/bin/env bash
# Start-up to the first frames in the window, next to DOSBox, under an Xvfb
# of its own (see bench/startup.cpp).
#   bench/startup.sh [RUNS] [BUILD]
# Needs: Xvfb, and dosbox for the comparison (apt-get install xvfb dosbox).
set -euo pipefail
runs=${1:-5}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/lib.sh"
exe="$here/$build/bench/bench_startup"
[ -x "$exe" ] || { echo "build first: $exe is missing (it needs the X11 headers)" >&2; exit 1; }
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
start_xvfb
"$exe" "$runs"
