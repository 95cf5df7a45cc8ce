# velm_test_env: what test code needs to know about the machine its programs
# run on. Every test target links it.
#
# VELM_EMULATOR is the command that runs a target executable on the build
# machine, its words separated by single blanks: "" in a native build, for
# example "/usr/bin/qemu-aarch64 -L /usr/aarch64-linux-gnu" in the aarch64
# cross build. A test that starts a built program puts these words before the
# program's path.
set(velm_emulator "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    if(word STREQUAL "" OR word MATCHES "[ \t\"\\\\]")
      message(FATAL_ERROR "CMAKE_CROSSCOMPILING_EMULATOR word \"${word}\" is empty or holds a blank, quote or backslash")
    endif()
  endforeach()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " velm_emulator)
endif()

add_library(velm_test_env INTERFACE)
target_compile_definitions(velm_test_env INTERFACE "VELM_EMULATOR=\"${velm_emulator}\"")
