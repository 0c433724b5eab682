# Installs the build twice: into a prefix of its own, and with DESTDIR under the prefix /usr; then checks that the
# program, the launcher entry (naming the installed program), the icon and the polkit action are in place.
file(REMOVE_RECURSE "${WORK}")

function(check_install root prefix)
  foreach(file bin/vimo share/applications/app.vimo.Vimo.desktop share/icons/hicolor/scalable/apps/app.vimo.Vimo.svg
               share/polkit-1/actions/app.vimo.Vimo.policy)
    if(NOT EXISTS "${root}${prefix}/${file}")
      message(FATAL_ERROR "${root}${prefix}/${file} was not installed")
    endif()
  endforeach()
  execute_process(COMMAND test -x "${root}${prefix}/bin/vimo" RESULT_VARIABLE notExecutable)
  if(notExecutable)
    message(FATAL_ERROR "the installed program cannot be run")
  endif()
  file(READ "${root}${prefix}/share/applications/app.vimo.Vimo.desktop" entry)
  foreach(line "[Desktop Entry]" "Type=Application" "Name=Vimo" "Exec=${prefix}/bin/vimo" "Icon=app.vimo.Vimo")
    string(FIND "${entry}" "${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "the launcher entry lacks the line ${line}:\n${entry}")
    endif()
  endforeach()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}/prefix" RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
check_install("" "${WORK}/prefix")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${WORK}/stage" ${CMAKE_COMMAND} --install "${BUILD}"
                        --prefix /usr
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed: ${rc}")
endif()
check_install("${WORK}/stage" "/usr")

# A prefix the Exec line cannot carry is refused with a message, not written wrong.
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}/odd$prefix"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "cannot carry")
  message(FATAL_ERROR "a prefix with a \$ in it was not refused: ${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
