# SPDX-License-Identifier: MIT
# Setting up: tools/install-prerequisites against a scripted dpkg and apt
# (--dry-run), what it installs and when it updates the package lists
# first; and what configuring says when a package is missing.
add_executable(install_prerequisites_tests ${CMAKE_CURRENT_LIST_DIR}/install_prerequisites_test.cpp)
target_link_libraries(install_prerequisites_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(install_prerequisites_tests PRIVATE
  SCRIPT="${PROJECT_SOURCE_DIR}/tools/install-prerequisites")
velm_discover_tests(install_prerequisites_tests setup)

# Configuring without Boost, GoogleTest or Google Benchmark stops with a
# message that names the Debian package and the script (CMake wraps the
# message, hence the blanks or line ends between the words).
if(NOT CMAKE_CROSSCOMPILING)
  set(packages Boost GTest benchmark)
  set(options "-DVELM_TESTS=OFF -DVELM_BENCH=OFF" "-DVELM_TESTS=ON -DVELM_BENCH=OFF" "-DVELM_TESTS=OFF -DVELM_BENCH=ON")
  set(messages "libboost-dev,[ \n]+or[ \n]+run[ \n]+tools/install-prerequisites[ \n]+programs"
               "libgtest-dev[ \n]+\\(tools/install-prerequisites[ \n]+tests"
               "libbenchmark-dev[ \n]+\\(tools/install-prerequisites[ \n]+tests\\)")
  foreach(package option message IN ZIP_LISTS packages options messages)
    separate_arguments(option)
    set(dir ${PROJECT_BINARY_DIR}/configure-without-${package})
    add_test(NAME configure.without_${package}
             COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${dir} -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON
                     -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} ${option})
    set_tests_properties(configure.without_${package} PROPERTIES LABELS setup PASS_REGULAR_EXPRESSION "${message}"
                         FIXTURES_REQUIRED configure_without_${package})
    add_test(NAME configure.without_${package}.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
    set_tests_properties(configure.without_${package}.clean PROPERTIES LABELS setup
                         FIXTURES_SETUP configure_without_${package})
  endforeach()
endif()

# tools/performance-table writing and checking its tables from measurements
# the test writes (--from): nothing is measured.
add_executable(performance_table_tests ${CMAKE_CURRENT_LIST_DIR}/performance_table_test.cpp)
target_link_libraries(performance_table_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(performance_table_tests PRIVATE
  SCRIPT="${PROJECT_SOURCE_DIR}/tools/performance-table")
velm_discover_tests(performance_table_tests unit)
