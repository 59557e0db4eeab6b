@echo off
rem Eine Batchdatei des Wochenplans: WOCHLAUF ruft sie mit "call" auf.
echo Gruss aus der Batchdatei %0
