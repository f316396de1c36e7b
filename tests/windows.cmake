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
  test_checkup.cpp
  test_commands.cpp
  test_counts_survive_restart.cpp
  test_editor.cpp
  test_font_fit.cpp
  test_fuzz_regressions.cpp
  test_help.cpp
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
  win32/test_gui_win32.cpp
)
list(TRANSFORM WINDOWS_TEST_FILES PREPEND ${CMAKE_SOURCE_DIR}/tests/)
add_executable(klemmora_tests ${WINDOWS_TEST_FILES})
target_link_libraries(klemmora_tests PRIVATE klemmora_logic klemmora_win32 gtest gtest_main)
target_include_directories(klemmora_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/win32_compat)
target_compile_options(klemmora_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/win32_compat/posix_shim.h)
# The suite reads the pictures from the bitmaps the program is built with.
add_dependencies(klemmora_tests klemmora_bitmaps)
add_test(NAME WindowsSuite COMMAND klemmora_tests)
