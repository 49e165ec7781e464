option(NOLVAR_PRECOMPILE "Precompile the common Qt and standard headers of each library" ON)

# Every target of the project builds with warnings as errors.
function(nolvar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# The test build links the libraries as shared objects: with static ones, each of its forty test programs
# carried the whole app under the sanitizers, a third of a gigabyte apiece.
option(NOLVAR_SHARED_LIBRARIES "Build the project's libraries as shared objects" OFF)

# One library per subsystem folder: nolvar_add_library(name SOURCES ... LINKS ...)
function(nolvar_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOLVAR_SHARED_LIBRARIES)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  nolvar_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY NOLVAR_LIBRARIES ${name})
  # A deferred call reads its arguments when it runs, so the name is written into it now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _nolvar_store_header_key [[${name}]])")
endfunction()

# What every test executable shares: the support library and GoogleTest. No precompiled header: the suite's
# was a quarter of a gigabyte, and loading it into each batch cost more than parsing what the batch includes.
function(nolvar_test_executable name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  _nolvar_test_sources(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE nolvar_test_support GTest::gtest GTest::gmock)
  nolvar_warnings(${name})
  nolvar_test_code_options(${name})
endfunction()

# Most test files declare no Qt objects: scanning them and compiling an empty moc file cost as much as a third
# of the suite's compile time, so moc runs only where needed.
function(_nolvar_test_sources target)
  target_sources(${target} PRIVATE ${ARGN})
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE)
    if(EXISTS ${source})
      file(STRINGS ${source} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(declares)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
      endif()
    endif()
  endforeach()
endfunction()

# What a test costs CTest, which starts the costliest first: a clean clone has no record of the tests' times,
# and CTest then started them in the order they were declared, so that a long one declared late ran alone at
# the end while the other processors idled. The seconds a test took in CI (tests/test-seconds.txt, "name
# seconds" a line) where it is listed; else `guess`.
function(nolvar_test_cost name guess)
  get_property(known GLOBAL PROPERTY NOLVAR_TEST_SECONDS SET)
  if(NOT known)
    set(table "")
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/test-seconds.txt)
      file(STRINGS ${CMAKE_SOURCE_DIR}/tests/test-seconds.txt table REGEX "^[A-Za-z0-9_]+ [0-9.]+$")
    endif()
    set_property(GLOBAL PROPERTY NOLVAR_TEST_SECONDS "${table}")
  endif()
  get_property(table GLOBAL PROPERTY NOLVAR_TEST_SECONDS)
  set(cost ${guess})
  foreach(line IN LISTS table)
    if(line MATCHES "^${name} ([0-9.]+)$")
      set(cost ${CMAKE_MATCH_1})
      break()
    endif()
  endforeach()
  set_tests_properties(${name} PROPERTIES COST ${cost})
endfunction()

# How many cases the test files declare.
function(_nolvar_count_cases out)
  set(cases 0)
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE)
    if(source MATCHES "\\.cpp$" AND EXISTS ${source})
      file(STRINGS ${source} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")
      list(LENGTH lines count)
      math(EXPR cases "${cases} + ${count}")
    endif()
  endforeach()
  set(${out} ${cases} PARENT_SCOPE)
endfunction()

# The target that builds a test's code. With NOLVAR_UNITY the test files of one folder build into one
# executable, compiled in batches: each file is mostly the same GoogleTest, Qt and fixture templates, which
# a batch compiles once. Each file stays a test of its own that runs the suites it declares.
function(_nolvar_test_build name out command_out)
  set(sources ${ARGN})
  # A folder whose test files share fixture and suite names sets NOLVAR_TEST_OWN_EXECUTABLES.
  if(NOT NOLVAR_UNITY OR NOLVAR_TEST_OWN_EXECUTABLES)
    nolvar_test_executable(${name} ${sources})
    set(${out} ${name} PARENT_SCOPE)
    set(${command_out} $<TARGET_FILE:${name}> PARENT_SCOPE)
    set_property(GLOBAL PROPERTY NOLVAR_TEST_TARGET_${name} ${name})
    return()
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" bundle "${folder}")
  if(NOT TARGET ${bundle})
    nolvar_test_executable(${bundle})
    set_target_properties(${bundle} PROPERTIES UNITY_BUILD_BATCH_SIZE 12)
  endif()
  _nolvar_test_sources(${bundle} ${sources})
  set(suites "")
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE)
    if(source MATCHES "\\.cpp$")
      file(STRINGS ${source} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+).*$" "\\1" suite "${line}")
        list(APPEND suites "${suite}.*" "*/${suite}.*")
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  if(NOT suites)
    message(FATAL_ERROR "${name} declares no test suite")
  endif()
  string(JOIN ":" filter ${suites})
  set(${out} ${bundle} PARENT_SCOPE)
  set(${command_out} $<TARGET_FILE:${bundle}> --gtest_filter=${filter} PARENT_SCOPE)
  set_property(GLOBAL PROPERTY NOLVAR_TEST_TARGET_${name} ${bundle})
