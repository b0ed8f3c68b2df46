#!/usr/bin/env bash
# The time `make run` takes on a clean clone before the window opens, next
# to the peer: the same on a clean clone of an earlier revision, where
# `make run` built everything (the build part timed: `make build`).
#   bench/make_run.sh PEER_REV [JOBS]     (default JOBS=2)
# Both clones are made from this repository's history, one after the
# other, with the same JOBS; neither uses ccache. Ours runs the launcher
# headless for one emulated second, so no window is needed.
set -euo pipefail
peer=${1:?usage: bench/make_run.sh PEER_REV [JOBS]}
jobs=${2:-2}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/quib-make-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
printf 'wait 1\nquit\n' >"$work/quit.txt"

seconds() {  # seconds DIR COMMAND...: wall-clock seconds COMMAND takes in DIR
  local dir=$1 t0 t1
  shift
  t0=$(date +%s.%N)
  (cd "$dir" && env -u CMAKE_CXX_COMPILER_LAUNCHER "$@" >"$work/log.txt" 2>&1) || {
    tail -20 "$work/log.txt"
    return 1
  }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }'
}

git clone -q "$here" "$work/ours"
git clone -q "$here" "$work/peer"
git -C "$work/peer" checkout -q "$peer"
echo "machine: $(nproc) processors; JOBS=$jobs; ours $(git -C "$work/ours" log --oneline -1 | cut -c1-60)"
echo "peer: $(git -C "$work/peer" log --oneline -1 | cut -c1-60)"
ours=$(seconds "$work/ours" make run JOBS="$jobs" ARGS="--headless --script $work/quit.txt")
echo "make run, clean clone: ${ours} s"
theirs=$(seconds "$work/peer" make build JOBS="$jobs")
echo "peer's make run (its build), clean clone: ${theirs} s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio: %.2f\n", a / b }'
