# GoogleTest: Debian's prebuilt package natively; compiled from Debian's
# source in /usr/src/googletest for the cross build, or when the package
# has no CMake files.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# Natively each case is a CTest test of its own, named PREFIX.Suite.Case.
# Under Wine a program is one test: listing its cases would start Wine once
# more per program and configure run, for little gain.
function(mirelle_add_gtest program prefix)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${program} COMMAND ${program})
  else()
    gtest_discover_tests(${program} TEST_PREFIX "${prefix}."
                         DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
