# Runs a program and compares what it prints with a file of the expected output.
#   cmake -DRUN=<emulator|program> -DEXPECTED=<file> -P CompareOutput.cmake
# RUN is joined by "|" (add_test splits lists at their semicolons).
string(REPLACE "|" ";" RUN "${RUN}")
execute_process(COMMAND ${RUN} OUTPUT_VARIABLE output RESULT_VARIABLE exit_code)
string(REPLACE "\r" "" output "${output}")
file(READ ${EXPECTED} expected)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "exit code ${exit_code}; it printed:\n${output}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "The output differs from ${EXPECTED}.\nExpected:\n${expected}\nPrinted:\n${output}")
endif()
message(STATUS "the output is as in ${EXPECTED}")
