#!/bin/sh
# same_as_native.sh NATIVE_BUILD CROSS_BUILD SOURCE_DIR EMULATOR...: a cross
# build makes what the native build makes, byte for byte. The machine runs on
# emulated time, so a headless session is the same on every host; where a
# compiler or a library computes otherwise on another processor (floating
# point, byte order), it shows here first.
#   - the generated data: Music.000, Sounds.000, the demo modules, the icons;
#   - the README's session headless, recorded: its pictures, its sound and
#     every file it leaves on drive C and in its state folder.
set -eu
native=$1 cross=$2 source=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/quibcross.XXXXXX")
fail=0
for d in share/quib icons; do
  if ! diff -r "$native/$d" "$cross/$d" >"$work/data.diff"; then
    echo "same_as_native: the generated $d differs:" >&2
    cat "$work/data.diff" >&2
    fail=1
  fi
done

# One session: $1 names it, the rest runs the launcher. Both run in the same
# folder (the state folder's names hash the drive's path), then it is moved.
session() {
  name=$1
  shift
  dir=$work/run
  mkdir -p "$dir/out" "$dir/C" "$dir/H" "$dir/state"
  (cd "$dir/out" && HOME="$dir/H" XDG_STATE_HOME="$dir/state" "$@" --headless --drive-c "$dir/C" \
    --mount "H=$dir/H,ro" --script "$source/scripts/screenshots/readme.txt" --record "$dir/out/session.wav" \
    >"$dir/out/stdout.txt" 2>"$dir/stderr.txt") || {
    echo "same_as_native: the $name session failed:" >&2
    cat "$dir/stderr.txt" >&2
    fail=1
  }
  mv "$dir" "$work/$name"
}
session native "$native/quib"
session cross "$@" "$cross/quib"
for f in title setup main fileinfo help player; do
  [ -s "$work/native/out/$f.png" ] || { echo "same_as_native: no $f.png" >&2; fail=1; }
done
if ! diff -r "$work/native" "$work/cross" >"$work/session.diff"; then
  echo "same_as_native: the session's pictures, sound or files differ:" >&2
  cat "$work/session.diff" >&2
  fail=1
fi
if [ "$fail" = 0 ]; then
  echo "same_as_native: data, pictures, sound and files byte-identical ($(find "$work/native" -type f | wc -l) files)"
  rm -rf "$work"
else
  echo "same_as_native: kept in $work" >&2
fi
exit "$fail"
