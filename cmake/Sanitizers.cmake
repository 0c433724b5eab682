# VIMO_SANITIZE: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, so that the test run fails
# on the first memory error, leak or undefined behaviour. Meant for its own build tree (build-asan).
option(VIMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(VIMO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "VIMO_SANITIZE needs GCC or Clang")
  endif()
  set(VIMO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${VIMO_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
