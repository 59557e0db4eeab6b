MoDiMiDoFrSaSo 1 +"C:\Program Files\App\app.exe" -x
Mo 1 +SCAN.EXE
So 1 C:\BAT\NIGHT.BAT
Mo 1 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
So 3601 stop
So 1 nie
Mo 2 
