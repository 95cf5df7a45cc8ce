# SPDX-License-Identifier: MIT
# tools/install-prerequisites against a scripted dpkg and apt (--dry-run):
# what it installs, and when it updates the package lists first.
add_executable(install_prerequisites_tests ${CMAKE_CURRENT_LIST_DIR}/install_prerequisites_test.cpp)
target_link_libraries(install_prerequisites_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(install_prerequisites_tests PRIVATE
  SCRIPT="${PROJECT_SOURCE_DIR}/tools/install-prerequisites")
velm_discover_tests(install_prerequisites_tests unit)
