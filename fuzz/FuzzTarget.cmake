# brinewick_fuzz_target(<name> <source> <libraries>...), called by each fuzz area folder.
# In the fuzz tree (clang, BRINEWICK_FUZZ): a libFuzzer executable with the seed writer
# and a CTest smoke run of BRINEWICK_FUZZ_SMOKE_SECONDS that starts from its seeds.
# With BRINEWICK_FUZZ_REPLAY set (the test tree of any build): <name>_seeds, the same
# entry point linked with the seed replayer, registered as a plain test.
function(brinewick_fuzz_target name source)
  set(common ${CMAKE_SOURCE_DIR}/fuzz/common)
  if(BRINEWICK_FUZZ_REPLAY)
    set(exe ${name}_seeds)
    add_executable(${exe} ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${common}/SeedReplay.cpp)
    target_include_directories(${exe} PRIVATE ${common})
    target_link_libraries(${exe} PRIVATE ${ARGN})
    target_compile_definitions(${exe} PRIVATE BRINEWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES TIMEOUT 120 ${BRINEWICK_TEST_COMPUTES})
    return()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${common}/SeedWriter.cpp)
  target_include_directories(${name} PRIVATE ${common})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_definitions(${name} PRIVATE BRINEWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}_smoke
           COMMAND ${name} -max_total_time=${BRINEWICK_FUZZ_SMOKE_SECONDS} -rss_limit_mb=2048 -timeout=10 ${corpus})
  set_tests_properties(${name}_smoke PROPERTIES ENVIRONMENT "BRINEWICK_FUZZ_SEEDS=${corpus}" TIMEOUT 120)
endfunction()
