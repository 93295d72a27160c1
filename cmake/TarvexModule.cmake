# tarvex_module(NAME DEPS dep... PRIVATE_DEPS dep... TEST_DEPS dep... [SHARDS n]
#               [TEST_PROPERTIES prop value...]) makes the static library
# tarvex_NAME from the *.cc files of the current directory and, when *_test.cc
# files exist, the test executable NAME_test registered with ctest (as n
# entries with SHARDS, see tarvex_add_gtest; TEST_PROPERTIES go to each).
# DEPS are the libraries the module's headers include (its users get them
# too); PRIVATE_DEPS those only its .cc files use. Sources are found by
# globbing so that adding a file needs no edit here.

function(tarvex_apply_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(TARVEX_WERROR)
    # GCC 12's flow-based string warnings misfire inside libstdc++ itself;
    # they stay warnings.
    target_compile_options(${target} PRIVATE -Werror -Wno-error=restrict -Wno-error=stringop-overflow
                                             -Wno-error=array-bounds -Wno-error=maybe-uninitialized)
  endif()
  if(TARVEX_SANITIZE)
    # Each test executable links most of the tree, with the sanitizers' data
    # for every check: line tables (all a report needs, not full debug
    # information), dropped unused sections and no position independence
    # (whose relocations were a quarter of each file) took the build from
    # 12 to 9.5 GB of disk, which a CI machine's disk notices.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined -g1 -ffunction-sections
                                             -fdata-sections)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined -no-pie -Wl,--gc-sections)
  endif()
endfunction()

# tarvex_add_gtest(NAME TARGET [SHARDS n] [ENVIRONMENT var=value...]
#                  [PROPERTIES prop value...]) registers a GoogleTest binary
# with ctest so that a run whose tests passed but some skipped reads as
# "Skipped", not "Passed"; scripts/skipped-tests.sh then names them.
#
# With SHARDS n (n > 1) the binary is registered as n entries NAME_1ofn ..
# NAME_nofn, each running every n-th test through GoogleTest's own sharding
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), so that one long suite no longer
# sets the wall time of a parallel ctest run. `ctest -R NAME` still selects
# them all. Shard a suite only when its tests start their peers themselves: a
# peer started once per suite would be started again in every shard.
# PROPERTIES (RESOURCE_LOCK, PROCESSORS, ...) apply to every entry. An entry
# that hangs fails after TARVEX_TEST_TIMEOUT seconds instead of holding up the
# whole run; PROPERTIES TIMEOUT n overrides it.
set(TARVEX_TEST_TIMEOUT 300 CACHE STRING "seconds after which ctest ends a GoogleTest entry")
function(tarvex_add_gtest name target)
  cmake_parse_arguments(G "" "SHARDS" "ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT G_SHARDS)
    set(G_SHARDS 1)
  endif()
  if(NOT G_SHARDS MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "tarvex_add_gtest(${name}): SHARDS must be a positive number, not \"${G_SHARDS}\"")
  endif()
  set(entries)
  if(G_SHARDS EQUAL 1)
    list(APPEND entries ${name})
    add_test(NAME ${name} COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/run-gtest.sh"
                                  "${CMAKE_BINARY_DIR}/skipped-tests/${name}.txt" $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${TARVEX_TEST_TIMEOUT} ENVIRONMENT
                                            "${G_ENVIRONMENT}")
  else()
    foreach(i RANGE 1 ${G_SHARDS})
      set(entry ${name}_${i}of${G_SHARDS})
      math(EXPR index "${i} - 1")
      list(APPEND entries ${entry})
      # Each shard has its own skip file, so that none overwrites another's.
      add_test(NAME ${entry} COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/run-gtest.sh"
                                     "${CMAKE_BINARY_DIR}/skipped-tests/${entry}.txt" $<TARGET_FILE:${target}>)
      set_tests_properties(${entry} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${TARVEX_TEST_TIMEOUT} ENVIRONMENT
                                               "${G_ENVIRONMENT};GTEST_TOTAL_SHARDS=${G_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endif()
  if(G_PROPERTIES)
    set_tests_properties(${entries} PROPERTIES ${G_PROPERTIES})
  endif()
endfunction()

function(tarvex_module name)
  cmake_parse_arguments(M "" "SHARDS" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cc")
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc")
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  if(NOT sources)
    # A module still made only of headers.
    add_library(tarvex_${name} INTERFACE)
    target_include_directories(tarvex_${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(tarvex_${name} INTERFACE ${M_DEPS} ${M_PRIVATE_DEPS})
  else()
    add_library(tarvex_${name} STATIC ${sources})
    target_include_directories(tarvex_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(tarvex_${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    target_compile_definitions(tarvex_${name} PUBLIC BOOST_ALL_NO_LIB BOOST_ASIO_NO_DEPRECATED)
    tarvex_apply_options(tarvex_${name})
  endif()
  if(tests)
    add_executable(${name}_test ${tests})
    # tarvex_test_files (tests/support/files.h): temporary directories, source files.
    target_link_libraries(${name}_test PRIVATE tarvex_${name} ${M_TEST_DEPS} tarvex_test_files GTest::gmock_main)
    # Fixtures are found from the build tree too, outside ctest.
    target_compile_definitions(${name}_test PRIVATE TARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    tarvex_apply_options(${name}_test)
    tarvex_add_gtest(${name}_test ${name}_test SHARDS ${M_SHARDS} ENVIRONMENT "TARVEX_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                     PROPERTIES ${M_TEST_PROPERTIES})
  endif()
endfunction()
