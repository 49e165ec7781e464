# Programs the suite starts often, linked from the libraries' objects in the test build.
#
# A program linked against the shared libraries of the test build spends most of its start in the dynamic
# loader: each library carries megabytes of the sanitizers' records, all pointers, which the loader writes at
# every start (over a second of processor time for the app or a test program of the main window). Linked from
# the same objects at a fixed address (-no-pie), the linker writes them once, and a start costs half as much.
# Such a program takes a quarter of a gigabyte of disk and a few seconds more to link, as much as three
# starts save: the programs the display tests launch, and the test programs CTest starts most often, link this
# way; the rest keep the shared libraries. Builds of static libraries (what users build) carry no sanitizers'
# records and are left as they are.

# How many times CTest must start a test program for it to be linked from the objects.
set(NOLVAR_OBJECT_LINKED_STARTS 12 CACHE STRING
    "Test programs CTest starts at least this often link the libraries' objects in a shared-library build")

# nolvar_link_objects(target): the program links the objects of every library of the project it reaches.
function(nolvar_link_objects target)
  if(NOLVAR_SHARED_LIBRARIES)
    set_property(GLOBAL APPEND PROPERTY NOLVAR_OBJECT_LINKED ${target})
  endif()
endfunction()

# The project's libraries a target reaches, through any number of links, each after those it links: their
# objects' initialisers then run in the order the loader ran the shared libraries'.
function(_nolvar_reached_libraries target out)
  set(NOLVAR_REACHED "")
  set(NOLVAR_SEEN "")
  _nolvar_reach(${target})
  set(${out} ${NOLVAR_REACHED} PARENT_SCOPE)
endfunction()

function(_nolvar_reach current)
  list(APPEND NOLVAR_SEEN ${current})
  get_target_property(links ${current} LINK_LIBRARIES)
  get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface)
    if(link MATCHES "^\\$<LINK_ONLY:([^>]+)>$" OR link MATCHES "^\\$<TARGET_NAME_IF_EXISTS:([^>]+)>$")
      set(link ${CMAKE_MATCH_1})
    endif()
    if(link AND NOT link MATCHES "^\\$<" AND NOT link MATCHES "::" AND TARGET ${link}
       AND NOT link IN_LIST NOLVAR_SEEN)
      _nolvar_reach(${link})
    endif()
  endforeach()
  get_property(ours GLOBAL PROPERTY NOLVAR_LIBRARIES)
  if(current IN_LIST ours)
    list(APPEND NOLVAR_REACHED ${current})
  endif()
  set(NOLVAR_SEEN ${NOLVAR_SEEN} PARENT_SCOPE)
  set(NOLVAR_REACHED ${NOLVAR_REACHED} PARENT_SCOPE)
endfunction()

# Test programs by how many tests start them (the tests of every folder below `folder`).
function(_nolvar_count_test_starts folder)
  get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_property(target GLOBAL PROPERTY NOLVAR_TEST_TARGET_${test})
    if(target)
      get_property(starts GLOBAL PROPERTY NOLVAR_TEST_STARTS_${target})
      if(NOT starts)
        set(starts 0)
        set_property(GLOBAL APPEND PROPERTY NOLVAR_TEST_PROGRAMS ${target})
      endif()
      math(EXPR starts "${starts} + 1")
      set_property(GLOBAL PROPERTY NOLVAR_TEST_STARTS_${target} ${starts})
    endif()
  endforeach()
  get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS below)
    _nolvar_count_test_starts(${subfolder})
  endforeach()
endfunction()

# Runs at the end of the top folder, when every link and test is declared.
function(_nolvar_apply_object_links)
  if(NOT NOLVAR_SHARED_LIBRARIES)
    return()
  endif()
  _nolvar_count_test_starts(${CMAKE_SOURCE_DIR})
  get_property(programs GLOBAL PROPERTY NOLVAR_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(starts GLOBAL PROPERTY NOLVAR_TEST_STARTS_${program})
    if(starts GREATER_EQUAL NOLVAR_OBJECT_LINKED_STARTS)
      nolvar_link_objects(${program})
    endif()
  endforeach()
  get_property(targets GLOBAL PROPERTY NOLVAR_OBJECT_LINKED)
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    _nolvar_reached_libraries(${target} libraries)
    get_property(ours GLOBAL PROPERTY NOLVAR_LIBRARIES)
    foreach(library IN LISTS libraries)
      # Handed to the linker ahead of the program's own objects, as the loader ran the libraries ahead of the
      # program; as sources, CMake's graph (scripts/check-graph.py) would take them for links.
      target_link_options(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
      # What the library links privately, which its shared object brought along; the imported targets among
      # them are imported GLOBAL, for this folder to see.
      get_target_property(links ${library} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link MATCHES "::" AND NOT TARGET ${link})
          message(FATAL_ERROR "${library} links ${link}, which ${target} cannot see: import it GLOBAL")
        endif()
        if(link AND NOT link IN_LIST ours)
          target_link_libraries(${target} PRIVATE $<LINK_ONLY:${link}>)
        endif()
      endforeach()
    endforeach()
    # The links stay as declared, for what they give the program's own files; with the objects in the
    # program, no symbol is left for the shared libraries to give, and --as-needed drops them.
    target_link_options(${target} PRIVATE -no-pie -Wl,--as-needed)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _nolvar_apply_object_links)
