echo. first
quib
echo never
