echo one > OUT.TXT
echo two >> OUT.TXT
type OUT.TXT
del OUT.TXT
echo x > D:\NEW.TXT
del D:\README.TXT
D:
dir
C:
cd\MODS
dir *.mod
