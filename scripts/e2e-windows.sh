#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end check of the Windows build under Wine, against the Linux build:
# each runs its set-up program, then the program on a virtual X server with a
# window manager and a tray, where the same keys and clicks type three tasks
# (the first before any click: the window must have the keyboard when it
# shows), add a Pomodoro (Ctrl+T), save (Ctrl+S) and choose Exit from the
# context menu. The two daily-task files must be the same bytes, and the
# registry must hold the settings. A second start while the Settings dialog
# is open leaves the dialog in front. On the screen: the first task's letters
# are as wide on both builds (within 5 %), and the caret blinks (its cell
# changes between screenshots half a second apart).
#
#   scripts/e2e-windows.sh [windows-build-dir] [linux-build-dir]
#
# Defaults: build-win/ and build/. Needs wine, Xvfb, xdotool, openbox, tint2
# and ImageMagick (scripts/deps.sh installs them).
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
win=$(realpath "${1:-build-win}")
lin=$(realpath "${2:-build}")
for f in "$win/klemmora.exe" "$win/klemmora-setup.exe" "$lin/klemmora" "$lin/klemmora-setup"; do
    [ -x "$f" ] || { echo "e2e-windows: $f is missing" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/klemmora-e2e.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    WINEPREFIX=$tmp/wine wineserver -k 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own, and a window manager so that clicks give the focus.
for n in $(seq 70 99); do [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$tmp/openbox.log" 2>&1 & pids+=($!)
tint2 >"$tmp/tint2.log" 2>&1 & pids+=($!)
sleep 1

shot() {  # file: the main window's area of the screen
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1" 2>/dev/null
}
# The bounding box ("width x-offset", from the rectangle's left) of what
# differs between two shots in a rectangle of the window, or nothing when
# they are alike there. A black border keeps a box that fills the whole
# rectangle from being trimmed away.
changed() {  # a.png b.png w h x y
    local box
    box=$(convert "$1" "$2" -compose difference -composite -crop "$3x$4+$5+$6" +repage \
        -colorspace gray -threshold 8% -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
    [[ "$box" =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] &&
        echo "${BASH_REMATCH[1]} $((BASH_REMATCH[2] - 1))"
    return 0
}

# The same session on both builds: the window at its place, a click on the
# tenth line, two tasks, a Pomodoro on the second, save, Exit.
drive() {
    local name=$1 main
    main=$(xdotool search --sync --onlyvisible --name '^Klemmora - ' | head -1)
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$main")"
    shot "$tmp/$name-start.png"
    # No click first: the keys go wherever the window's start put the keyboard.
    xdotool type --delay 40 "Alpha task"
    xdotool key Return
    sleep 0.7
    shot "$tmp/$name-typed.png"
    xdotool mousemove $((X + 300)) $((Y + 300)) click 1
    sleep 0.3
    # The caret's cell alone (a whole window's shot takes about as long as
    # a blink, and would see the same phase each time).
    for i in 1 2 3 4; do
        import -window root -crop "6x18+$((X + 60))+$((Y + 277))" +repage "$tmp/$name-caret$i.png" 2>/dev/null
        sleep 0.5
    done
    xdotool type --delay 40 "Write the report"
    xdotool key Return
    xdotool type --delay 40 "Call Anna"
    xdotool key ctrl+t
    sleep 0.5
    xdotool key ctrl+s
    sleep 1
    import -window "$main" "$tmp/$name.png" 2>/dev/null || true
    xdotool mousemove $((X + 340)) $((Y + 600)) click 3
    sleep 1
    xdotool key Up Return
}

waitGone() {  # pid, what
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.2; done
    echo "e2e-windows: $2 did not end after Exit" >&2
    return 1
}

day=$(date +%F)

# ---- Windows, under Wine ----
export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >"$tmp/wineboot.log" 2>&1
wineserver -w
wine "$win/klemmora-setup.exe" /S >"$tmp/setup-win.log" 2>&1
wine "$win/klemmora.exe" >"$tmp/klemmora-win.log" 2>&1 & winpid=$!
drive windows
waitGone "$winpid" "klemmora.exe"
winfile=$(find "$WINEPREFIX/drive_c" -name "DailyTask_*.pm2" | head -1)

# A second start while Settings is open leaves the dialog in front (the
# window behind it takes no keys), and the first copy goes on.
wine "$win/klemmora.exe" >>"$tmp/klemmora-win.log" 2>&1 & winpid=$!
main=$(xdotool search --sync --onlyvisible --name '^Klemmora - ' | head -1)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 340)) $((Y + 600)) click 3
sleep 1
xdotool key Up Up Up Up Return   # Settings, fourth from the menu's end
xdotool search --sync --onlyvisible --name '^Settings$' >/dev/null
sleep 1
wine "$win/klemmora.exe" >>"$tmp/klemmora-win.log" 2>&1 & second=$!
waitGone "$second" "the second klemmora.exe"
sleep 1
front=$(xdotool getactivewindow getwindowname 2>/dev/null || true)
secondStartFront=ok
if [ "$front" != Settings ]; then
    secondStartFront="the window in front after a second start is '$front', not Settings"
    echo "e2e-windows: $secondStartFront" >&2
fi
xdotool key Escape
sleep 0.5
xdotool mousemove $((X + 340)) $((Y + 600)) click 3
sleep 1
xdotool key Up Return
waitGone "$winpid" "klemmora.exe" || kill "$winpid" 2>/dev/null || true

# ---- Linux ----
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config
mkdir -p "$HOME"
"$lin/klemmora-setup" >"$tmp/setup-linux.log" 2>&1
QT_QPA_PLATFORM=xcb "$lin/klemmora" >"$tmp/klemmora-linux.log" 2>&1 & linpid=$!
drive linux
waitGone "$linpid" "klemmora"
linfile=$(find "$XDG_DATA_HOME" -name "DailyTask_*.pm2" | head -1)

[ "$(date +%F)" = "$day" ] || { echo "e2e-windows: midnight passed during the run; run it again" >&2; exit 1; }
fail=0
if [ -z "$winfile" ] || [ -z "$linfile" ]; then
    echo "e2e-windows: a daily-task file is missing (Windows: '${winfile}', Linux: '${linfile}')" >&2
    fail=1
elif cmp "$winfile" "$linfile"; then
    echo "e2e-windows: $(basename "$winfile"): the same $(stat -c %s "$winfile") bytes on both builds"
else
    echo "e2e-windows: the daily-task files differ" >&2
    fail=1
fi

# The first task's letters on the first row (x 60 on, y 60 to 91), as wide
# on both builds within 5 %.
inkWidth() {  # build name
    local box
    box=$(changed "$tmp/$1-start.png" "$tmp/$1-typed.png" 380 31 60 60)
    [ -n "$box" ] || { echo 0; return; }
    set -- $box
    echo $(($1 + $2))
}
winWidth=$(inkWidth windows) linWidth=$(inkWidth linux)
echo "e2e-windows: \"Alpha task\" is $winWidth px wide on Windows, $linWidth px on Linux"
if [ "$winWidth" -le 0 ] || [ "$linWidth" -le 0 ]; then
    echo "e2e-windows: the first typed keys did not reach the sheet" >&2
    fail=1
elif [ $((winWidth * 100)) -lt $((linWidth * 95)) ] || [ $((winWidth * 100)) -gt $((linWidth * 105)) ]; then
    echo "e2e-windows: the handwriting's width differs by more than 5 %" >&2
    fail=1
fi
# The caret's cell on the clicked row (line 7: y 277), in four shots half a
# second apart: it must have changed between two of them.
for name in windows linux; do
    blinked=0
    for i in 1 2 3; do
        [ -n "$(changed "$tmp/$name-caret$i.png" "$tmp/$name-caret$((i + 1)).png" 6 18 0 0)" ] && blinked=1
    done
    [ "$blinked" = 1 ] || { echo "e2e-windows: no blinking caret on $name" >&2; fail=1; }
done

if [ "$secondStartFront" != ok ]; then
    echo "e2e-windows: $secondStartFront" >&2
    fail=1
fi

# The settings, read back from the registry as Windows tools see them.
reg=$(wine reg query 'HKCU\SOFTWARE\klemmora' /s 2>/dev/null | tr -d '\r')
echo "$reg"
for value in wkdir website; do
    grep -q "^ *$value " <<<"$reg" || { echo "e2e-windows: registry value $value is missing" >&2; fail=1; }
done
grep -q 'klemmora\\settings' <<<"$reg" || { echo "e2e-windows: the settings key is missing" >&2; fail=1; }
if [ "$fail" != 0 ]; then
    mkdir -p e2e-failed && cp "$tmp"/*.png "$tmp"/*.log e2e-failed/ 2>/dev/null || true
    echo "e2e-windows: FAILED (screenshots and logs in e2e-failed/)" >&2
    exit 1
fi
echo "e2e-windows: passed"
