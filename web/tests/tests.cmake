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
# The test driver from npm (puppeteer-core), pinned by package-lock.json and
# installed into the build tree; the page itself needs nothing from npm.
find_program(NODE node)
find_program(NPM npm)
if(NOT NODE OR NOT NPM)
  message(FATAL_ERROR "The browser tests need node and npm: install Debian's nodejs and npm "
                      "(tools/install-prerequisites browser installs those of them that are missing), "
                      "or build the page alone with -DVELM_BROWSER_TESTS=OFF.")
endif()
set(npm_dir ${PROJECT_BINARY_DIR}/npm)
set(npm_stamp ${npm_dir}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${npm_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/../package.json
          ${CMAKE_CURRENT_LIST_DIR}/../package-lock.json ${npm_dir}
  COMMAND ${NPM} ci --prefix ${npm_dir} --no-audit --no-fund --loglevel=error
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../package.json ${CMAKE_CURRENT_LIST_DIR}/../package-lock.json
  COMMENT "npm ci: the browser tests' driver")
add_custom_target(browser_test_driver ALL DEPENDS ${npm_stamp})

set(browser_test_environment
    VELM_WEB_DIR=${web_dir} VELM_NATIVE_BIN=${VELM_NATIVE_BIN} VELM_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    VELM_CHROMIUM=${CHROMIUM} VELM_NODE_MODULES=${npm_dir}/node_modules)
foreach(test IN ITEMS same_bytes interactive first_prompt)
  add_test(NAME browser_${test} COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/${test}.mjs)
  set_tests_properties(browser_${test} PROPERTIES LABELS browser TIMEOUT 900
                       ENVIRONMENT "${browser_test_environment}")
endforeach()
# The page's timings: alone, so that the other tests' browsers do not share
# its cores.
set_tests_properties(browser_first_prompt PROPERTIES RUN_SERIAL TRUE)

# The conversions of the browser build against the independent reference: a
# sample of 2^26 bit patterns spread over every exponent, under node. Two
# threads: the reference's strings make every thread wait on the module's
# one allocator lock, and more threads only wait longer.
add_test(NAME browser_conversion_sweep COMMAND ${NODE} $<TARGET_FILE:real_sweep> --threads 2 --sample 67108864)
set_tests_properties(browser_conversion_sweep PROPERTIES LABELS browser TIMEOUT 900)
