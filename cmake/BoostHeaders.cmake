# SPDX-License-Identifier: MIT
# velm_boost_headers: Boost's header-only libraries (Multiprecision) for the
# accuracy report. A native build takes them from the installed package.
# A cross build (aarch64, the browser) gets the host's boost/ header folder
# and nothing else: a directory in the build tree that holds only a link to
# it goes on the include path, since the host's whole include directory
# would let its headers shadow the target's.
add_library(velm_boost_headers INTERFACE)
string(CONCAT velm_boost_missing "The accuracy report needs Boost's headers (Boost.Multiprecision): "
                                  "install Debian's libboost-dev, or run tools/install-prerequisites programs")
if(CMAKE_CROSSCOMPILING)
  find_path(VELM_HOST_BOOST_INCLUDE boost/multiprecision/cpp_int.hpp
            PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT VELM_HOST_BOOST_INCLUDE)
    message(FATAL_ERROR "${velm_boost_missing} (a cross build takes the host's headers)")
  endif()
  set(velm_boost_dir ${PROJECT_BINARY_DIR}/boost-headers)
  file(MAKE_DIRECTORY ${velm_boost_dir})
  file(CREATE_LINK ${VELM_HOST_BOOST_INCLUDE}/boost ${velm_boost_dir}/boost SYMBOLIC)
  target_include_directories(velm_boost_headers SYSTEM INTERFACE ${velm_boost_dir})
else()
  find_package(Boost 1.74 QUIET)
  if(NOT Boost_FOUND)
    message(FATAL_ERROR "${velm_boost_missing}")
  endif()
  target_link_libraries(velm_boost_headers INTERFACE Boost::headers)
endif()
