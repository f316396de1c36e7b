# SPDX-License-Identifier: GPL-3.0-or-later
# The long run of Pomodoro cycles (bench/long_run.cpp). Included by the bench
# and by the tests, which run a short version of it; defined once.
if(NOT TARGET klemmora_long_run)
  add_executable(klemmora_long_run ${CMAKE_CURRENT_LIST_DIR}/long_run.cpp)
  target_link_libraries(klemmora_long_run PRIVATE klemmora_world)
endif()
