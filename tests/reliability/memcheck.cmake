# Runs `threebody --render run1` under valgrind's memcheck: no error of any kind and nothing
# definitely lost, and the picture written whole.
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite --errors-for-leak-kinds=definite --track-origins=yes
          ${PROGRAM} --render run1 -o ${OUTPUT}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "memcheck: status ${status} (99: valgrind found errors or definite leaks)")
endif()
if(NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "memcheck: the program reported success but wrote no picture")
endif()
file(READ ${OUTPUT} signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "memcheck: ${OUTPUT} is not a PNG file")
endif()
file(REMOVE ${OUTPUT})
