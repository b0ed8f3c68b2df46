#!/bin/sh
# installer_test.sh NATIVE_BUILD INSTALLER SOURCE_DIR WINE...: the Windows
# installer, run silently under Wine, installs the program, its Start menu
# entry and its uninstaller, and the data files byte for byte the native
# build's; the installed quib.exe runs the README's session
# headless on a fresh drive as the native build does: its pictures, its
# text screen and its recording (the FM chip's drums among it) byte for
# byte; the uninstaller, run silently, takes away what the installer wrote.
set -eu
native=$1 installer=$2 source=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/quibinstaller.XXXXXX")
fail=0
say() {
  echo "installer_test: $*" >&2
  fail=1
}
# A folder of this machine as Wine names it (its Z: drive is /).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

target=$work/Quib-Ma-Dunk
"$@" "$installer" /S "/D=$(winpath "$target")" || say "the installer exited $?"
[ -f "$target/quib.exe" ] || say "no quib.exe in $target"
[ -f "$target/uninstall.exe" ] || say "no uninstaller in $target"
# The data the Windows build's generators made under Wine: the native build's.
diff -r "$native/share/quib" "$target/share/quib" >&2 || say "the installed data is not the native build's"
# The Start menu entry, in the user's own Start menu of the Wine prefix.
menu=$("$@" cmd /c echo %APPDATA% | tr -d '\r')
menu_unix=$("$@" winepath -u "$menu\\Microsoft\\Windows\\Start Menu\\Programs\\Quib-Ma-Dunk.lnk" | tr -d '\r')
[ -f "$menu_unix" ] || say "no Start menu entry ($menu_unix)"

session() {
  name=$1
  shift
  dir=$work/$name
  mkdir -p "$dir/out" "$dir/C" "$dir/H"
  (cd "$dir/out" && HOME="$dir/H" "$@" --headless --drive-c "$dir/C" --mount "H=$dir/H,ro" \
    --script "$source/scripts/screenshots/readme.txt" --record session.wav >stdout.txt 2>"$dir/stderr.txt") ||
    { say "the $name session failed:"; cat "$dir/stderr.txt" >&2; }
}
session native "$native/quib"
session installed "$@" "$target/quib.exe"
for f in title setup main fileinfo help player; do
  [ -s "$work/native/out/$f.png" ] || say "no $f.png from the native build"
done
# Windows ends the text screen's lines as Windows does.
tr -d '\r' <"$work/installed/out/stdout.txt" >"$work/stdout.txt" && mv "$work/stdout.txt" "$work/installed/out/stdout.txt"
[ -s "$work/native/out/session.wav" ] || say "no recording from the native build"
diff -r "$work/native/out" "$work/installed/out" >&2 || say "the installed program's session differs from the native one"

"$@" "$target/uninstall.exe" /S || say "the uninstaller exited $?"
# The uninstaller copies itself away and runs from there: wait for it (other
# tests may be running in the same Wine prefix, so not for the prefix).
tries=0
while [ -e "$target/quib.exe" ] && [ $tries -lt 60 ]; do
  sleep 0.5
  tries=$((tries + 1))
done
for left in "$target/quib.exe" "$target/share" "$menu_unix"; do
  [ ! -e "$left" ] || say "the uninstaller left $left"
done
if [ "$fail" = 0 ]; then
  echo "installer_test: installed, ran as the native build does ($(ls "$work/native/out" | wc -l) files), uninstalled"
  rm -rf "$work"
else
  echo "installer_test: kept in $work" >&2
fi
exit "$fail"
