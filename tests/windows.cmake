# The suite for the Windows build: GoogleTest from Debian's source package,
# built with the cross compiler, and the test files that need nothing but
# the platform interface. CTest runs the result under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR); scripts/test-windows.sh sets Wine up.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(WINDOWS_TEST_FILES
  test_storage_scramble.cpp
)
list(TRANSFORM WINDOWS_TEST_FILES PREPEND ${CMAKE_SOURCE_DIR}/tests/)
add_executable(klemmora_tests ${WINDOWS_TEST_FILES})
target_link_libraries(klemmora_tests PRIVATE klemmora_logic klemmora_win32 gtest gtest_main)
target_include_directories(klemmora_tests PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME WindowsSuite COMMAND klemmora_tests)
