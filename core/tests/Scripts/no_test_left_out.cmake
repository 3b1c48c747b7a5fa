# Fails when the program lists a test that FILTER (a negative filter of every entry's suites) leaves
# in: such a test belongs to no ctest entry and would never run.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result})")
endif()
# gtest_main announces itself before the list.
string(REGEX REPLACE "Running main\\(\\) from [^\n]*" "" listed "${listed}")
string(STRIP "${listed}" listed)
if(NOT listed STREQUAL "")
  message(FATAL_ERROR "Tests of ${PROGRAM} in no entry (their suites were not found in their folder's sources):\n${listed}")
endif()
