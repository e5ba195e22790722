# The sources of a layer: every .cpp file in its folder but the tests
# (*_test.cpp) and the files named in ENTRY (a program's or a module's
# entry, built on its own). The native build and the web page's build
# (web/CMakeLists.txt) take their layers' sources from here alike.
#   kazmap_layer_sources(OUT FOLDER [ENTRY FILE...])
function(kazmap_layer_sources out folder)
  cmake_parse_arguments(L "" "" "ENTRY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  set(left_out ${tests})
  foreach(entry ${L_ENTRY})
    list(APPEND left_out ${folder}/${entry})
  endforeach()
  if(left_out)
    list(REMOVE_ITEM sources ${left_out})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
