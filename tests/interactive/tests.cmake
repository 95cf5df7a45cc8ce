# SPDX-License-Identifier: MIT
# VELM3 and VELM4 run as a user would: answers from a file or a pipe, and a
# session typed into a terminal.
# The transcripts carry the label end-to-end, the terminal session terminal.
set(tests transcript terminal)
set(labels end-to-end terminal)
foreach(test label IN ZIP_LISTS tests labels)
  set(target interactive_${test}_tests)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${test}_test.cpp)
  target_link_libraries(${target} PRIVATE velm_test_support GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE CASES_DIR="${CMAKE_CURRENT_LIST_DIR}/cases"
                                               MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt")
  add_dependencies(${target} velm3 velm4)
  velm_discover_tests(${target} ${label})
endforeach()
