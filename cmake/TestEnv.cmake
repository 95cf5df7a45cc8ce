# SPDX-License-Identifier: MIT
# Test support: velm_test_env, what test code needs to know about the machine
# its programs run on (every test target links it), and velm_discover_tests.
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

# velm_discover_tests(target label): the test executable `target` builds into
# tests/ of the build tree, and CTest runs each of its test cases with the label `label`,
# so that a case added to the target later carries it too. The labels:
#   unit         one library or routine in isolation; seconds in all
#   end-to-end   the built programs run as a user runs them
#   terminal     a session typed into a real terminal (needs tmux)
#   faults       refused output, end of input, the break key, the catalogue
#   install      the installed tree, the package and the manual pages
#   setup        the prerequisites script and the configure messages
# A case that needs a tool the machine lacks reports itself skipped
# (GTEST_SKIP), with the reason, and never passes.
# Further arguments are more test properties, as name-value pairs.
function(velm_discover_tests target label)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} ${ARGN})
endfunction()
