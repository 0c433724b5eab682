# Run by cmake --install: writes the launcher entry with the installed program's full path in its Exec line, so
# that it starts whether or not the prefix's bin folder is on PATH.
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${VIMO_${dir}}")
    set(${dir} "${VIMO_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${VIMO_${dir}}")
  endif()
endforeach()
set(program "${BINDIR}/vimo")
# The Exec line's quoting rules make every other reserved character a trap; a path with one is refused.
if(program MATCHES "[\"'`$\\\\<>~|&;*?#()%\t\n]")
  message(FATAL_ERROR "The install path ${program} holds a character a desktop entry's Exec line cannot carry "
                      "safely; install under another prefix.")
endif()
if(program MATCHES " ")
  set(program "\"${program}\"")
endif()
file(READ "${VIMO_DESKTOP_TEMPLATE}" text)
string(REPLACE "@VIMO_EXEC@" "${program}" text "${text}")
set(entry "$ENV{DESTDIR}${DATADIR}/applications/app.vimo.Vimo.desktop")
message(STATUS "Installing: ${entry}")
file(WRITE "${entry}" "${text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
