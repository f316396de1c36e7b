# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program's resources: each picture of resources/pictures as a
# BITMAP under its number, the icon and a version resource. ImageMagick's
# convert turns the PNGs into bitmaps on the build machine; the bitmaps also
# lie in the build folder's pictures/, where the test suite reads them.
find_program(KLEMMORA_CONVERT NAMES convert REQUIRED)

function(klemmora_win32_resources target)
  file(GLOB pngs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/pictures/*.png)
  set(out ${CMAKE_BINARY_DIR}/pictures)
  set(bmps)
  set(lines)
  foreach(png ${pngs})
    get_filename_component(name ${png} NAME_WE)
    # The copies drawn for dense screens (106@2x.png) are numbered 20000 and
    # 30000 above their picture.
    set(id ${name})
    if(name MATCHES "^([0-9]+)@([23])x$")
      math(EXPR id "${CMAKE_MATCH_2} * 10000 + ${CMAKE_MATCH_1}")
    elseif(name MATCHES "@")
      continue()
    endif()
    set(bmp ${out}/${name}.bmp)
    # 24-bit bitmaps with no alpha: what LoadBitmap and BitBlt expect.
    add_custom_command(OUTPUT ${bmp}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${KLEMMORA_CONVERT} ${png} -background white -alpha remove -alpha off -type TrueColor BMP3:${bmp}
      DEPENDS ${png} VERBATIM)
    list(APPEND bmps ${bmp})
    string(APPEND lines "${id} BITMAP \"${bmp}\"\n")
  endforeach()

  set(ico ${CMAKE_BINARY_DIR}/klemmora.ico)
  set(icon_pngs)
  foreach(size 16 32 48 256)
    list(APPEND icon_pngs ${CMAKE_SOURCE_DIR}/resources/hicolor/${size}x${size}/apps/klemmora.png)
  endforeach()
  add_custom_command(OUTPUT ${ico}
    COMMAND ${KLEMMORA_CONVERT} ${icon_pngs} ${ico}
    DEPENDS ${icon_pngs} VERBATIM)

  # The manifest: the program scales its own drawing to each screen's
  # resolution (per monitor, the second version where there is one).
  set(manifest ${CMAKE_BINARY_DIR}/${target}.manifest)
  file(CONFIGURE OUTPUT ${manifest} CONTENT "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">
  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">
    <windowsSettings>
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>
</assembly>
")
  set(v ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(rc ${CMAKE_BINARY_DIR}/${target}.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "#include <winver.h>
1 ICON \"${ico}\"
1 24 \"${manifest}\"
${lines}
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${v}
PRODUCTVERSION ${v}
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904E4\"
    BEGIN
      VALUE \"CompanyName\", \"Klemmora\"
      VALUE \"FileDescription\", \"Klemmora Pomodoro organiser\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"${target}\"
      VALUE \"OriginalFilename\", \"${target}.exe\"
      VALUE \"ProductName\", \"Klemmora\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1252
  END
END
")
  add_custom_target(${target}_bitmaps DEPENDS ${bmps} ${ico})
  add_dependencies(${target} ${target}_bitmaps)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${bmps};${ico};${manifest}")
endfunction()
