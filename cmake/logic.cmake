# SPDX-License-Identifier: GPL-3.0-or-later
# The program's logic: no Qt here. The build keeps it that way, because these
# libraries get no Qt header folder, and the layer tests check that none is
# included and no Qt symbol referred to. One library per folder, linked as
# the layer table allows; app/ is the top, the folders below it hold the
# models and know nothing of App.
include(${CMAKE_SOURCE_DIR}/cmake/layers.cmake)
set(KLEMMORA_LOGIC_LIBRARIES)
find_package(Threads REQUIRED)
# The platform layer as the logic sees it: the build names the backend that
# implements it (klemmora_platform or klemmora_win32), for linking only.
add_library(klemmora_platform_layer INTERFACE)
# A folder's library is named after it: app/view is klemmora_app_view.
foreach(layer IN LISTS KLEMMORA_LAYERS)
  string(REPLACE "/" "_" lib "klemmora_${layer}")
  file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
  list(FILTER layer_sources EXCLUDE REGEX "app/core/main\\.cpp$")
  if(layer_sources)
    add_library(${lib} STATIC ${layer_sources})
    list(APPEND KLEMMORA_LOGIC_LIBRARIES ${lib})
    set(scope PUBLIC)
  else()
    add_library(${lib} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${lib} ${scope} ${CMAKE_SOURCE_DIR})
  foreach(used IN LISTS KLEMMORA_USES_${layer})
    string(REPLACE "/" "_" used_lib "klemmora_${used}")
    target_link_libraries(${lib} ${scope} ${used_lib})
  endforeach()
  if(layer IN_LIST KLEMMORA_PLATFORM_USERS)
    target_link_libraries(${lib} ${scope} klemmora_platform_layer)
  endif()
endforeach()
target_link_libraries(klemmora_app_state PUBLIC Threads::Threads)
# The build's time for the event log, from the source rather than the clock.
set(KLEMMORA_STAMP_DIR ${CMAKE_BINARY_DIR}/stamp)
add_custom_target(klemmora_build_stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${KLEMMORA_STAMP_DIR}/build_stamp.h
          -P ${CMAKE_SOURCE_DIR}/cmake/build_stamp.cmake
  BYPRODUCTS ${KLEMMORA_STAMP_DIR}/build_stamp.h
  COMMENT "Stamping the build with its source's date")
add_dependencies(klemmora_app_state klemmora_build_stamp)
target_include_directories(klemmora_app_state PRIVATE ${KLEMMORA_STAMP_DIR})
# Everything of the logic (the top layer and, through it, the rest) for the
# programs, tests and tools; they link a platform backend after it.
add_library(klemmora_logic ALIAS klemmora_app_core)
