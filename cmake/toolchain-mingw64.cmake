# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread and std::mutex work). The runtime is linked in statically: the
# programs run from an unpacked zip without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KLEMMORA_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KLEMMORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLEMMORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KLEMMORA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KLEMMORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run the programs under Wine.
# Debian starts 64-bit programs through the "wine" loader (wine64 inside).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
