# SPDX-License-Identifier: MIT
# cmake -DINPUT=file -DOUTPUT=header -P embed.cmake: the file's bytes as the
# array `velm5_transcript` (no terminating zero).
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.\n#pragma once\ninline constexpr char velm5_transcript[] = {${bytes}};\n")
