# SPDX-License-Identifier: MIT
# VELM5, both builds, run as a user would.
add_executable(velm5_tests ${CMAKE_CURRENT_LIST_DIR}/velm5_test.cpp)
target_link_libraries(velm5_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(velm5_tests PRIVATE EXPECTED_DIR="${CMAKE_CURRENT_LIST_DIR}/expected"
                                               MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt")
add_dependencies(velm5_tests velm5 velm5-24)
velm_discover_tests(velm5_tests end-to-end)

add_executable(velm5_hilbert_tests ${CMAKE_CURRENT_LIST_DIR}/hilbert_test.cpp ${PROJECT_SOURCE_DIR}/programs/velm5/hilbert.cpp)
target_compile_definitions(velm5_hilbert_tests PRIVATE VELM5_NMAX=32)
target_link_libraries(velm5_hilbert_tests PRIVATE records GTest::gtest_main)
velm_discover_tests(velm5_hilbert_tests unit)

add_executable(velm5_plot_tests ${CMAKE_CURRENT_LIST_DIR}/plot_test.cpp ${PROJECT_SOURCE_DIR}/programs/velm5/plot.cpp)
target_compile_definitions(velm5_plot_tests PRIVATE VELM5_NMAX=32)
target_link_libraries(velm5_plot_tests PRIVATE accuracy velm_command_line velm_scripted_platform GTest::gtest_main)
velm_discover_tests(velm5_plot_tests unit)

# Each build's routines in-process, on the scripted platform: every write of
# a whole run refused in turn. One executable per build, told apart by the
# prefix of their test names.
foreach(build IN ITEMS velm5 velm5-24)
  string(REPLACE "-" "_" name ${build})
  add_executable(${name}_walk_tests ${CMAKE_CURRENT_LIST_DIR}/walk_test.cpp)
  target_link_libraries(${name}_walk_tests PRIVATE ${build}_routines velm_scripted_platform velm_fault_support
                                                   GTest::gtest_main)
  target_compile_definitions(${name}_walk_tests PRIVATE EXPECTED_FILE="${CMAKE_CURRENT_LIST_DIR}/expected/${build}.out")
  set_target_properties(${name}_walk_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name}_walk_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "${build}:" PROPERTIES LABELS faults)
endforeach()
