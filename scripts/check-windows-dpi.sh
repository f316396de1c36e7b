#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# klemmora.exe itself on a 192 dpi desktop under Wine, the way a user meets
# it: the set-up, the program's start with its manifest, a click on the
# first task line, typed text. The window must be 1340 x 1730, and the
# typed text on the screen must not be a 96 dpi picture enlarged (shrunk to half and enlarged again, such a picture is
# unchanged to the pixel). A prefix and X server of its own; prints
# "N passed, N failed".
# Usage: scripts/check-windows-dpi.sh BUILD_FOLDER
set -uo pipefail
build=$(realpath "$1")
self=$(realpath "$0")
if [ "${2:-}" = --in-session ]; then
    out=$3
    openbox >/dev/null 2>&1 &
    wm=$!
    wine "$build/klemmora.exe" >/dev/null 2>&1 &
    main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Klemmora - ' | head -1)
    [ -n "$main" ] || { kill $wm; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$main")"
    echo "$WIDTH $HEIGHT" >"$out/geometry"
    # The first task line, at (500, 70) of the sheet's own pixels.
    shot() { import -window root -crop "700x60+$((X + 100))+$((Y + 110))" +repage "$1"; }
    differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
    # The window takes the keyboard, the click puts the caret on the line
    # (the line changes), and then the keys are typed.
    for _ in $(seq 50); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break; sleep 0.2; done
    shot "$out/blank.png"
    for _ in $(seq 50); do
        xdotool mousemove $((X + 1000)) $((Y + 140)) click 1
        sleep 0.2
        shot "$out/before.png"
        [ "$(differ "$out/blank.png" "$out/before.png")" != 0 ] && break
    done
    sleep 0.3
    shot "$out/before.png"
    xdotool type --delay 60 'Crisp at 192 dpi'
    # Until the whole text is there: changed from before, and the same twice.
    shot "$out/text.png"
    for _ in $(seq 50); do
        sleep 0.2
        shot "$out/again.png"
        [ "$(differ "$out/text.png" "$out/again.png")" = 0 ] && [ "$(differ "$out/before.png" "$out/again.png")" != 0 ] && break
        cp "$out/again.png" "$out/text.png"
    done
    [ -n "${KEEP_SHOT:-}" ] && cp "$out/text.png" "$KEEP_SHOT"
    true
    wineserver -k 2>/dev/null
    kill $wm 2>/dev/null
    exit 0
fi
passed=0 failed=0
check() {
    if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
tmp=$(mktemp -d /tmp/klemmora-dpi-XXXXXX)
export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
trap 'wineserver -k 2>/dev/null || true; rm -rf "$tmp"' EXIT
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wine "$build/klemmora-setup.exe" /S >/dev/null 2>&1
# Wine's server, started here without a display, would keep its screen.
wineserver -k 2>/dev/null || true
wineserver -w
xvfb-run -a -s '-screen 0 1600x1900x24' bash "$self" "$build" --in-session "$tmp"
check "the window is 1340 x 1730 at 192 dpi" "[ \"\$(cat '$tmp/geometry' 2>/dev/null)\" = '1340 1730' ]"
if [ -f "$tmp/text.png" ]; then
    # The ink alone: what typing changed on the line, the paper taken away.
    convert "$tmp/text.png" "$tmp/before.png" -compose difference -composite "$tmp/ink.png"
    inked=$(convert "$tmp/ink.png" -threshold 10% -format '%[fx:int(mean*w*h)]' info:)
    convert "$tmp/ink.png" -sample 50% -sample 200% "$tmp/enlarged.png"
    differing=$(compare -metric AE "$tmp/ink.png" "$tmp/enlarged.png" null: 2>&1 | cut -d' ' -f1)
fi
check "the typed text is on the line clicked ($inked pixels of ink)" "[ '${inked:-0}' -gt 500 ] 2>/dev/null"
check "the text is drawn at the screen's resolution ($differing pixels are not their block's)" \
    "[ '${differing:-0}' -gt \$((${inked:-0} / 4)) ] 2>/dev/null"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
