#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows suite and runs it under Wine, headless on a
# virtual X server, in a Wine prefix of its own that is thrown away after.
# Usage: scripts/test-windows.sh [build folder]   (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
# The programs and the zip as a user gets them, then the rest (the suite).
scripts/build-windows.sh "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"

prefix=$(mktemp -d /tmp/klemmora-wine-XXXXXX)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
# Wine keeps a server per prefix; it goes with the prefix.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
cd "$build"
# Windows inside one virtual desktop window: without a window manager, Wine
# waits up to seconds for each real X window to be mapped or taken down.
desktop="wine reg add 'HKCU\\Software\\Wine\\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\\Software\\Wine\\Explorer\\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1"
# The sheet on denser screens: the desktop's resolution set in the prefix
# (where Wine and Windows read it) before each run, and 96 again after.
logpixels() {
    echo "wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d $1 /f >/dev/null 2>&1 &&
        wine reg add 'HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts' /v LogPixels /t REG_DWORD /d $1 /f >/dev/null 2>&1"
}
# A desktop that holds the whole sheet at 192 dpi (else it is zoomed to
# fit), taken up by a new Wine server.
dense="wine reg add 'HKCU\\Software\\Wine\\Explorer\\Desktops' /v Default /d 1600x1900 /f >/dev/null 2>&1"
for dpi in 192 144; do
    dense="$dense && $(logpixels $dpi) && wineserver -w && KLEMMORA_EXPECT_DPI=$dpi wine ./klemmora_tests.exe --gtest_filter='DpiTest.*'"
done
dense="$dense && $(logpixels 96)"
xvfb-run -a bash -c "wineboot -i >/dev/null 2>&1 && $desktop && ctest --output-on-failure --timeout 600 && ../scripts/check-windows-setup.sh . && ../scripts/check-windows-installer.sh . && $dense"
# The program itself on a 192 dpi desktop, in a prefix of its own.
../scripts/check-windows-dpi.sh .
# The whole program against the Linux build, when ./test.sh has made one.
linux=$(cd .. && pwd)/build
if [ -x "$linux/klemmora" ]; then ../scripts/e2e-windows.sh "$(pwd)" "$linux"; fi
