Echo off
Wowii C:\MODS\SONG.MOD /H:22000 /I:7 /B:31000 /PRO >nul
Quib S.3.5.2.3
