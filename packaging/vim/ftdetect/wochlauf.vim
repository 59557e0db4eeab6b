" The weekly schedule of wochlauf(1), see WOCHLAUF.PRG(5). It is read with CR
" LF line ends only, so a schedule is always written back with them.
autocmd BufNewFile,BufRead WOCHLAUF.PRG,Wochlauf.prg,wochlauf.prg
      \ set filetype=wochlauf | silent! setlocal fileformat=dos
