# GoogleTest for native and cross (mingw-w64 + Wine) builds, plus
# varimux_add_gtest(). Include once, from the tests directory:
#
#   include(${PROJECT_SOURCE_DIR}/cmake/VarimuxGTest.cmake)
#
# Natively this is find_package(GTest) + include(GoogleTest). When cross
# compiling, GoogleTest is built from the sources of Debian's googletest
# package (/usr/src/googletest) with the cross compiler; the same targets
# GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main (and the old
# names GTest::GTest, GTest::Main) are provided. Nothing is downloaded.
include_guard(GLOBAL)
include(GoogleTest)

option(VARIMUX_CROSS_DISCOVER_TESTS
  "Cross builds: one ctest test per test case (gtest_discover_tests through Wine) instead of one per binary"
  OFF)
set(VARIMUX_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources used for cross builds (Debian package googletest)")

if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS "${VARIMUX_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
      "No GoogleTest sources at ${VARIMUX_GTEST_SOURCE_DIR}; "
      "apt-get install googletest, or set VARIMUX_GTEST_SOURCE_DIR")
  endif()
  if(NOT TARGET gtest)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_build_tests OFF CACHE BOOL "" FORCE)
    set(gmock_build_tests OFF CACHE BOOL "" FORCE)
    set(gtest_build_samples OFF CACHE BOOL "" FORCE)
    # Static libraries, whatever BUILD_SHARED_LIBS says for the project.
    set(_varimux_saved_shared "${BUILD_SHARED_LIBS}")
    set(BUILD_SHARED_LIBS OFF)
    add_subdirectory("${VARIMUX_GTEST_SOURCE_DIR}"
                     "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
    set(BUILD_SHARED_LIBS "${_varimux_saved_shared}")
    unset(_varimux_saved_shared)
  endif()
  foreach(_lib IN ITEMS gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_lib})
      add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
    # Warnings in third-party code are not ours to fix.
    target_compile_options(${_lib} PRIVATE -w)
  endforeach()
  unset(_lib)
  if(NOT TARGET GTest::GTest)
    add_library(GTest::GTest ALIAS gtest)
  endif()
  if(NOT TARGET GTest::Main)
    add_library(GTest::Main ALIAS gtest_main)
  endif()
  set(GTest_FOUND TRUE)
  set(GTEST_FOUND TRUE)
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR
      "The tests need GoogleTest (and the benchmarks Google Benchmark): "
      "apt-get install libgtest-dev libbenchmark-dev; "
      "the program alone, as the README's first command builds it, needs neither")
  endif()
endif()

# varimux_add_gtest(<target> [WORKING_DIRECTORY dir] [TIMEOUT seconds]
#                   [DISCOVERY_TIMEOUT seconds]
#                   [EXTRA_ARGS args...] [PROPERTIES prop value ...])
#
# Registers the GoogleTest executable <target> with ctest.
# Native: gtest_discover_tests (one ctest test per TEST/TEST_F, discovered at
#   test time so a failing build step does not break on listing).
# Cross:  one ctest test named <target> that runs the whole binary under Wine
#   (one Wine start per binary instead of one per test case, about 0.1-0.5 s
#   each). Failures still name the failing test cases in the ctest output
#   (--output-on-failure). With -DVARIMUX_CROSS_DISCOVER_TESTS=ON the native
#   behaviour is used instead; gtest_discover_tests works through the Wine
#   wrapper too, it is only slower.
function(varimux_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WORKING_DIRECTORY;TIMEOUT;DISCOVERY_TIMEOUT"
                        "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "varimux_add_gtest: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()

  if(CMAKE_CROSSCOMPILING AND NOT VARIMUX_CROSS_DISCOVER_TESTS)
    # COMMAND <target> makes ctest prepend CMAKE_CROSSCOMPILING_EMULATOR.
    add_test(NAME ${target}
             COMMAND ${target} --gtest_color=no ${arg_EXTRA_ARGS}
             WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}")
    set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
  else()
    set(_props TIMEOUT ${arg_TIMEOUT})
    if(arg_PROPERTIES)
      list(APPEND _props ${arg_PROPERTIES})
    endif()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
      EXTRA_ARGS ${arg_EXTRA_ARGS}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT}
      PROPERTIES ${_props})
  endif()
endfunction()
