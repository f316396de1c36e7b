# SPDX-License-Identifier: GPL-3.0-or-later
# Writes build_stamp.h with the time the event log names as the build's:
# SOURCE_DATE_EPOCH when the environment sets it (as Debian's package build
# does), else the date of the last commit, so that two builds of the same
# source are the same bytes. Outside a git checkout the stamp is the Unix
# epoch rather than the time of the build. Run at every build; the header
# changes only when the stamp does.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P build_stamp.cmake
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch "")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    set(epoch 0)
  endif()
endif()
# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH itself.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP month "%m" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP rest "%Y %H:%M:%S" UTC)
# As the compiler's date: "May 10 2010", a day below 10 padded with a blank.
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR index "${month} - 1")
list(GET months ${index} name)
string(REGEX REPLACE "^0" " " day "${day}")
set(text "// Made by cmake/build_stamp.cmake.\n#pragma once\n#define KLEMMORA_BUILT_ON \"${name} ${day} ${rest}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
