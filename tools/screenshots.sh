#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's screenshots: the real program under a virtual X server
# with a window manager and a panel, on a demo day and month.
# Output in docs/: shot-todo.png, shot-inventory.png, shot-stats.png (the
# pages), shot-timer.png (the timer window with its tooltip), shot-tray.png
# (the tray icon during a Pomodoro), shot-settings.png, shot-help.png,
# shot-about.png, shot-checkup.png (the dialogs).
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

# The second half runs inside the virtual X session (see the end of the file).
if [ "${1:-}" = --in-session ]; then
    out=$2
    source tools/desktop_session.sh
    # The stock panel without its clock, so the tray shot is the same on
    # every run.
    sed 's/^panel_items = .*/panel_items = LTS/' /etc/xdg/tint2/tint2rc >"$HOME/tint2rc"
    tint2 -c "$HOME/tint2rc" >"$HOME/tint2.log" 2>&1 & pids+=($!)
    sleep 1
    ./build-bench/klemmora >"$HOME/klemmora.log" 2>&1 & pid=$!
    pids+=("$pid")
    xdotool search --sync --onlyvisible --name '^Klemmora - ' >/dev/null
    sleep 2
    main=$(xdotool search --onlyvisible --name '^Klemmora - ' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$main")"
    mx=$X my=$Y mw=$WIDTH mh=$HEIGHT

    at() { xdotool mousemove $((mx + $1)) $((my + $2)); }
    page_shot() { import -window root -crop "${mw}x${mh}+${mx}+${my}" +repage "$out/$1"; }
    # Waits until a window other than the sheet has the focus (a dialog),
    # or the sheet has it back (when $1 is "main"); then lets it paint.
    wait_focus() {
        local i w
        for i in $(seq 50); do
            w=$(xdotool getactivewindow 2>/dev/null || echo 0)
            if [ "$1" = main ] && [ "$w" = "$main" ]; then break; fi
            if [ "$1" != main ] && [ "$w" != 0 ] && [ "$w" != "$main" ]; then break; fi
            sleep 0.1
        done
        sleep 0.8
    }
    # The dialog with the focus, with the window manager's frame if it has one.
    dialog_shot() { import -frame -window "$(xdotool getactivewindow)" "$out/$1"; }
    # Opens the sheet's context menu on an empty line and walks it with the
    # keys; counting from the bottom keeps the walk the same whichever
    # editing entries the top holds.
    menu() { at 340 600; xdotool click 3; sleep 0.7; xdotool key "$@"; }

    at 500 70; xdotool click 1; sleep 0.5             # the caret on the first task
    page_shot shot-todo.png
    at 594 14; xdotool click 1; sleep 0.7             # next page: the inventory
    page_shot shot-inventory.png
    at 594 14; xdotool click 1; sleep 0.7             # next page: the statistics
    page_shot shot-stats.png
    at 594 14; xdotool click 1; sleep 0.5             # back to the To-do Sheet

    menu Up Up Up Up Return; wait_focus dialog        # Settings
    dialog_shot shot-settings.png
    xdotool key Escape; wait_focus main
    xdotool key F1; wait_focus dialog                 # Quick Help
    dialog_shot shot-help.png
    xdotool key Return; wait_focus main
    menu Up Up Return; wait_focus dialog              # About
    dialog_shot shot-about.png
    xdotool key alt+o; wait_focus main
    menu Up Up Up Up Up Right Down Down Return        # Project support.. > Launch a Check-Up
    wait_focus dialog
    xdotool type --delay 30 "Timer window hidden after a break"
    sleep 0.3
    dialog_shot shot-checkup.png
    # The note box has no Escape answer: press its Cancel button.
    eval "$(xdotool getactivewindow getwindowgeometry --shell)"
    xdotool mousemove $((X + WIDTH * 157 / 242)) $((Y + HEIGHT * 117 / 132)) click 1
    wait_focus main

    at 240 160; xdotool click 1; sleep 0.3            # the caret on the fourth task
    xdotool key F5
    xdotool search --sync --onlyvisible --name '^Timer on' >/dev/null
    sleep 1
    timer=$(xdotool search --onlyvisible --name '^Timer on' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$timer")"
    tx=$X ty=$Y
    xdotool mousemove $((tx + 20)) $((ty + 20)); sleep 0.3
    xdotool mousemove $((tx + 28)) $((ty + 28)); sleep 1.8
    import -window root -crop "500x250+$((tx - 200))+0" +repage "$out/shot-timer.png"

    # The tray icon: the program's small window inside the panel.
    tray=""
    for w in $(xdotool search --onlyvisible --pid "$pid"); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$HEIGHT" -le 32 ] && [ "$Y" -gt 900 ]; then tray=$w ix=$X iy=$Y; fi
    done
    if [ -n "$tray" ]; then
        xdotool mousemove $((ix + 8)) $((iy + 8)); sleep 0.3
        xdotool mousemove $((ix + 11)) $((iy + 11)); sleep 1.8
        import -window root -crop "240x60+1040+964" +repage "$out/shot-tray.png"
    else
        echo "No tray icon found; shot-tray.png not made" >&2
    fi

    # Stop the Pomodoro and leave through the menu, without saving the demo.
    xdotool key F6; sleep 0.5
    menu Up Return; wait_focus dialog
    xdotool key n
    for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "klemmora did not end; killing it" >&2
        kill "$pid"
    fi
    exit 0
fi

source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" "${SHOT_PACKAGES[@]}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target klemmora klemmora-setup klemmora_demo
out=$PWD/docs
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
./build-bench/klemmora-setup >/dev/null
cat >>"$XDG_CONFIG_HOME/Klemmora/klemmora.conf" <<CONF
[settings]
tmrwndx=760
tmrwndy=90
CONF
QT_QPA_PLATFORM=offscreen ./build-bench/klemmora_demo >/dev/null

xvfb-run -a -s '-screen 0 1280x1024x24' bash "$self" --in-session "$out"
ls -l "$out"
