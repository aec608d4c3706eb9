# threebody-bench given options it must refuse: status 2, one line naming the option, then
# the usage. Run with -DPROGRAM=<threebody-bench>.
set(cases
  "--rounds 3|--rounds"
  "--render-program x|--render-program"
  "--busy-machine|--busy-machine"
  "--check-budgets --busy-machine --busy-machine|--busy-machine"
  "--check-budgets --rounds 0|--rounds"
  "--check-budgets --rounds 1001|--rounds"
  "--check-budgets --rounds -1|--rounds"
  "--check-budgets --rounds 2.5|--rounds"
  "--check-budgets --rounds 0x10|--rounds"
  "--check-budgets --rounds|--rounds"
  "--check-budgets --rounds 2 --rounds 3|--rounds"
  "--check-budgets --benchmark_filter=x|benchmark"
  "--bogus|--bogus")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 args)
  list(GET parts 1 names)
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 20)
  string(REGEX MATCH "^[^\n]*" first "${err}")
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT first MATCHES "^threebody-bench: "
     OR NOT first MATCHES "${names}" OR NOT err MATCHES "\nUsage: threebody-bench")
    message(FATAL_ERROR "threebody-bench ${args}: status ${status}, stderr:\n${err}")
  endif()
endforeach()
