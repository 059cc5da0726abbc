# One place for the flags every target of ours builds with.
add_library(upward_options INTERFACE)
target_compile_options(upward_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
# -Wnull-dereference is left out: at -O2 and above GCC 12 reports checked pointers as null.
# GCC 12 reports string concatenations as overlapping copies at -O2 and above (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(upward_options INTERFACE -Wno-restrict)
endif()
if(UPWARD_WERROR)
  target_compile_options(upward_options INTERFACE -Werror)
endif()
if(UPWARD_SANITIZE)
  target_compile_options(upward_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(upward_options INTERFACE -fsanitize=address,undefined)
endif()
if(EMSCRIPTEN)
  # Frame tasks are coroutines, which need wasm tail calls; the JSON reader reports by exception.
  target_compile_options(upward_options INTERFACE -fexceptions -mtail-call)
  target_link_options(upward_options INTERFACE -fexceptions -mtail-call)
endif()
if(UPWARD_TSAN)
  if(UPWARD_SANITIZE)
    message(FATAL_ERROR "UPWARD_TSAN and UPWARD_SANITIZE cannot be combined")
  endif()
  target_compile_options(upward_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(upward_options INTERFACE -fsanitize=thread)
endif()
