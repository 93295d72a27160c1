# Run at build time (cmake -P) to write the build facts the version command
# prints. The file is rewritten only when a fact changes, so an unchanged tree
# does not relink; the date is the time of the build that first saw them.
# Inputs: SOURCE_DIR, OUT, MAJOR, MINOR, PATCH, PRE_RELEASE.

find_package(Git QUIET)
set(commit "")
set(state "")
if(GIT_FOUND)
  # Only a checkout whose top is this source tree counts: a tree copied into
  # some other repository must not report that repository's commit.
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
  endif()
  if(rc EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
      set(commit "")
    endif()
    execute_process(COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
                    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE changes RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0 OR commit STREQUAL "")
      set(state "")
    elseif(changes STREQUAL "")
      set(state "clean")
    else()
      set(state "dirty")
    endif()
  endif()
endif()

set(metadata "$ENV{BUILD_NUMBER}")
# Every fact goes into a C++ string literal.
foreach(fact MAJOR MINOR PATCH PRE_RELEASE metadata)
  string(REPLACE "\\" "\\\\" ${fact} "${${fact}}")
  string(REPLACE "\"" "\\\"" ${fact} "${${fact}}")
  string(REPLACE "\n" "" ${fact} "${${fact}}")
endforeach()
set(facts "${MAJOR}|${MINOR}|${PATCH}|${PRE_RELEASE}|${metadata}|${commit}|${state}")

set(previous "")
if(EXISTS "${OUT}")
  file(STRINGS "${OUT}" previous_lines LIMIT_COUNT 1)
  string(REGEX REPLACE "^// facts: " "" previous "${previous_lines}")
endif()
if(previous STREQUAL facts)
  return()
endif()

# string(TIMESTAMP) honours SOURCE_DATE_EPOCH for reproducible builds.
string(TIMESTAMP date "%a %b %d %H:%M:%S UTC %Y" UTC)

file(WRITE "${OUT}.tmp" "// facts: ${facts}
// Written by the build; do not edit.
#include \"cmd/version/build_info.h\"

namespace tarvex::cmd::version {

const BuildInfo& GetBuildInfo() {
  static const BuildInfo info{\"${MAJOR}\", \"${MINOR}\", \"${PATCH}\", \"${PRE_RELEASE}\",
                              \"${metadata}\", \"${date}\", \"${commit}\", \"${state}\"};
  return info;
}

}  // namespace tarvex::cmd::version
")
file(RENAME "${OUT}.tmp" "${OUT}")
