# SPDX-License-Identifier: MIT
# Writes the bytes of INPUT to OUTPUT as a comma-separated list of numbers,
# for the initialiser of a char array:
#   cmake -DINPUT=file -DOUTPUT=file.inc -P EmbedBytes.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "${bytes}\n")
