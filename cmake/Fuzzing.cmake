# VIMO_FUZZ: builds the libFuzzer targets in fuzz/ with Clang. Meant for its own build tree (build-fuzz), configured
# with CC=clang-14 CXX=clang++-14; the top-level CMakeLists.txt adds fuzz/ when it is on. Every library of the
# program is compiled with coverage instrumentation and the address and undefined-behaviour sanitizers, so the
# fuzzers see into them and any fault stops the run.
option(VIMO_FUZZ "Build the libFuzzer targets in fuzz/ (needs Clang)" OFF)

if(VIMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VIMO_FUZZ needs Clang (configure with CC=clang-14 CXX=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The corpus runs are ctest tests with the label "fuzz"; ctest needs testing enabled at the top.
  enable_testing()
endif()
