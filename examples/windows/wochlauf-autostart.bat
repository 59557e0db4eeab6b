@echo off
rem WOCHLAUF bei jeder Anmeldung: diese Datei in den Autostart-Ordner legen
rem (Windows-Taste+R, shell:startup eingeben). Sie wechselt in den Ordner des
rem Wochenplans und startet dort wochlauf.exe. Beide liegen hier in
rem %USERPROFILE%\wochlauf, dem Ordner, der beim Auspacken des Zips in den
rem Benutzerordner entsteht; liegen sie anderswo, die zwei Zeilen mit "set"
rem anpassen oder WOCHLAUF_PLAN und WOCHLAUF_EXE in der Umgebung setzen.
if not defined WOCHLAUF_PLAN set "WOCHLAUF_PLAN=%USERPROFILE%\wochlauf"
if not defined WOCHLAUF_EXE set "WOCHLAUF_EXE=%USERPROFILE%\wochlauf\wochlauf.exe"
if not exist "%WOCHLAUF_PLAN%\WOCHLAUF.PRG" exit /b 1
cd /d "%WOCHLAUF_PLAN%"
"%WOCHLAUF_EXE%"
