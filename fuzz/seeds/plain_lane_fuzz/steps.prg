Di 5 echo 0
Di 5 cd TOOLS
Di 5 SCAN x
Mi 5 cd \NODIR
Mi 1 RUN
Do 3601 echo stopp
Do 1 echo
Fr 0 aus
Fr 9999999 lang
Sa 5 E:
Sa 2 C:
So 5 +SCAN.EXE
So 5  echo zwei
Di 2 cd ..
Di 1 SCAN
