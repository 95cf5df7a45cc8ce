# SPDX-License-Identifier: MIT
# What the programs do before their first statement: nothing a run does not
# need (bench/process-rounds measures it).
if(CMAKE_NM)
  set(programs $<TARGET_FILE:velm3> $<TARGET_FILE:velm4> $<TARGET_FILE:velm5> $<TARGET_FILE:velm5-24>)
  add_test(NAME Startup.NoStreamsOrCpuProbe
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DPROGRAMS=${programs}"
                   "-DON_REQUEST=$<TARGET_FILE:accuracy>" -P
                   ${CMAKE_CURRENT_LIST_DIR}/no_startup_work.cmake)
  set_tests_properties(Startup.NoStreamsOrCpuProbe PROPERTIES LABELS end-to-end)
endif()
