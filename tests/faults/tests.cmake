# SPDX-License-Identifier: MIT
# Faults as a user meets them, on the built programs against the real system:
# refused output (a full device, a gone reader, a file-size limit), a
# non-blocking pipe, the end of input at every read and input that cannot be
# read, the break key at every prompt and with blocked streams, and the
# catalogue's places and kinds; VELM5's plot file when the run around it
# goes wrong.
add_library(velm_fault_support STATIC ${CMAKE_CURRENT_LIST_DIR}/faults_support.cpp)
target_link_libraries(velm_fault_support PUBLIC velm_test_support)
target_compile_definitions(velm_fault_support PUBLIC MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt")

add_executable(fault_tests
  ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_end_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/break_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plot_file_test.cpp)
target_link_libraries(fault_tests PRIVATE velm_fault_support velm_test_env GTest::gtest_main)
add_dependencies(fault_tests ${VELM_PROGRAMS})
velm_discover_tests(fault_tests faults)

# The installed tree: `cmake --install` of this build tree into a temporary
# prefix, and the Debian package unpacked into a temporary root, with the
# installed programs run from there; lintian on the package; the manual
# pages as configured into man/ of the build tree. The package is made once, by the test
# package.build, in a static native build (the package's configuration);
# other builds report the package's cases as skipped.
set(package_file "")
set(package_fixture "")
if(VELM_PACKAGE_FILE AND VELM_STATIC AND NOT VELM_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  set(package_file ${VELM_PACKAGE_FILE})
  cmake_path(GET package_file PARENT_PATH package_dir)
  add_test(NAME package.build
           COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake -B ${package_dir})
  set_tests_properties(package.build PROPERTIES FIXTURES_SETUP velm_package LABELS install)
  set(package_fixture FIXTURES_REQUIRED velm_package)
endif()
add_executable(install_tests ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp)
target_link_libraries(install_tests PRIVATE velm_fault_support velm_test_env GTest::gtest_main)
target_compile_definitions(install_tests PRIVATE
  LICENSE_FILE="${PROJECT_SOURCE_DIR}/LICENSE"
  MAN_DIR="${PROJECT_BINARY_DIR}/man"
  REPORT_ADDRESS="${VELM_REPORT_ADDRESS}"
  VELM_PACKAGE_FILE="${package_file}"
  CMAKE_COMMAND="${CMAKE_COMMAND}" PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(install_tests ${VELM_PROGRAMS})
velm_discover_tests(install_tests install ${package_fixture})
