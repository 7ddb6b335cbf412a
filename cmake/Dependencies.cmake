# Every third-party library, found once here and used by target name elsewhere.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(BZip2 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(box2d REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(GTest REQUIRED)
if(BRINEWICK_BENCH)
  find_package(benchmark REQUIRED)
endif()
# cpp-httplib is a shared library here: its compile flags must come from pkg-config.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The server's web listener (tests and test clients keep the HTTP library above).
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)

# Adds every child folder of the calling folder that has a CMakeLists.txt.
function(brinewick_add_children)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# brinewick_unity(TARGET): the target's sources compiled in batches of eight files, each batch
# one unit, so the shared headers are parsed and their templates compiled once a batch instead
# of once a file (about half the build time of the libraries). The unnamed namespaces of the
# files of one batch are one scope: a helper two files both need is shared, not copied.
# BRINEWICK_UNITY_BATCH=0 puts each library into one unit: the check that no two files of a
# library define the same internal name, whichever batches they fall into.
option(BRINEWICK_UNITY "Compile the libraries in batches of files" ON)
set(BRINEWICK_UNITY_BATCH 8 CACHE STRING "Files per unity batch (0: the whole library)")
function(brinewick_unity target)
  if(BRINEWICK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRINEWICK_UNITY_BATCH})
    # A file's own unnamed types count as a header's once it is included into a batch.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# How ctest places a test: scripts/test hands it one slot of the resource "cores" per core, and
# a test that computes takes one, so a test that mostly waits (a whole session on the real
# clock) runs beside them instead of holding a core. The waiting ones start first.
set(BRINEWICK_TEST_COMPUTES RESOURCE_GROUPS cores:1)
set(BRINEWICK_TEST_WAITS_ON_WALL_TIME COST 1000)

# brinewick_test(NAME LIBS...): one gtest executable from the .cpp files of the calling folder.
# A folder whose tests run whole sessions may set BRINEWICK_TEST_TIMEOUT (seconds) first, and
# BRINEWICK_TEST_WAITS when they spend that time waiting rather than computing.
function(brinewick_test name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "${name}: no test sources yet")
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE BRINEWICK_CONTENT_DIR="${BRINEWICK_CONTENT_DIR}" BRINEWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(timeout 120)
  if(DEFINED BRINEWICK_TEST_TIMEOUT)
    set(timeout ${BRINEWICK_TEST_TIMEOUT})
  endif()
  # The test framework and the JSON library are in nearly every unit: parsed once per suite.
  list(LENGTH sources count)
  if(count GREATER_EQUAL 4)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>)
  endif()
  # Tests of the server may run it on the PostgreSQL test cluster (tests/support); a folder
  # whose tests always need that cluster sets BRINEWICK_TEST_PG first.
  if("bw_server" IN_LIST ARGN)
    target_link_libraries(${name} PRIVATE bw_test_pg)
  endif()
  set(schedule ${BRINEWICK_TEST_COMPUTES})
  if(BRINEWICK_TEST_WAITS)
    set(schedule ${BRINEWICK_TEST_WAITS_ON_WALL_TIME})
  endif()
  if(BRINEWICK_TEST_PG)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} ${schedule} FIXTURES_REQUIRED pgcluster)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} ${schedule})
  endif()
endfunction()
