# cmake -DINPUT=a.md -DOUTPUT=a.txt -P windows_text.cmake: a text as a
# Windows user's editor reads it best: UTF-8 with a byte order mark, lines
# ended by CR LF.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUTPUT} "${bom}${text}")
