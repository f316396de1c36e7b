#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine in its silent mode (/S), as an administrator
# deploying it would run it: it installs for the user into
# %LOCALAPPDATA%\Programs\Klemmora with a Start-menu entry and an uninstaller
# registered under HKCU, prepares the working directory, the program starts
# from there, and the uninstaller's silent mode removes every installed file
# and its registry key while the working directory and the settings stay.
# The prefix's files are listed before and after. Runs inside the Wine prefix
# and X server that scripts/test-windows.sh sets up; prints "N passed, N failed".
# Usage: scripts/check-windows-installer.sh BUILD_FOLDER
set -uo pipefail
build=$(cd "$1" && pwd)
passed=0 failed=0
check() {
    if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
# No menu entries of the prefix's own on this machine's desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winemenubuilder.exe=d"
installer=$(ls "$build"/Klemmora-*-setup.exe 2>/dev/null | head -1)
[ -n "$installer" ] || { echo "check-windows-installer: no installer in $build" >&2; exit 1; }
version=$(basename "$installer" | sed 's/^Klemmora-\(.*\)-setup\.exe$/\1/')
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Klemmora'
drive=$WINEPREFIX/drive_c
reg_value() {  # key value
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# Every file of the prefix but the system's own and the temporary ones.
listing() {
    (cd "$drive" && find . -path ./windows -prune -o -ipath '*/temp' -prune -o -type f -print | sort)
}
tmp=$(mktemp -d /tmp/klemmora-installer.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

wineserver -w
listing >"$tmp/before"
wine reg delete 'HKCU\SOFTWARE\klemmora' /f >/dev/null 2>&1
check "the installer ends well" "wine '$installer' /S && wineserver -w"
local_app=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
inst_unix=$(wine winepath -u "$local_app\\Programs\\Klemmora" 2>/dev/null | tr -d '\r')
check "the program is in %LOCALAPPDATA%\\Programs\\Klemmora" "[ -f '$inst_unix/klemmora.exe' ] && [ -f '$inst_unix/klemmora-setup.exe' ]"
check "the fonts and the licences came with it" \
    "[ -f '$inst_unix/fonts/Breip.ttf' ] && [ -f '$inst_unix/fonts/Breip-LICENSE.txt' ] && [ -f '$inst_unix/fonts/Liberation-LICENSE.txt' ] && [ -f '$inst_unix/LICENSE.txt' ]"
check "the Start menu has Klemmora" "find '$drive/users' -path '*Start Menu/Programs/Klemmora.lnk' | grep -q ."
check "no desktop shortcut unless asked" "! find '$drive/users' -path '*Desktop/Klemmora.lnk' | grep -q ."
check "the uninstaller is registered with its name" "[ \"\$(reg_value '$key' DisplayName)\" = Klemmora ]"
check "... its version" "[ \"\$(reg_value '$key' DisplayVersion)\" = '$version' ]"
check "... its publisher" "[ -n \"\$(reg_value '$key' Publisher)\" ]"
check "... its icon" "reg_value '$key' DisplayIcon | grep -q 'klemmora.ico'"
check "... its size" "[ \$((\$(reg_value '$key' EstimatedSize))) -gt 1000 ]"
check "... and how to run it" "reg_value '$key' UninstallString | grep -q 'uninstall.exe'"
wkdir=$(reg_value 'HKCU\SOFTWARE\klemmora' wkdir)
work_unix=$(wine winepath -u "$wkdir" 2>/dev/null | tr -d '\r')
check "the working directory is prepared" \
    "[ -n '$wkdir' ] && [ -d '$work_unix/dailytask' ] && [ -d '$work_unix/stats' ] && [ -f '$work_unix/sound/ding.wav' ]"
listing >"$tmp/installed"

# The program from its installed place: it starts, counts its start in the
# user's settings and keeps running until it is ended.
wine "$inst_unix/klemmora.exe" >/dev/null 2>&1 &
pid=$!
started=0
for _ in $(seq 100); do
    [ -n "$(reg_value 'HKCU\SOFTWARE\klemmora' sgcn)" ] && { started=1; break; }
    sleep 0.2
done
check "the installed program starts" "[ $started = 1 ] && kill -0 $pid 2>/dev/null"
kill "$pid" 2>/dev/null
wineserver -k 2>/dev/null
wait "$pid" 2>/dev/null

check "the uninstaller ends well" "wine '$inst_unix/uninstall.exe' /S && wineserver -w"
listing >"$tmp/after"
# What is left beside what was there before: the working directory only.
comm -13 "$tmp/before" "$tmp/after" >"$tmp/left"
work_rel=./$(realpath --relative-to="$drive" "$work_unix")
grep -v -F "$work_rel/" "$tmp/left" >"$tmp/left-installed" || true
check "every installed file is gone" "[ ! -s '$tmp/left-installed' ] || { cat '$tmp/left-installed'; false; }"
check "the program's folder is gone" "[ ! -e '$inst_unix' ]"
check "the Start-menu entry is gone" "! find '$drive/users' -path '*Start Menu/Programs/Klemmora.lnk' | grep -q ."
check "the uninstaller's key is gone" "! wine reg query '$key' >/dev/null 2>&1"
check "the working directory stays" "[ -d '$work_unix/dailytask' ]"
check "the settings stay" "[ \"\$(reg_value 'HKCU\\SOFTWARE\\klemmora' wkdir)\" = '$wkdir' ]"
echo "installer: $(wc -l <"$tmp/installed") files with the program installed, $(wc -l <"$tmp/before") before, $(wc -l <"$tmp/after") after"
echo "installer check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
