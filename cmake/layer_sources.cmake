# The sources of a layer: every .cpp file in its folder but the tests, less
# those matching one of the EXCLUDE patterns (regular expressions). The
# native build and the web page's build (web/CMakeLists.txt) take their
# layers' sources from here alike.
#   kazmap_layer_sources(OUT FOLDER [EXCLUDE PATTERN...])
function(kazmap_layer_sources out folder)
  cmake_parse_arguments(L "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  foreach(pattern ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
