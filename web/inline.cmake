# SPDX-License-Identifier: MIT
# Writes the page's index.html with its style sheet and scripts inside it:
# every request costs the page's start more than its bytes do.
#
#   cmake -DSOURCE_DIR=web -DMODULE_DIR=build-wasm/web -DPROGRAMS=velm3-plain,velm4-plain
#         -DHELD=velm3-plain -DBASE64=/usr/bin/base64
#         -DOUTPUT=build-wasm/web/index.html -P web/inline.cmake
#
# Each module script (MODULE_DIR/NAME.js) defines its factory create_NAME.
# When the scripts of PROGRAMS, the plain modules, differ in nothing but
# their names, as they do when the modules import the same calls from the
# page, the page holds that script once, as create_velm_program, and
# fetches no script of a plain module; otherwise it fetches each when its
# module is chosen, as it always does for the modules with the accuracy
# report.
#
# The module HELD (the page's own choice of program, run without options)
# goes into the page too, base64 in <script type="application/wasm"
# id="HELD.wasm"> at the top of its head: a run of it needs no request, and
# starts in the task that runs the page's script.
file(READ ${SOURCE_DIR}/index.html page)

set(shared_factory "")
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
foreach(program IN LISTS PROGRAMS)
  file(READ ${MODULE_DIR}/${program}.js script)
  string(REPLACE "-" "_" factory "create_${program}")
  string(REPLACE "${factory}" "create_velm_program" script "${script}")
  string(REPLACE "wasmBinaryFile=\"${program}.wasm\"" "wasmBinaryFile=\"\"" script "${script}")
  if(shared_factory STREQUAL "")
    set(shared_factory "${script}")
  elseif(NOT shared_factory STREQUAL script)
    message(STATUS "The module scripts of ${PROGRAMS} differ: the page fetches each")
    set(shared_factory "")
    break()
  endif()
endforeach()
foreach(tag IN ITEMS "<link rel=\"stylesheet\" href=\"style.css\">" "<script src=\"console.js\"></script>"
                     "<script src=\"page.js\"></script>")
  string(REGEX MATCH "(href|src)=\"([^\"]+)\"" _ "${tag}")
  set(name ${CMAKE_MATCH_2})
  string(FIND "${page}" "${tag}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html has no ${tag}")
  endif()
  file(READ ${SOURCE_DIR}/${name} text)
  if(name MATCHES "[.]css$")
    set(element "<style>\n${text}</style>")
  else()
    string(FIND "${text}" "</script" closing)
    if(NOT closing EQUAL -1)
      message(FATAL_ERROR "${name} holds \"</script\", which would end its element inside index.html")
    endif()
    set(element "<script>\n${text}</script>")
    if(name STREQUAL "console.js" AND NOT shared_factory STREQUAL "")
      set(element "<script>\n${shared_factory}</script>\n${element}")
    endif()
  endif()
  string(REPLACE "${tag}" "${element}" page "${page}")
endforeach()
if(DEFINED HELD)
  execute_process(COMMAND ${BASE64} -w 0 ${MODULE_DIR}/${HELD}.wasm OUTPUT_VARIABLE held COMMAND_ERROR_IS_FATAL ANY)
  set(head "<meta charset=\"utf-8\">")
  string(FIND "${page}" "${head}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html has no ${head}")
  endif()
  string(REPLACE "${head}" "${head}\n<script type=\"application/wasm\" id=\"${HELD}.wasm\">${held}</script>" page "${page}")
endif()
file(WRITE ${OUTPUT} "${page}")
