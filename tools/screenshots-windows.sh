#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's screenshots of the Windows build: klemmora.exe under
# Wine on a virtual X server with Openbox, on the same demo day and month as
# tools/screenshots.sh (the Linux demo tool writes the files straight into
# the Wine working directory; the two builds share the file formats).
# Output in docs/: shot-win-todo.png, shot-win-inventory.png, shot-win-stats.png.
#   tools/screenshots-windows.sh [windows-build-dir] [linux-build-dir]
# Defaults: build-win/ (scripts/build-windows.sh) and build/ (./test.sh, with
# the benchmark programs, which include the demo tool).
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

if [ "${1:-}" = --in-session ]; then
    win=$2 out=$3
    source tools/desktop_session.sh
    wine "$win/klemmora.exe" >"$HOME/klemmora.log" 2>&1 & pid=$!
    pids+=("$pid")
    main=$(xdotool search --sync --onlyvisible --name '^Klemmora - ' | head -1)
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$main")"
    mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
    at() { xdotool mousemove $((mx + $1)) $((my + $2)); }
    page_shot() { import -window root -crop "${mw}x${mh}+${mx}+${my}" +repage "$out/$1"; }
    at 500 70; xdotool click 1; sleep 0.7             # the caret on the first task
    at 700 500; sleep 0.5; page_shot shot-win-todo.png
    at 594 14; xdotool click 1; sleep 1               # next page: the inventory
    at 700 500; sleep 0.5; page_shot shot-win-inventory.png
    at 594 14; xdotool click 1; sleep 1               # next page: the statistics
    at 700 500; sleep 0.5; page_shot shot-win-stats.png
    kill "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    exit 0
fi

win=$(realpath "${1:-build-win}")
lin=$(realpath "${2:-build}")
for f in "$win/klemmora.exe" "$win/klemmora-setup.exe" "$lin/klemmora_demo"; do
    [ -x "$f" ] || { echo "screenshots-windows: $f is missing" >&2; exit 1; }
done
out=$PWD/docs
home=$(mktemp -d)
trap 'WINEPREFIX=$home/wine wineserver -k 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME=$home WINEPREFIX=$home/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w
wine "$win/klemmora-setup.exe" /S >/dev/null 2>&1
# Wine's server and desktop, started here without a display, would stay on
# into the session with a screen of 1024 x 768 and cut the sheet there.
wineserver -k 2>/dev/null || true
wineserver -w
work=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -path '*AppData/Local/Klemmora' | head -1)
[ -n "$work" ] || { echo "screenshots-windows: the set-up made no working directory" >&2; exit 1; }
# The demo day and month, written by the Linux tool into that folder.
mkdir -p "$home/config/Klemmora"
printf '[General]\nwkdir=%s\n' "$work" >"$home/config/Klemmora/klemmora.conf"
XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen "$lin/klemmora_demo" >/dev/null
xvfb-run -a -s '-screen 0 1280x1024x24' bash "$self" --in-session "$win" "$out"
ls -l "$out"/shot-win-*.png
