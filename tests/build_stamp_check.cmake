# SPDX-License-Identifier: GPL-3.0-or-later
# The build's stamp: SOURCE_DATE_EPOCH when set, else the last commit's
# date, else the epoch outside a checkout; never the clock.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -P build_stamp_check.cmake
function(stamp_of dir epoch out)
  if(epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -DOUTPUT=${SCRATCH}/build_stamp.h
    -P ${SOURCE_DIR}/cmake/build_stamp.cmake RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the stamp script failed")
  endif()
  file(STRINGS ${SCRATCH}/build_stamp.h line REGEX "KLEMMORA_BUILT_ON")
  string(REGEX REPLACE ".*KLEMMORA_BUILT_ON \"(.*)\"" "\\1" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

function(expect dir epoch wanted)
  stamp_of("${dir}" "${epoch}" got)
  if(NOT got STREQUAL wanted)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH '${epoch}' in ${dir}: got '${got}', wanted '${wanted}'")
  endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/not-a-checkout)
expect(${SOURCE_DIR} 1273525243 "May 10 2010 21:00:43")
expect(${SOURCE_DIR} 1262304000 "Jan  1 2010 00:00:00")
expect(${SOURCE_DIR} 1798761599 "Dec 31 2026 23:59:59")
# git looks no further up than the scratch folder, which lies in a checkout.
set(ENV{GIT_CEILING_DIRECTORIES} ${SCRATCH})
expect(${SCRATCH}/not-a-checkout "" "Jan  1 1970 00:00:00")
unset(ENV{GIT_CEILING_DIRECTORIES})
# Within a checkout, without the variable: the last commit's time.
find_program(GIT git)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  stamp_of(${SOURCE_DIR} ${commit} fromCommit)
  expect(${SOURCE_DIR} "" "${fromCommit}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
