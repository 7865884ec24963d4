# One static library per source folder ("layer"). A layer's headers are
# reachable only by targets that link it: each header gets a forwarding
# header in the build tree, and only that tree is on the include path, so
# "#include "engine/X.h"" fails to compile in a layer that does not link
# the engine.
set(TESSALY_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

function(tessaly_layer target)
  cmake_parse_arguments(arg "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${target} STATIC ${arg_SOURCES})
  set(forward_root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(source IN LISTS arg_SOURCES)
    if(source MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE absolute)
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${TESSALY_SOURCE_ROOT} OUTPUT_VARIABLE relative)
      file(CONFIGURE OUTPUT ${forward_root}/${relative} CONTENT "#pragma once\n#include \"${absolute}\"\n")
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${forward_root}>)
  target_link_libraries(${target} PUBLIC tessaly_common ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()
