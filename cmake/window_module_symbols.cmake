cmake_minimum_required(VERSION 3.22)
# Fails when the window module MODULE defines any of the program's own code
# but the window's (namespace kazmap::window): the module is a thin SDL
# shell, and the program, the machine and the run live in the executable
# alone, which drives the module through its plain C table. Run by the
# build after the module is linked.
execute_process(COMMAND ${NM} -C --defined-only ${MODULE}
                OUTPUT_VARIABLE defined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the symbols of ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${defined}")
set(found)
foreach(line ${lines})
  string(REPLACE "kazmap::window::" "" rest "${line}")
  if(rest MATCHES "kazmap::")
    list(APPEND found "${line}")
  endif()
endforeach()
if(found)
  list(LENGTH found count)
  list(SUBLIST found 0 5 shown)
  string(REPLACE ";" "\n  " shown "${shown}")
  message(FATAL_ERROR "${MODULE} defines ${count} symbols of the program's "
                      "own code, which only the executable may hold:\n  "
                      "${shown}")
endif()
