# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that the layer check (tests/layer_check.cmake) fails on a forbidden
# include in each spelling that once slipped past it, and passes a small
# tree that keeps to the table. Each case is a tree of a few files made from
# the project's own layer table plus one offending file.
# Run as: cmake -DINPUTS=<layer_inputs.cmake> -DREAL_SOURCE_DIR=<tree> -DWORK_DIR=<scratch> -P tests/layer_check_cases.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/layer_check.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

# A tree that keeps to the table: a storage file using sheet/ and the
# platform interface, the backend using the interface, app/ using all.
set(base
  "cmake/layers.cmake|@LAYERS@"
  "app/state/app.h|#pragma once\n#include \"storage/codec.h\"\n"
  "app/view/page.h|#pragma once\n#include \"app/state/app.h\"\n"
  "app/core/start.h|#pragma once\n#include \"app/view/page.h\"\n"
  "sheet/line.h|#pragma once\n#include <string>\n"
  "storage/codec.h|#pragma once\n#include \"sheet/line.h\"\n#include \"platform/files.h\"\n"
  "storage/codec.cpp|#include \"storage/codec.h\"\n#include <vector>\n"
  "platform/files.h|#pragma once\n#include <string>\n"
  "platform/testing.h|#pragma once\n#include \"platform/files.h\"\n"
  "platform/common/shared.h|#pragma once\n#include \"platform/files.h\"\n"
  "platform/posix/files.cpp|#include \"platform/files.h\"\n#include <sys/stat.h>\n"
  "platform/qt/qt_state.h|#pragma once\n#include \"platform/common/shared.h\"\n"
  "platform/qt/files_qt.cpp|#include \"platform/qt/qt_state.h\"\n#include \"platform/testing.h\"\n#include <QtCore/QString>\n")

# name | offending file | its text
set(cases
  "angle brackets|storage/bad.cpp|#include <app/state/app.h>\n"
  "a path up and over|storage/bad.cpp|#include \"../app/state/app.h\"\n"
  "a macro|storage/bad.cpp|#define KL_HEADER <app/state/app.h>\n#include KL_HEADER\n"
  "a file in a subfolder|storage/deep/bad.cpp|#include \"app/state/app.h\"\n"
  "a header in a subfolder|storage/bad.cpp|#include \"app/core/start.h\"\n"
  "a header no source includes|storage/bad.h|#pragma once\n#include \"app/state/app.h\"\n"
  "the platform interface on the logic|platform/bad.h|#pragma once\n#include \"app/state/app.h\"\n"
  "the platform interface on Qt|platform/bad.h|#pragma once\n#include <QString>\n"
  "the shared platform part on a backend|platform/common/bad.cpp|#include \"platform/qt/qt_state.h\"\n"
  "the POSIX part on Qt|platform/posix/bad.cpp|#include <QtCore/QString>\n"
  "the logic on a backend|storage/bad.cpp|#include \"platform/qt/qt_state.h\"\n"
  "the logic on Qt|sheet/bad.cpp|#include <QString>\n"
  "the logic on the calls only tests make|storage/bad.cpp|#include \"platform/testing.h\"\n"
  "the platform interface on the calls only tests make|platform/bad.h|#pragma once\n#include \"platform/testing.h\"\n"
  "a platform folder the table does not name|platform/other/bad.h|#pragma once\n"
  "a folder of the program on one above it|app/state/bad.cpp|#include \"app/view/page.h\"\n"
  "a file of the program outside its folders|app/bad.cpp|#include \"app/state/app.h\"\n"
  "@CIRCLE@an include circle the table allows|app/view/bad.h|#pragma once\n#include \"app/core/start.h\"\n")

file(READ ${REAL_SOURCE_DIR}/cmake/layers.cmake layers)
function(make_tree dir)
  foreach(entry IN LISTS base ARGN)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 text)
    if(text STREQUAL "@LAYERS@")
      set(text "${layers}")
      if(circle)
        # The same table, with app/view allowed to use app/core as well.
        string(APPEND text "list(APPEND KLEMMORA_USES_app/view app/core)\n")
      endif()
    endif()
    file(WRITE ${dir}/${path} "${text}")
  endforeach()
endfunction()

function(run_check dir out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -DINPUTS=${INPUTS}
    -DWORK_DIR=${dir}/.deps -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

set(failed 0)
make_tree(${WORK_DIR}/clean)
run_check(${WORK_DIR}/clean result text)
if(NOT result EQUAL 0)
  message(NOTICE "FAILED: a tree that keeps to the table was refused:\n${text}")
  math(EXPR failed "${failed} + 1")
endif()

set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  set(circle FALSE)
  if(name MATCHES "^@CIRCLE@")
    set(circle TRUE)
    string(REPLACE "@CIRCLE@" "" name "${name}")
    string(REPLACE "@CIRCLE@" "" case "${case}")
  endif()
  list(GET parts 1 path)
  string(FIND "${case}" "|${path}|" at)
  string(LENGTH "|${path}|" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${case}" ${at} -1 text)
  math(EXPR n "${n} + 1")
  make_tree(${WORK_DIR}/case${n} "${path}|${text}")
  run_check(${WORK_DIR}/case${n} result output)
  if(result EQUAL 0)
    message(NOTICE "FAILED: ${name} (${path}) passed the check")
    math(EXPR failed "${failed} + 1")
  elseif(NOT output MATCHES "${path}")
    message(NOTICE "FAILED: ${name}: the check failed without naming ${path}:\n${output}")
    math(EXPR failed "${failed} + 1")
  else()
    message(STATUS "caught: ${name}")
  endif()
endforeach()
if(failed GREATER 0)
  message(FATAL_ERROR "${failed} case(s) of the layer check went wrong")
endif()
