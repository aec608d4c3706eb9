# Runs the glyph converter and fails when its output differs from the committed data.
if(NOT PYTHON OR NOT EXISTS "${PYTHON}")
  message(FATAL_ERROR "python3 was not found when the build was configured: install the "
                      "package python3 and configure again")
endif()
if(NOT EXISTS "${FONT}")
  message(FATAL_ERROR "${FONT} is missing: install the package console-setup-linux")
endif()
execute_process(COMMAND ${PYTHON} ${CONVERTER} ${FONT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the converter failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what tools/make_font_data.py makes of ${FONT}")
endif()
