@echo off
echo hello %1 %0 100%%
ver >nul
cd ..
dir
cd \QUIB
type FUZZ.BAT
MACHTEST TEXT %2
NoSuchProgram
:label
rem done
