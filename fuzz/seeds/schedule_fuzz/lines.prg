Mo 10
Di 5 b
Mo++x
Mo 5 +   C:\x\y.exe   
   ;Mo 5 c
	;Mo 5 d