#!/usr/bin/env bash
# End-to-end check of the Windows build under Wine, against the Linux build:
# each runs its set-up program, then the program on a virtual X server, where
# the same keys and clicks type two tasks, add a Pomodoro (Ctrl+T), save
# (Ctrl+S) and choose Exit from the context menu. The two daily-task files
# must be the same bytes, and the registry must hold the settings.
#
#   scripts/e2e-windows.sh [windows-build-dir] [linux-build-dir]
#
# Defaults: build-win/ and build/. Needs wine, Xvfb, xdotool and openbox
# (scripts/deps.sh installs them).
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
sleep 1

# The same session on both builds: the window at its place, a click on the
# tenth line, two tasks, a Pomodoro on the second, save, Exit.
drive() {
    local name=$1 main
    main=$(xdotool search --sync --onlyvisible --name '^Klemmora - ' | head -1)
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 300)) $((Y + 300)) click 1
    sleep 0.5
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
wine "$win/klemmora-setup.exe" >"$tmp/setup-win.log" 2>&1
wine "$win/klemmora.exe" >"$tmp/klemmora-win.log" 2>&1 & winpid=$!
drive windows
waitGone "$winpid" "klemmora.exe"
winfile=$(find "$WINEPREFIX/drive_c" -name "DailyTask_*.pm2" | head -1)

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
