#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/ from the
build's generated data (Music.000, Sounds.000, the demo modules) and a few
hand-made files. Usage: seeds.py BUILD_DIR/share/quib"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
data = sys.argv[1]


def put(target, name, blob):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(blob, str):
        blob = blob.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(blob)


# QUIB.CFG as the program writes it, and as people edit it.
put("cfg", "defaults.cfg", "C:\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n")
put("cfg", "edited.cfg", "  C:\\MODS\\\r\n   11025\r\n5\r\n8000\r\nSB   \r\nOn\r\nOn\r\n")
put("cfg", "quoted.cfg", "\"C:\\MY, MODS\\\"\r\n\"22,000\"\r\n\" 7\"\r\nin\"side\r\nSB PRO\r\n\"open\r\nOff")
put("cfg", "short.cfg", "H:\\MUSIC\\\n44100\n")
put("cfg", "ctrlz.cfg", "C:\\\r\n22000\r\n7\x1a\r\n\r\n,,\r\n\t\"\"x\r\n")

# MOD headers: a mode byte (0: a file) and the first 1084 bytes of each demo
# module; one whole small module; a folder case.
demo = os.path.join(data, "demo")
for name in sorted(os.listdir(demo)):
    with open(os.path.join(demo, name), "rb") as f:
        head = f.read(1084)
    base = re.sub(r"[^A-Za-z0-9]+", "_", name.rsplit(".", 1)[0]).strip("_").lower()
    put("modinfo", base + ".hdr", b"\x00" + head)
put("modinfo", "short15.hdr", b"\x00" + b"Old 15-slot song\x00\x00\x00\x00" + b"\x00" * 400 + b"\x07")
put("modinfo", "folder", b"\xfa")
put("modinfo", "missing", b"\xfd")

# Tunes from Music.000 (Standard MIDI Files back to back): the four
# smallest, and the start of a long one.
with open(os.path.join(data, "QUIB", "Music.000"), "rb") as f:
    music = f.read()
starts = [m.start() for m in re.finditer(b"MThd", music)] + [len(music)]
tunes = [music[a:b] for a, b in zip(starts, starts[1:])]
for i, t in sorted(enumerate(tunes), key=lambda p: len(p[1]))[:4]:
    put("midi", "tune%02d.mid" % (i + 1), t)
put("midi", "tune01_start.mid", tunes[0][:3000])

# Clips from Sounds.000 (voice files back to back): the three smallest and
# the start of the longest.
with open(os.path.join(data, "QUIB", "Sounds.000"), "rb") as f:
    sounds = f.read()
starts = [m.start() for m in re.finditer(b"Creative Voice File", sounds)] + [len(sounds)]
clips = [sounds[a:b] for a, b in zip(starts, starts[1:])]
for i, c in sorted(enumerate(clips), key=lambda p: len(p[1]))[:3]:
    put("voc", "clip%d.voc" % (i + 1), c)
put("voc", "clip1_start.voc", clips[0][:2000])

# Automation scripts.
put("script", "tour.txt", "# a look round\nwait 2.5\nmove 320 240\nclick\nclick right\nkey Esc\n"
    "type C:\\MODS\\ # not a comment\nkey Enter\nshot main.png pointer\nwait 0.05\nquit\n")
put("script", "keys.txt", "key F1\r\nkey PgDn\r\nkey a\r\nkey Space\r\nkey #\r\nwait 1e-3\r\nshot s.png\r\n")
put("script", "bad.txt", "wait 1\nmove 10\n")

# Batch files (the tail is their first line).
put("batch", "handoff.bat", "Echo off\r\nWowii C:\\MODS\\SONG.MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\n"
    "Quib S.3.5.2.3\r\n")
put("batch", "shell.bat", "@echo off\r\necho hello %1 %0 100%%\r\nver >nul\r\ncd ..\r\ndir\r\ncd \\QUIB\r\n"
    "type FUZZ.BAT\r\nMACHTEST TEXT %2\r\nNoSuchProgram\r\n:label\r\nrem done\r\n")
put("batch", "files.bat", "echo one > OUT.TXT\r\necho two >> OUT.TXT\r\ntype OUT.TXT\r\ndel OUT.TXT\r\n"
    "echo x > D:\\NEW.TXT\r\ndel D:\\README.TXT\r\nD:\r\ndir\r\nC:\r\ncd\\MODS\r\ndir *.mod\r\n")
put("batch", "chain.bat", "echo. first\r\nquib\r\necho never\r\n")
put("batch", "machtest.bat", "MACHTEST\r\necho after\r\nexit\r\necho not reached\r\n")

# Resume tails.
for name, t in [("resume", "S.3.5.2.3"), ("first", "S.1.7.1.3"), ("last", "S.0.0.3.3"),
                ("past", "S.12.40.4.3"), ("negative", "S.-1.-96.2.3"), ("blanks", "S. 2 . 9 .2. 3"),
                ("prefix", "Start.2.1.2.2"), ("typed", "hello"), ("big", "S.32767.32768.2.3"),
                ("dots", "S..1.2.3")]:
    put("tail", name + ".tail", t)

# Host folder names, NUL-separated.
put("names", "demo.names", b"\x00".join([n.encode("latin-1") for n in sorted(os.listdir(demo))]))
put("names", "aliases.names", b"\x00".join([
    b"Morning Mood.mod", b"morning mood.MOD", b"MORNIN~1.MOD", b"a", b"A", b"NUL", b"nul.txt", b".hidden",
    b"x.y.z", b"verylongname.text", b"SONG.MOD", b"song.mod", b"\xe9t\xe9.mod", b"a b", b"[x].mod",
    b"...", b"trail.", b"~1"]))
