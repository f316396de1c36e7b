# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: the same logic on a platform layer written directly on
# Win32 (platform/win32), without Qt. Cross-built from Linux with
# cmake/toolchain-mingw64.cmake; scripts/build-windows.sh drives it.

# Windows 7 and later; the "A" calls take the program's Windows-1252 text.
enable_language(RC)
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)

# The same logic libraries as the Linux build.
include(${CMAKE_SOURCE_DIR}/cmake/logic.cmake)

# The sounds and the offline site travel inside the executables that
# prepare a working directory, one RCDATA resource per file; a generated
# table names the file each resource number stands for.
file(GLOB SOUNDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/sounds/*.wav)
file(GLOB_RECURSE SITE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/site/*)
set(payload_rc "")
set(payload_table "")
set(payload_id 5000)
foreach(f ${SOUNDS} ${SITE_FILES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
  string(REGEX REPLACE "^resources/sounds/" "sound/" rel "${rel}")
  string(APPEND payload_rc "${payload_id} RCDATA \"${f}\"\n")
  string(APPEND payload_table "    {${payload_id}, \"${rel}\"},\n")
  math(EXPR payload_id "${payload_id} + 1")
endforeach()
set(payload_dir ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${payload_dir}/klemmora_payload.rc CONTENT "${payload_rc}")
file(CONFIGURE OUTPUT ${payload_dir}/klemmora_payload.h CONTENT
"// Made by the build: the files a working directory gets, by resource number.
#pragma once
struct PayloadFile {
    int id;
    const char* path;  // inside the working directory
};
inline constexpr PayloadFile PayloadFiles[] = {
${payload_table}};
")
set(KLEMMORA_PAYLOAD_RC ${payload_dir}/klemmora_payload.rc)
set_source_files_properties(${KLEMMORA_PAYLOAD_RC} PROPERTIES OBJECT_DEPENDS "${SOUNDS};${SITE_FILES}")

# The set-up half of the layer: files, the registry, the working directory.
add_library(klemmora_win32_base STATIC
  platform/win32/files_win32.cpp platform/win32/store_win32.cpp setup/prepare_win32.cpp)
target_include_directories(klemmora_win32_base PUBLIC ${CMAKE_SOURCE_DIR} ${payload_dir})
target_link_libraries(klemmora_win32_base PUBLIC advapi32 shell32)

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp platform/win32/*.rc platform/common/*.cpp)
list(REMOVE_ITEM WIN32_SOURCES ${CMAKE_SOURCE_DIR}/platform/win32/files_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/store_win32.cpp)
add_library(klemmora_win32 STATIC ${WIN32_SOURCES})
target_include_directories(klemmora_win32 PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(klemmora_win32 PUBLIC klemmora_win32_base
  user32 gdi32 comctl32 comdlg32 msimg32 winmm winhttp shell32 advapi32)
target_link_libraries(klemmora_platform_layer INTERFACE $<LINK_ONLY:klemmora_win32>)

add_executable(klemmora WIN32 app/core/main.cpp ${KLEMMORA_PAYLOAD_RC})
target_link_libraries(klemmora PRIVATE klemmora_logic klemmora_win32)
# The pictures (bitmaps under their numbers), the icon and the version.
include(${CMAKE_SOURCE_DIR}/platform/win32/resources.cmake)
klemmora_win32_resources(klemmora)

add_executable(klemmora-setup WIN32 setup/setup_main_win32.cpp ${KLEMMORA_PAYLOAD_RC})
target_link_libraries(klemmora-setup PRIVATE klemmora_win32_base)

if(KLEMMORA_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/windows.cmake)
endif()

# The faces the sheet draws with where Windows has none of its own (the
# handwriting stand-in and the Liberation faces from Debian's packages,
# FONT_PACKAGES in scripts/deps.sh), with their licences, in fonts/ beside
# the programs: the program adds them for itself at start, the suite finds
# them there too, and the zip and the installer carry the folder.
set(KLEMMORA_FONT_FILES
  /usr/share/fonts/truetype/breip/Breip.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf)
set(fonts_out ${CMAKE_BINARY_DIR}/fonts)
set(font_copies)
foreach(f ${KLEMMORA_FONT_FILES})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${fonts_out}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${fonts_out}/${name}
    DEPENDS ${f} VERBATIM)
  list(APPEND font_copies ${fonts_out}/${name})
endforeach()
foreach(pair "fonts-breip;Breip-LICENSE.txt" "fonts-liberation2;Liberation-LICENSE.txt")
  list(GET pair 0 package)
  list(GET pair 1 name)
  add_custom_command(OUTPUT ${fonts_out}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts_out}
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${package}/copyright ${fonts_out}/${name}
    DEPENDS /usr/share/doc/${package}/copyright VERBATIM)
  list(APPEND font_copies ${fonts_out}/${name})
endforeach()
add_custom_target(klemmora_fonts ALL DEPENDS ${font_copies})
add_dependencies(klemmora klemmora_fonts)
if(KLEMMORA_TESTS)
  add_dependencies(klemmora_tests klemmora_fonts)
endif()
