; Beispielplan fuer WOCHLAUF: Tage, Wartezeit in Sekunden, Kommando.
; Jede Zeile endet mit CR LF; ";" leitet einen Kommentar ein.
MoDiMiDoFrSaSo  2  echo Guten Tag, der Wochenplan laeuft.
MoDiMiDoFr      2  echo Einen guten Arbeitstag!
Sa,So           2  echo Schoenes Wochenende!
MoDiMiDoFrSaSo  2  gruss.bat
; "+" startet das Programm in seinem eigenen Verzeichnis:
MoDiMiDoFrSaSo  2  +C:\bin\pwd
MoDiMiDoFrSaSo  1  pwd
Mo              0  echo Wartezeit 0: abgeschaltet.
; Jedes Kommando haelt den Lauf an, bis es endet; ohne Warten: setsid -f thunderbird
