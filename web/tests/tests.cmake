# SPDX-License-Identifier: MIT
# The browser tests (label "browser", run by ctest --preset wasm): headless
# Chromium against the page served from build-wasm/web by a throwaway local
# server, compared with the native programs of VELM_NATIVE_BIN.
set(VELM_NATIVE_BIN "${PROJECT_SOURCE_DIR}/build-default/bin" CACHE PATH
    "The native build's programs, which the browser's runs are compared with")
find_program(CHROMIUM NAMES chromium chromium-browser)
if(NOT CHROMIUM)
  message(FATAL_ERROR "The browser tests need Chromium: install Debian's chromium, "
                      "or build the page alone with -DVELM_BROWSER_TESTS=OFF.")
endif()
set(browser_test_environment
    VELM_WEB_DIR=${web_dir} VELM_NATIVE_BIN=${VELM_NATIVE_BIN} VELM_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    VELM_CHROMIUM=${CHROMIUM} VELM_NODE_MODULES=${npm_dir}/node_modules)
foreach(test IN ITEMS same_bytes interactive)
  add_test(NAME browser_${test} COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/${test}.mjs)
  set_tests_properties(browser_${test} PROPERTIES LABELS browser TIMEOUT 900
                       ENVIRONMENT "${browser_test_environment}")
endforeach()

# The conversions of the browser build against the independent reference: a
# sample of 2^26 bit patterns spread over every exponent, under node. Two
# threads: the reference's strings make every thread wait on the module's
# one allocator lock, and more threads only wait longer.
add_test(NAME browser_conversion_sweep COMMAND ${NODE} $<TARGET_FILE:real_sweep> --threads 2 --sample 67108864)
set_tests_properties(browser_conversion_sweep PROPERTIES LABELS browser TIMEOUT 900)
