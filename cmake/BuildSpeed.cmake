# Build time: most of it goes into generating code and debug information for test files, and into linking.

# mold links several times faster than ld.bfd; both compilers take it.
find_program(NOLVAR_MOLD mold)
if(NOLVAR_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Line tables are enough for backtraces and sanitizer reports, and cost a third of full debug information.
option(NOLVAR_FULL_DEBUG_INFO "Emit full debug information instead of line tables" OFF)
if(NOT NOLVAR_FULL_DEBUG_INFO)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(_nolvar_lines -gline-tables-only)
  else()
    set(_nolvar_lines -g1)
  endif()
  foreach(config DEBUG RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${_nolvar_lines}\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

# Test code itself needs no optimisation (what it tests is built optimised); -Og halves its compile time.
function(nolvar_test_code_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
  endif()
endfunction()
