#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmark programs (Release) and prints Klemmora's figures, each
# beside its limit, with real windows under a virtual X server that has a
# tray (tint2) and a notification daemon (dunst on a session bus of its own),
# so the tray icon and the notifications are part of what is measured.
# Arguments: [runs] [quick|long]
# The countdown's CPU figure is measured twice: bare, and under Openbox.
# ("quick" skips the 3-minute Pomodoro, "long" runs a 25-minute one instead).
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

# The second half runs inside the virtual X session and its session bus.
if [ "${1:-}" = --in-session ]; then
    shift
    logs=$(mktemp -d)
    pids=()
    cleanup() {
        for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
        rm -rf "$logs"
    }
    trap cleanup EXIT
    export XDG_RUNTIME_DIR=$logs/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    tint2 >"$logs/tint2.log" 2>&1 & pids+=($!)
    dunst >"$logs/dunst.log" 2>&1 & pids+=($!)
    # The notification service must be on the bus before anything is
    # measured; the bench itself waits for the tray.
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
            grep -q 'boolean true' && break
        sleep 0.1
    done
    status=0
    ./build-bench/klemmora_bench "$@" | tee "$logs/bare.txt" || status=$?
    echo "Notifications dunst received: $(dunstctl count displayed) on screen, $(dunstctl count history) in its history"
    dunstctl close-all
    dunstctl history | tr -d '\n' | grep -o '"summary" *: *{[^}]*}' | sed 's/.*"data" *: */  summary: /; s/}$//' || true
    # The countdown's CPU time once more under a window manager (Openbox),
    # which answers every title with properties of its own; both figures
    # side by side, the one under the window manager within 1.5 times the bare one.
    if [ "${2:-}" != quick ]; then
        openbox >"$logs/openbox.log" 2>&1 & pids+=($!)
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
        echo
        echo "The Pomodoro again, under the Openbox window manager:"
        ./build-bench/klemmora_bench 1 cpu | tee "$logs/openbox.txt" || status=$?
        bare=$(awk '$1 == "cpu" { print $2; exit }' "$logs/bare.txt")
        managed=$(awk '$1 == "cpu" { print $2; exit }' "$logs/openbox.txt")
        if [ -n "$bare" ] && [ -n "$managed" ]; then
            awk -v b="$bare" -v m="$managed" 'BEGIN {
                r = b > 0 ? m / b : 0
                printf "\nCPU per minute of a countdown: %.3f s bare, %.3f s under Openbox: %.2fx (limit 1.5x) %s\n",
                       b, m, r, (r <= 1.5 ? "ok" : "OVER") }'
        fi
    fi
    exit $status
fi

source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" "${SHOT_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=ON \
    "${launcher[@]}" >/dev/null
cmake --build build-bench -j"$(nproc)" --target bare_window klemmora_firstframe klemmora_pomodoro klemmora_bench
# KLEMMORA_BENCH_SCALE=2 measures on a dense screen: every window, the bare
# one included, at that device pixel ratio on a screen large enough for it.
screen='1280x1024x24'
if [ -n "${KLEMMORA_BENCH_SCALE:-}" ]; then
    export QT_SCALE_FACTOR=$KLEMMORA_BENCH_SCALE
    screen='2560x2048x24'
    echo "Device pixel ratio $QT_SCALE_FACTOR"
fi
xvfb-run -a -s "-screen 0 $screen" dbus-run-session -- "$self" --in-session "$@"
