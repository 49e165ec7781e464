# clang 14 cannot emit its function-type checks in coroutine frames ("Cannot represent a difference across
# sections"), so that one check of UndefinedBehaviorSanitizer stays off.
set(_nolvar_ubsan_exceptions "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_nolvar_ubsan_exceptions -fno-sanitize=function)
endif()
# With both options on, one build serves the tests and the fuzz targets; only the libraries a fuzz target
# explores carry libFuzzer's coverage instrumentation (fuzz/CMakeLists.txt adds it), which costs a third
# more compile time.
if(NOLVAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined ${_nolvar_ubsan_exceptions} -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOLVAR_FUZZ)
  add_compile_options(-fsanitize=address,undefined ${_nolvar_ubsan_exceptions} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