endfunction()

# The target that builds test `name`, for options of its own: nolvar_test_target(var name)
function(nolvar_test_target var name)
  get_property(target GLOBAL PROPERTY NOLVAR_TEST_TARGET_${name})
  if(NOT target)
    message(FATAL_ERROR "No test ${name}")
  endif()
  set(${var} ${target} PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest: nolvar_add_test(name SOURCES ... LINKS ...)
# Each test runs under an application name of its own (TestMain.cpp), so tests side by side never share a
# settings file; a folder's own ENVIRONMENT leaves that name in place.
function(nolvar_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  _nolvar_test_build(${name} target command ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NOLVAR_TESTING=1"
    ENVIRONMENT_MODIFICATION "NOLVAR_TEST_NAME=set:${name}"
    TIMEOUT 300)
  # A test not yet timed: about a second a case.
  _nolvar_count_cases(cases ${ARG_SOURCES})
  nolvar_test_cost(${name} ${cases})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# GCC 12 reports std::variant moves as "maybe uninitialized" at -O2 and above; clang, which builds the
# sanitizer and fuzzing runs, checks the same code without that false alarm.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# A test executable that needs a real X server: it runs on an X server of its own when Xvfb is
# installed.
# OWN_BUS gives it a D-Bus session of its own, for tests that play desktop services everyone would see.
# MAIN_WINDOW links what tests/support/MainWindowFixture.h drives: the app with its screens and both services.
# Screenshots go under <build>/screenshots (NOLVAR_SCREENSHOTS_ROOT).
function(nolvar_add_display_test name)
  cmake_parse_arguments(ARG "OWN_BUS;MAIN_WINDOW" "" "SOURCES;LINKS" ${ARGN})
  _nolvar_test_build(${name} target command ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  if(ARG_MAIN_WINDOW)
    target_link_libraries(${target} PRIVATE nolvar_app_screens nolvar_standin nolvar_service_core Qt6::Test)
  endif()
  target_compile_definitions(${target} PRIVATE NOLVAR_SCREENSHOTS_ROOT="${NOLVAR_PICTURES_DIR}/screenshots")
  find_program(XVFB Xvfb)
  if(XVFB)
    set(command bash ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh ${command})
  endif()
  find_program(DBUS_RUN_SESSION dbus-run-session)
  if(ARG_OWN_BUS AND DBUS_RUN_SESSION)
    set(command bash ${CMAKE_SOURCE_DIR}/scripts/with-own-bus.sh ${command})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;NOLVAR_TESTING=1"
    ENVIRONMENT_MODIFICATION "NOLVAR_TEST_NAME=set:${name}" TIMEOUT 300)
  # A display test not yet timed: each case starts a window and drives it, about ten seconds, and the server
  # as much again.
  _nolvar_count_cases(cases ${ARG_SOURCES})
  math(EXPR cost "10 * (${cases} + 1)")
  nolvar_test_cost(${name} ${cost})
endfunction()
