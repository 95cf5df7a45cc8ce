# SPDX-License-Identifier: MIT
# The answer files of examples/, run as README shows them: each one's
# transcript against tests/examples/expected.
add_executable(examples_tests ${CMAKE_CURRENT_LIST_DIR}/examples_test.cpp)
target_link_libraries(examples_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(examples_tests PRIVATE EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
                                                  EXPECTED_DIR="${CMAKE_CURRENT_LIST_DIR}/expected")
add_dependencies(examples_tests velm3 velm4)
velm_discover_tests(examples_tests end-to-end)
