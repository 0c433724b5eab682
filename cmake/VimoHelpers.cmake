# Shared helpers for the build.

# vimo_glob_sources(<var> <dir>...): every .cpp/.h below the given folders, re-globbed when files appear.
function(vimo_glob_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vimo_add_test(<name> LABEL <unit|ui|x11|keyring> [MAIN core|widgets|gui] SOURCES ... LIBS ...)
# unit and ui tests are discovered case by case; x11 and keyring tests run as one process each under a
# wrapper that gives them their own X server or their own D-Bus session with a keyring.
function(vimo_add_test name)
  cmake_parse_arguments(T "" "LABEL;MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_MAIN)
    if(T_LABEL STREQUAL "unit" OR T_LABEL STREQUAL "keyring")
      set(T_MAIN core)
    else()
      set(T_MAIN widgets)
    endif()
  endif()
  # A test program whose sources are not all there yet is left out with a warning, so a folder that is being
  # written does not stop everything else from configuring.
  foreach(src ${T_SOURCES})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(WARNING "vimo_add_test: ${name} left out, ${src} does not exist")
      return()
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE VimoTestMain_${T_MAIN} VimoTestSupport ${T_LIBS})
  set(scripts ${PROJECT_SOURCE_DIR}/scripts)
  if(T_LABEL STREQUAL "unit" OR T_LABEL STREQUAL "ui")
    gtest_discover_tests(${name}
      PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  elseif(T_LABEL STREQUAL "x11")
    add_test(NAME ${name} COMMAND ${scripts}/with-xvfb $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS x11 TIMEOUT 600)
  elseif(T_LABEL STREQUAL "keyring")
    add_test(NAME ${name} COMMAND ${scripts}/with-keyring $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS keyring TIMEOUT 300)
  else()
    message(FATAL_ERROR "vimo_add_test: unknown label ${T_LABEL}")
  endif()
endfunction()

# vimo_use_keypost_target(<test>): a test that types into KeyPostTarget, another process's window, through
# Tests/Platform/X11/KeyEvents/KeyPostTargetProcess (listed among the test's sources).
function(vimo_use_keypost_target name)
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Platform/X11/KeyEvents)
    add_dependencies(${name} vimo-keypost-target)
    target_compile_definitions(${name} PRIVATE VIMO_KEYPOST_TARGET="$<TARGET_FILE:vimo-keypost-target>")
  endif()
endfunction()

# vimo_add_shot_tool(<name> SOURCES ... [LIBS ...]): a program that draws views in light and dark into PNG files
# through ShotWriter (its only argument is the folder). `make screenshots` builds and runs every one; with the
# tests they are also part of the ordinary build, so that a change that breaks one shows at once.
function(vimo_add_shot_tool name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE belor_shots ${T_LIBS})
  if(NOT VIMO_BUILD_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY VIMO_SHOT_TOOLS ${name})
endfunction()

# vimo_finish_shot_tools(): once every tool is declared, the `shot_tools` target that builds them all and
# <build>/shot-tools.txt, their programs one a line, which `make screenshots` runs.
function(vimo_finish_shot_tools)
  get_property(tools GLOBAL PROPERTY VIMO_SHOT_TOOLS)
  set(programs "")
  foreach(tool ${tools})
    string(APPEND programs "$<TARGET_FILE:${tool}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shot-tools.txt CONTENT "${programs}")
  add_custom_target(shot_tools)
  if(tools)
    add_dependencies(shot_tools ${tools})
  endif()
endfunction()
