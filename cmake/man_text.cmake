# Renders one man page as a Windows text: UTF-8 with a byte order mark, so
# that Notepad takes it for UTF-8, and CR LF line ends.
#   cmake -DGROFF=... -DPAGE=man/wochlauf.1 -DOUTPUT=wochlauf.txt -P man_text.cmake
# Minus and hyphen come out as the ASCII "-", so that a command copied from
# the text still works.
file(READ "${PAGE}" page)
file(WRITE "${OUTPUT}.roff" ".char \\- \\N'45'\n.char - \\N'45'\n.char \\(aq \\N'39'\n${page}")
execute_process(COMMAND "${GROFF}" -t -man -Tutf8 -P-c -P-b -P-o -P-u "${OUTPUT}.roff"
                OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.roff")
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUTPUT}" "${bom}${text}")
