# `make install` (cmake --install): the program, its launcher entry named after the identifier, its icon and the
# polkit action, under the prefix (~/.local unless told otherwise). The launcher, the autostart entry that
# "Launch at Login" writes and a second start then all name the installed program, which stays where it is.
include(GNUInstallDirs)

install(TARGETS vimo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/app.vimo.Vimo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# polkit reads only its system folder (/usr/share/polkit-1/actions); under another prefix the file is there for a
# packager or an administrator to take, and scripts/install-deps puts it in the system folder.
install(FILES ${PROJECT_SOURCE_DIR}/data/polkit/app.vimo.Vimo.policy
        DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
# The entry's Exec line is written at install time, when the prefix is known.
install(CODE "set(VIMO_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/data/applications/app.vimo.Vimo.desktop.in\")
set(VIMO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(VIMO_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
