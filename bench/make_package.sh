#!/usr/bin/env bash
# The time `make package` takes on a tree `make run` has built, next to the
# peer: the same on a clean clone of an earlier revision, whose packaging
# built every target (the tests among them) one at a time.
#   bench/make_package.sh PEER_REV [JOBS]     (default JOBS=2)
# Both clones are made from this repository's history; in each the build
# `make run` does (the launcher and its data) comes first, untimed, then
# `make package` is timed. Neither uses ccache.
set -euo pipefail
peer=${1:?usage: bench/make_package.sh PEER_REV [JOBS]}
jobs=${2:-2}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/quib-make-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

run() {  # run DIR COMMAND...: COMMAND in DIR, its output kept unless it fails
  local dir=$1
  shift
  (cd "$dir" && env -u CMAKE_CXX_COMPILER_LAUNCHER "$@" >"$work/log.txt" 2>&1) || {
    tail -20 "$work/log.txt"
    return 1
  }
}

seconds() {  # seconds DIR COMMAND...: wall-clock seconds COMMAND takes in DIR
  local dir=$1 t0 t1
  shift
  t0=$(date +%s.%N)
  run "$dir" "$@"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }'
}

built() {  # built DIR: the tree as `make run` leaves it, without opening the window
  run "$1" make configure JOBS="$jobs"
  run "$1" cmake --build build -j "$jobs" --target app
}

git clone -q "$here" "$work/ours"
git clone -q "$here" "$work/peer"
git -C "$work/peer" checkout -q "$peer"
echo "machine: $(nproc) processors; JOBS=$jobs; ours $(git -C "$work/ours" log --oneline -1 | cut -c1-60)"
echo "peer: $(git -C "$work/peer" log --oneline -1 | cut -c1-60)"
built "$work/ours"
ours=$(seconds "$work/ours" make package JOBS="$jobs")
echo "make package after make run: ${ours} s"
again=$(seconds "$work/ours" make package JOBS="$jobs")
echo "make package again: ${again} s"
built "$work/peer"
theirs=$(seconds "$work/peer" make package JOBS="$jobs")
echo "peer's make package after make run: ${theirs} s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio: %.3f\n", a / b }'
