# Installs a build into a scratch prefix and checks that everything lands where desktops and
# man look, and that the desktop entry names the program and icon it is installed with.
# Arguments: -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(program "${PREFIX}/${CMAKE_INSTALL_BINDIR}/threebody")
foreach(path "${program}"
             "${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/threebody.1.gz"
             "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/threebody.desktop"
             "${PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/threebody.svg")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/threebody.desktop" entry)
foreach(line "Exec=threebody %f" "MimeType=application/toml;" "Icon=threebody" "Type=Application" "Name=The Three-Body Problem")
  list(FIND entry "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${line}'")
  endif()
endforeach()

execute_process(COMMAND "${program}" --version RESULT_VARIABLE result OUTPUT_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^threebody ")
  message(FATAL_ERROR "the installed program does not run: ${result} ${version}")
endif()

# The manual page formats without a warning, where groff is at hand.
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND gzip -dc "${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/threebody.1.gz"
                  COMMAND "${GROFF}" -man -ww -z -Tutf8
                  RESULTS_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result STREQUAL "0;0" OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "the manual page has problems: ${warnings}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
