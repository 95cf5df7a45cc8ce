# SPDX-License-Identifier: MIT
# Checks the order of the record layer's folders: a file in one of them
# includes from its own folder and the folders below it only, the platform
# interface (records/platform.h, at the bottom with base/) and, in the OS
# layer, the catalogue that the browser build generates. Linking cannot tell:
# a static library's missing symbols are looked for only when a program is
# linked, where the records target brings every layer.
#
#   cmake -DROOT=<source root> -P records/check_layers.cmake
#
# Prints each include that points elsewhere and fails if there is one.
set(layers base os conversions statements run)
set(faults 0)
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE files "${ROOT}/records/${layer}/*.h" "${ROOT}/records/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" path "${line}")
      set(allowed FALSE)
      if(path STREQUAL "records/platform.h" OR (layer STREQUAL "os" AND path STREQUAL "records/catalogue_bytes.inc"))
        set(allowed TRUE)
      elseif(path MATCHES "^records/([a-z]+)/")
        list(FIND layers ${CMAKE_MATCH_1} included)
        if(included GREATER_EQUAL 0 AND included LESS_EQUAL rank)
          set(allowed TRUE)
        endif()
      endif()
      if(NOT allowed)
        file(RELATIVE_PATH name ${ROOT} ${file})
        message("${name}: includes ${path}, which is not in records/${layer}/ or below it")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "records: ${faults} include(s) against the order ${layers}")
endif()
