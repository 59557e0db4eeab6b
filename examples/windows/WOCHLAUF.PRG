; Beispielplan fuer WOCHLAUF unter Windows: Tage, Wartezeit in Sekunden, Kommando.
; Jede Zeile endet mit CR LF; ";" leitet einen Kommentar ein.
MoDiMiDoFrSaSo  2  echo Guten Tag, der Wochenplan laeuft.
MoDiMiDoFr      2  echo Einen guten Arbeitstag!
Sa,So           2  echo Schoenes Wochenende!
MoDiMiDoFrSaSo  2  gruss.bat
; "+" startet das Programm in seinem eigenen Verzeichnis (hier: zeigt es an):
MoDiMiDoFrSaSo  2  +C:\Windows\System32\cmd.exe /c cd
; ... und die folgenden Zeilen laufen dort, bis der Lauf zurueckkehrt:
MoDiMiDoFrSaSo  1  cd
Mo              0  echo Wartezeit 0: abgeschaltet.
; Jedes Kommando haelt den Lauf an, bis es endet; ohne Warten: start "" notepad.exe
