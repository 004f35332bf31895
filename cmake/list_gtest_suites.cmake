# Run after a test executable is linked (cmake -P): lists its tests and writes
# OUTPUT, a CTest file with one entry per test suite ("PREFIXSuite", run as
# --gtest_filter=Suite.*). A suite's cases share one process: a process start
# of a sanitizer-built executable costs more than most cases take. The cases
# of value-parameterized suites ("Instance/Suite") keep one entry each: such
# suites are how a long test is cut into shards that run side by side.
#
# Inputs: TEST_EXECUTABLE, TEST_PREFIX, OUTPUT, WORKING_DIRECTORY,
# BINARY_DIR (QV_BINARY_DIR of the tests), LABELS (;-separated, may be empty).

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# No test reaches a machine beyond loopback: the WMI locator answers every
# other host as unreachable at once.
set(properties "ENVIRONMENT [==[QV_BINARY_DIR=${BINARY_DIR}]==] ENVIRONMENT_MODIFICATION [==[QUORVANTIS_WMI_NO_REMOTE=set:1]==] WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
if(LABELS)
  string(APPEND properties " LABELS [==[${LABELS}]==]")
endif()

set(content "")
set(suite "")
set(parameterized FALSE)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Comments after a name ("  # GetParam() = 3") are not part of it.
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    set(parameterized FALSE)
    if(suite MATCHES "/")
      set(parameterized TRUE)
    elseif(NOT suite MATCHES "^DISABLED_")
      set(name "${TEST_PREFIX}${suite}")
      string(APPEND content "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
      string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
    endif()
  elseif(parameterized AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
    set(name "${TEST_PREFIX}${suite}.${CMAKE_MATCH_1}")
    string(APPEND content "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.${CMAKE_MATCH_1}]==])\n")
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
