#!/usr/bin/env bash
# The idle main screen in the window and headless play, with the cross
# build run under qemu-user next to the same peers (DOSBox, openmpt123) of
# the same architecture under the same qemu: Debian's packages of them,
# fetched into build-ARCH/peers by scripts/sysroot (kept while their
# versions stay the same). A rough guide to the costs on a Pi at best:
# qemu-user's cost of an instruction is not a Pi's, and it differs between
# the two programs' mixes of instructions (floating point above all).
#   bench/qemu_peers.sh [ARCH] [SECONDS] [RUNS]   (default arm64, 30, 3)
# Needs: the cross build (make test-ARCH or make package ARCH=ARCH), Xvfb.
set -euo pipefail
arch=${1:-arm64}
secs=${2:-30}
runs=${3:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
case "$arch" in
  arm64) qemu=qemu-aarch64 ;;
  s390x) qemu=qemu-s390x ;;
  *) echo "usage: bench/qemu_peers.sh [arm64|s390x] [SECONDS] [RUNS]" >&2; exit 2 ;;
esac
build=build-$arch
[ -x "$here/$build/quib" ] || { echo "build first: make package ARCH=$arch" >&2; exit 1; }
"$here/scripts/sysroot" "$arch" "$here/$build/peers" --peers
export QEMU=$qemu QEMU_ROOT=$here/$build/peers/root
"$here/bench/idle_window.sh" "$secs" "$build"
"$here/bench/player_render.sh" 60 "$build" "$runs"
