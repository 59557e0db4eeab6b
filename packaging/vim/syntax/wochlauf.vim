" Vim syntax file for the weekly schedule WOCHLAUF.PRG of wochlauf(1).
" A line is "days wait command", the fields parted by blanks only: a tab in
" the days or the wait field is shown as an error, since the tool reads it as
" part of the field.
if exists("b:current_syntax")
  finish
endif

syn case match

syn match wochlaufComment /^ *;.*$/
syn match wochlaufDays /^ *[^ ;][^ ]*/ contains=wochlaufDay,wochlaufTab nextgroup=wochlaufGapWait
syn match wochlaufDay /Mo\|Di\|Mi\|Do\|Fr\|Sa\|So/ contained
syn match wochlaufGapWait / \+/ contained nextgroup=wochlaufWait
syn match wochlaufWait /[^ ]\+/ contained contains=wochlaufTab nextgroup=wochlaufGapCommand
syn match wochlaufGapCommand / \+/ contained nextgroup=wochlaufPlus,wochlaufCommand
syn match wochlaufCommand /.*$/ contained contains=wochlaufBatch,wochlaufQuoted
syn match wochlaufBatch /\.bat/ contained
syn region wochlaufQuoted start=/"/ end=/"/ contained oneline contains=wochlaufBatch
" After the command, so that a leading "+" is matched as its own item.
syn match wochlaufPlus / *+/ contained nextgroup=wochlaufCommand
syn match wochlaufTab /\t/ contained

hi def link wochlaufComment Comment
hi def link wochlaufDays Normal
hi def link wochlaufDay Type
hi def link wochlaufWait Number
hi def link wochlaufPlus Special
hi def link wochlaufCommand Statement
hi def link wochlaufBatch PreProc
hi def link wochlaufQuoted String
hi def link wochlaufTab Error

let b:current_syntax = "wochlauf"
