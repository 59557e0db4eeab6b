; Wochenplan: Tage, Wartezeit in Sekunden, Kommando
MoDiMiDoFr  5   c:\batch\backup.bat

Mo,Fr      30   +"C:\Programme\Viren Scan\scan.exe" /alle
So        120   defrag c: -f
Sa          0   c:\batch\test.bat
Di   abc   notepad
