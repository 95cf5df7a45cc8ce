# SPDX-License-Identifier: MIT
# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu; the target
# binaries run under qemu-user with the cross sysroot /usr/aarch64-linux-gnu.
#
# Debian's cross compiler knows its own sysroot (headers and libraries under
# /usr/aarch64-linux-gnu), so CMAKE_SYSROOT stays unset: setting it would point
# the compiler at /usr/aarch64-linux-gnu/usr/include, which does not exist.
# Nothing here selects code paths or changes floating-point code generation:
# the project's own compile options apply unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELM_CROSS_TRIPLE aarch64-linux-gnu)
set(VELM_CROSS_SYSROOT /usr/${VELM_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${VELM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELM_CROSS_TRIPLE}-g++)

# Libraries, headers and packages come from the target's sysroot only, so that
# nothing of the host (its GoogleTest or Benchmark, say) is picked up; programs
# are the host's.
set(CMAKE_FIND_ROOT_PATH ${VELM_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and test discovery run every target executable through the emulator.
# An absolute path, so that test code can spawn it without a PATH search.
find_program(VELM_QEMU_AARCH64 qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELM_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 not found: install Debian's qemu-user (or run .ci/cross-check)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELM_QEMU_AARCH64} -L ${VELM_CROSS_SYSROOT})
