# SPDX-License-Identifier: GPL-3.0-or-later
# The suite for the Windows build: GoogleTest from Debian's source package,
# built with the cross compiler, and the test files that need nothing but
# the platform interface. CTest runs the result under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR); scripts/test-windows.sh sets Wine up.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(WINDOWS_TEST_FILES
  harness.cpp
  world/world.cpp
  test_marks.cpp
  test_checkup.cpp
  test_commands.cpp
  test_countdown.cpp
  test_counts_survive_restart.cpp
  test_editor.cpp
  test_font_fit.cpp
  test_fuzz_regressions.cpp
  test_help.cpp
  test_line_editor.cpp
  test_month_record.cpp
  test_pages.cpp
  test_scores.cpp
  test_settings.cpp
  test_startup.cpp
  test_stats.cpp
  test_storage_daily_task.cpp
  test_storage_inventory.cpp
  test_storage_open.cpp
  test_storage_scramble.cpp
  test_timer.cpp
)
list(TRANSFORM WINDOWS_TEST_FILES PREPEND ${CMAKE_SOURCE_DIR}/tests/)
# The Win32 layer's own tests, which only this build has.
file(GLOB WIN32_LAYER_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
list(APPEND WINDOWS_TEST_FILES ${WIN32_LAYER_TESTS})
add_executable(klemmora_tests ${WINDOWS_TEST_FILES})
target_link_libraries(klemmora_tests PRIVATE klemmora_logic klemmora_win32 gtest gtest_main ws2_32)
target_include_directories(klemmora_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/win32_compat)
target_compile_options(klemmora_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/win32_compat/posix_shim.h)
target_compile_definitions(klemmora_tests PRIVATE KLEMMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The suite reads the pictures from the bitmaps the program is built with.
add_dependencies(klemmora_tests klemmora_bitmaps)

# Tests that rest on a POSIX facility Windows lacks, or that check a
# Linux-only text or path: a file size limit, permission bits, times set on
# a folder, strerror's wording, "/" paths read back, XDG_DATA_HOME.
set(POSIX_ONLY_TESTS
  CheckUpTest.UnwritableFolderSaysSo
  SettingsTest.MissingWorkDirShowsOneBoxAndUsesTheDataFolder
  StorageDailyTaskTest.MissingDailytaskFolderIsMadeAgain
  StorageDailyTaskTest.NextSaveRemovesStaleTemporariesOfThatFileOnly
  StorageDailyTaskTest.WriteFailingPartWayKeepsTheOldFilesAndTheModifiedFlag
)
# Tests of the window half not yet seen passing under Wine. The one left
# waits for a 1 ms window timer that Wine does not deliver while the test
# spins the queue; under a real Windows desktop this is not yet checked.
set(WINDOW_HALF_TESTS
  ClockTest.TheWindowTimerIsSetForTheRunsNextSecond
)
list(JOIN POSIX_ONLY_TESTS ":" posix_only)
list(JOIN WINDOW_HALF_TESTS ":" window_half)
# The running-copy pipe test was seen failing after the rest of the suite
# under Wine: the pipe was made by the server's thread after the claim
# returned, and a line sent at once found none while Wine was still busy.
# The claim now makes it; the test keeps a process of its own.
set(ALONE_TESTS Win32LayerTest.TheRunningCopyGetsLinesThroughItsPipeOnTheUiThread)
add_test(NAME WindowsSuite COMMAND klemmora_tests --gtest_filter=-${posix_only}:${window_half}:${ALONE_TESTS})
add_test(NAME WindowsSuite.InstancePipe COMMAND klemmora_tests --gtest_filter=${ALONE_TESTS})
set_tests_properties(WindowsSuite PROPERTIES ENVIRONMENT "TZ=UTC")
