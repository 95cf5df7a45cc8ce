# SPDX-License-Identifier: MIT
# GoogleTest for a cross build, built with the cross toolchain from the sources
# that Debian's googletest package installs. Hooked in by the aarch64 preset
# right after project(); the later find_package(GTest) is then answered by
# these targets (GTest::gtest, GTest::gtest_main, GTest::gmock, ...), the same
# names the host's installed package provides.
include(FetchContent)

set(VELM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
if(NOT EXISTS ${VELM_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${VELM_GTEST_SOURCE_DIR}: install Debian's googletest package")
endif()

# Part of this build only: nothing of it is installed.
set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project" FORCE)

FetchContent_Declare(GTest SOURCE_DIR ${VELM_GTEST_SOURCE_DIR} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
