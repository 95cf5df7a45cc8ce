# SPDX-License-Identifier: MIT
# The command line of every program, and what --accuracy and --plot add,
# run as a user would.
add_executable(options_tests ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp)
target_link_libraries(options_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(options_tests PRIVATE
  EXPECTED_DIR="${CMAKE_CURRENT_LIST_DIR}/expected"
  MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt"
  VELM_VERSION="${PROJECT_VERSION}")
add_dependencies(options_tests velm3 velm4 velm5 velm5-24)
velm_discover_tests(options_tests end-to-end)
