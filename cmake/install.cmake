# SPDX-License-Identifier: GPL-3.0-or-later
# The installed layout (GNUInstallDirs), the desktop files and the Debian
# package. Included by the top-level CMakeLists.txt once the targets exist.
include(GNUInstallDirs)

set(KLEMMORA_APP_ID org.klemmora.Klemmora)
set(KLEMMORA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/klemmora)
set(KLEMMORA_ICON_SIZES 16 22 24 32 48 64 128 256)

# An installed program finds its pictures from its own location, wherever the
# tree was installed to; next to the program (the build folder) comes first.
file(RELATIVE_PATH KLEMMORA_PICTURES_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/klemmora/pictures)
target_compile_definitions(klemmora_platform PRIVATE KLEMMORA_PICTURES_FROM_BIN="${KLEMMORA_PICTURES_FROM_BIN}")

# Its sound and HTTP modules likewise, from the library folder.
file(RELATIVE_PATH KLEMMORA_MODULES_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/klemmora)
target_compile_definitions(klemmora_platform PRIVATE KLEMMORA_MODULES_FROM_BIN="${KLEMMORA_MODULES_FROM_BIN}")

install(TARGETS klemmora klemmora-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS klemmora_sound klemmora_http LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/klemmora)
# The build's picture folder: the PNGs and the unpacked page skins.
install(DIRECTORY ${CMAKE_BINARY_DIR}/pictures/ DESTINATION ${KLEMMORA_DATA_DIR}/pictures)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/site/ DESTINATION ${KLEMMORA_DATA_DIR}/site)
install(FILES dist/${KLEMMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/${KLEMMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence: the machine-readable copyright file where Debian looks for it.
install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/klemmora)
foreach(size ${KLEMMORA_ICON_SIZES})
  install(FILES resources/hicolor/${size}x${size}/apps/klemmora.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package. Its library dependencies come from the binaries
# (dpkg-shlibdeps; Qt's X11 platform plugin and sound back-ends come with the
# Qt libraries' packages). What only the drawing asks for by name is added:
# the fonts of the sheet, whose packages scripts/deps.sh keeps in one list.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/deps.sh KLEMMORA_FONT_LINE REGEX "^FONT_PACKAGES=\\(")
string(REGEX REPLACE "^FONT_PACKAGES=\\((.*)\\).*$" "\\1" KLEMMORA_FONT_PACKAGES "${KLEMMORA_FONT_LINE}")
string(STRIP "${KLEMMORA_FONT_PACKAGES}" KLEMMORA_FONT_PACKAGES)
string(REGEX REPLACE "[ \t]+" ", " KLEMMORA_FONT_PACKAGES "${KLEMMORA_FONT_PACKAGES}")
if(NOT KLEMMORA_FONT_PACKAGES)
  message(FATAL_ERROR "scripts/deps.sh names no FONT_PACKAGES")
endif()
# The copyright file names each font package and its licence; a font added
# to the list without it there would ship unexplained.
file(READ ${CMAKE_SOURCE_DIR}/dist/copyright KLEMMORA_COPYRIGHT)
string(REPLACE ", " ";" KLEMMORA_FONT_LIST "${KLEMMORA_FONT_PACKAGES}")
foreach(font IN LISTS KLEMMORA_FONT_LIST)
  string(FIND "${KLEMMORA_COPYRIGHT}" "/usr/share/doc/${font}/copyright" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "dist/copyright does not name the font package ${font} and its licence")
  endif()
endforeach()

set(CPACK_PACKAGE_NAME klemmora)
set(CPACK_PACKAGE_VENDOR "The Klemmora project")
set(CPACK_PACKAGE_CONTACT "The Klemmora project <support@klemmora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pomodoro organiser drawn as a sheet of paper")
set(CPACK_PACKAGE_DESCRIPTION "Klemmora is a desktop organiser for working by the Pomodoro method: the day's\
 tasks on a sheet of paper, a countdown on one task, marks for completed\
 Pomodoros and interruptions, and the month's statistics.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://klemmora.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Klemmora project <support@klemmora.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KLEMMORA_FONT_PACKAGES}")
include(CPack)
