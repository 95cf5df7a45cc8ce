# Faults as a user meets them, on the built programs against the real system:
# refused output (a full device, a gone reader, a file-size limit), a
# non-blocking pipe, the end of input at every read and input that cannot be
# read, the break key at every prompt and with blocked streams, and the
# catalogue's places and kinds. And `cmake --install` of this build tree into
# a temporary prefix, with the installed programs run from there.
add_library(velm_fault_support STATIC ${CMAKE_CURRENT_LIST_DIR}/faults_support.cpp)
target_link_libraries(velm_fault_support PUBLIC velm_test_support)
target_compile_definitions(velm_fault_support PUBLIC MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt")

add_executable(fault_tests
  ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_end_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/break_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp)
add_executable(install_tests ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp)
target_compile_definitions(install_tests PRIVATE
  CMAKE_COMMAND="${CMAKE_COMMAND}" PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
foreach(t IN ITEMS fault_tests install_tests)
  target_link_libraries(${t} PRIVATE velm_fault_support velm_test_env GTest::gtest_main)
  foreach(program IN ITEMS velm5 velm5-24 velm3 velm4)
    if(TARGET ${program})
      add_dependencies(${t} ${program})
    endif()
  endforeach()
  set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${t} DISCOVERY_TIMEOUT 60)
endforeach()
