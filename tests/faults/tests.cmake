# Faults as a user meets them, on the built programs: refused output (also
# every single write of a VELM5 run, failed in turn by a tracer), the end of
# input at every read, the break key at every prompt, and the failure
# report's ways with the message catalogue.
add_executable(fault_tests
  ${CMAKE_CURRENT_LIST_DIR}/faults_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_fault.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_end_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/break_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp)
target_link_libraries(fault_tests PRIVATE velm_test_support velm_test_env GTest::gtest_main)
target_compile_definitions(fault_tests PRIVATE MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt")
add_dependencies(fault_tests ${VELM_PROGRAMS})
velm_discover_tests(fault_tests faults)

# `cmake --install` of this build tree into a temporary prefix, and the
# installed programs run from there.
add_executable(install_tests ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp ${CMAKE_CURRENT_LIST_DIR}/faults_support.cpp)
target_link_libraries(install_tests PRIVATE velm_test_support velm_test_env GTest::gtest_main)
target_compile_definitions(install_tests PRIVATE
  MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt"
  CMAKE_COMMAND="${CMAKE_COMMAND}" PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(install_tests ${VELM_PROGRAMS})
velm_discover_tests(install_tests install)
