#!/bin/sh
# generators_twice.sh FONT_DIR FONTGEN SOUNDGEN MUSICGEN MODGEN EMULATOR...:
# each generator run twice on the same output, as a second build runs it over
# the first build's files: both runs succeed and write the same bytes. (On
# Windows a rename onto a file that is there fails unless told to replace it:
# the second build stopped at the fonts.)
set -eu
fonts=$1 fontgen=$2 soundgen=$3 musicgen=$4 modgen=$5
shift 5
work=$(mktemp -d "${TMPDIR:-/tmp}/quibgen.XXXXXX")
fail=0
run() {
  "$@" >"$work/log" 2>&1 || { echo "generators_twice: $* failed:" >&2; cat "$work/log" >&2; fail=1; }
}
for pass in 1 2; do
  mkdir -p "$work/$pass/demo" "$work/demo"
  for out in "$work/fonts.cpp" "$work/$pass/fonts.cpp"; do run "$@" "$fontgen" "$fonts" "$out"; done
  for out in "$work/Sounds.000" "$work/$pass/Sounds.000"; do run "$@" "$soundgen" "$out"; done
  for out in "$work/Music.000" "$work/$pass/Music.000"; do run "$@" "$musicgen" "$out"; done
  run "$@" "$modgen" "$work/demo"
  run "$@" "$modgen" "$work/$pass/demo"
done
for f in fonts.cpp Sounds.000 Music.000; do
  cmp "$work/$f" "$work/1/$f" >&2 || fail=1
done
diff -r "$work/demo" "$work/1/demo" >&2 || fail=1
diff -r "$work/1" "$work/2" >&2 || fail=1
ls "$work/1/demo/"*.MOD >/dev/null 2>&1 || { echo "generators_twice: modgen wrote no module" >&2; fail=1; }
rm -rf "$work"
[ "$fail" = 0 ] && echo "generators_twice: each generator wrote over its own files, the same bytes"
exit "$fail"
