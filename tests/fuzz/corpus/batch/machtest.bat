MACHTEST
echo after
exit
echo not reached
