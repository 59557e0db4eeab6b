# Runs a GoogleTest binary as a single ctest test and fails it unless the
# binary ran at least one test and none of them failed: its exit status
# alone would read "passed" for a binary that ran no test at all.
#   cmake -DEMULATOR=<runner or empty> -DBINARY=<test binary> -P gtest_counted.cmake
execute_process(COMMAND ${EMULATOR} ${BINARY}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output
                ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${BINARY} ended with status ${status}")
endif()
string(REGEX MATCH "\\[  PASSED  \\] ([0-9]+) tests?\\." passed "${output}")
if(NOT passed)
  message(FATAL_ERROR "${BINARY} did not report its passed tests")
endif()
set(count ${CMAKE_MATCH_1})
if(count EQUAL 0)
  message(FATAL_ERROR "${BINARY} ran no test")
endif()
if(output MATCHES "\\[  FAILED  \\]")
  message(FATAL_ERROR "${BINARY} reports failed tests")
endif()
message(STATUS "${BINARY}: ${count} tests passed")
