; The Windows installer: per user, without administrator rights. It installs
; the programs, the fonts and the licences into
; %LOCALAPPDATA%\Programs\Klemmora, adds a Start-menu entry (and, when asked,
; a desktop shortcut), registers the uninstaller for the user and prepares
; the working directory with klemmora-setup.exe. The uninstaller removes
; what was installed and leaves the user's working directory and settings.
; Built by scripts/build-windows.sh:
;   makensis -DVERSION=<x.y.z> -DSTAGE=<folder with the files> -DOUTFILE=<exe> klemmora.nsi

; The programs are 64-bit, and so is the installer: it runs where they run.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Klemmora"
!define PUBLISHER "The Klemmora project"
!define HOMEPAGE "https://klemmora.org/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Klemmora"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Klemmora"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${STAGE}/klemmora.ico"
!define MUI_UNICON "${STAGE}/klemmora.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\klemmora.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "GPL-3.0-or-later"

Section "Klemmora" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}/klemmora.exe"
  File "${STAGE}/klemmora-setup.exe"
  File "${STAGE}/klemmora.ico"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/README-Windows.txt"
  SetOutPath "$INSTDIR\fonts"
  File "${STAGE}/fonts/*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Klemmora.lnk" "$INSTDIR\klemmora.exe" "" "$INSTDIR\klemmora.ico"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\klemmora.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; The working directory, as klemmora-setup.exe prepares it (it never
  ; overwrites what is there).
  ExecWait '"$INSTDIR\klemmora-setup.exe" /S' $0
  StrCmp $0 "0" +2
    DetailPrint "The working directory could not be prepared completely (code $0)."
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  SetShellVarContext current
  CreateShortCut "$DESKTOP\Klemmora.lnk" "$INSTDIR\klemmora.exe" "" "$INSTDIR\klemmora.ico"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Klemmora, its fonts and its licences."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to Klemmora on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Only what the installer put there goes: the working directory and the
; settings under HKEY_CURRENT_USER\SOFTWARE\klemmora are the user's.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\klemmora.exe"
  Delete "$INSTDIR\klemmora-setup.exe"
  Delete "$INSTDIR\klemmora.ico"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\fonts\*.ttf"
  Delete "$INSTDIR\fonts\*.txt"
  RMDir "$INSTDIR\fonts"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Klemmora.lnk"
  Delete "$DESKTOP\Klemmora.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
